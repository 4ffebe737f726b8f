// How the picture readers and writers report. A reader that meets a damaged file reports a
// sentence through ReportCodecError (a warning through ReportCodecWarning) and returns its
// failure value; nothing in the codecs shows a box. The album core installs the sinks at start-up
// (they keep the last text for the user interface and write the log); tests install recording
// sinks. Without sinks the texts are dropped.
#pragma once

#include <QtCore/QString>
#include <functional>
#include <vector>

#include "imaging/fileerror.h"

using CodecReportSink = std::function<void(void *context, const QString &text)>;

// Install sinks; each call returns the sink it replaces. An empty sink drops the texts.
CodecReportSink SetCodecWarningSink(CodecReportSink sink);
CodecReportSink SetCodecErrorSink(CodecReportSink sink);

void ReportCodecWarning(void *context, const QString &text);
void ReportCodecError(void *context, const QString &text);
// An error that says what kind of failure it is (a picture too large, a file that is no picture of
// its format); an error reported without one counts as a damaged file.
void ReportCodecFailure(FileError::Kind kind, const QString &text);

// Keeps the reports made on the calling thread for the length of a scope instead of handing them
// to the sinks, which belong to the user-interface thread: a worker that reads pictures collects
// its reports and the user-interface thread replays them in order. Scopes nest.
class ScopedCodecReportCapture {
 public:
  struct Report {
    bool error = false;
    QString text;
    FileError::Kind kind = FileError::None;  // an error's kind
  };
  ScopedCodecReportCapture();
  ~ScopedCodecReportCapture();
  ScopedCodecReportCapture(const ScopedCodecReportCapture &) = delete;
  ScopedCodecReportCapture &operator=(const ScopedCodecReportCapture &) = delete;

  std::vector<Report> take() { return std::move(m_reports); }
  void add(bool error, const QString &text, FileError::Kind kind) { m_reports.push_back({error, text, kind}); }
  // Hands the reports to the sinks of the calling thread.
  static void replay(const std::vector<Report> &reports);

 private:
  ScopedCodecReportCapture *m_previous;
  std::vector<Report> m_reports;
};
