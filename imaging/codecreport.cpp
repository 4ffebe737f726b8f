// Codec report sinks.
#include "imaging/codecreport.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

namespace {
// Guards both sinks. The capture pointer needs no lock, being separate for each thread.
QMutex g_lock;
CodecReportSink g_warning;
CodecReportSink g_error;

thread_local ScopedCodecReportCapture *t_capture = nullptr;

// Hands out a copy so that the sink runs after the lock is released; a sink that installs another
// sink would otherwise deadlock.
CodecReportSink current(const CodecReportSink &s) {
  QMutexLocker lock(&g_lock);
  return s;
}
}  // namespace

CodecReportSink SetCodecWarningSink(CodecReportSink sink) {
  QMutexLocker lock(&g_lock);
  std::swap(g_warning, sink);
  return sink;
}

CodecReportSink SetCodecErrorSink(CodecReportSink sink) {
  QMutexLocker lock(&g_lock);
  std::swap(g_error, sink);
  return sink;
}

// An active capture takes the report before any sink sees it, and the context is not kept.
void ReportCodecWarning(void *context, const QString &text) {
  if (t_capture) return t_capture->add(false, text, FileError::None);
  if (CodecReportSink s = current(g_warning)) s(context, text);
}

void ReportCodecError(void *context, const QString &text) {
  if (t_capture) return t_capture->add(true, text, FileError::Corrupt);
  if (CodecReportSink s = current(g_error)) s(context, text);
}

void ReportCodecFailure(FileError::Kind kind, const QString &text) {
  if (t_capture) return t_capture->add(true, text, kind);
  if (CodecReportSink s = current(g_error)) s(nullptr, text);
}

ScopedCodecReportCapture::ScopedCodecReportCapture() : m_previous(t_capture) { t_capture = this; }

ScopedCodecReportCapture::~ScopedCodecReportCapture() { t_capture = m_previous; }

// Goes through the normal report functions, so a capture open on this thread collects the reports
// again instead of the sinks.
void ScopedCodecReportCapture::replay(const std::vector<Report> &reports) {
  for (const Report &r : reports) {
    if (r.error)
      ReportCodecFailure(r.kind, r.text);
    else
      ReportCodecWarning(nullptr, r.text);
  }
}
