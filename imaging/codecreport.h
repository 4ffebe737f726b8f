// How the picture readers and writers report. A reader that meets a damaged file reports a
// sentence through ReportCodecError (a warning through ReportCodecWarning) and returns its
// failure value; nothing in the codecs shows a box. The album core installs the sinks at start-up
// (they keep the last text for the user interface and write the log); tests install recording
// sinks. Without sinks the texts are dropped.
#pragma once

#include <QtCore/QString>
#include <functional>

using CodecReportSink = std::function<void(void *context, const QString &text)>;

// Install sinks; each call returns the sink it replaces. An empty sink drops the texts.
CodecReportSink SetCodecWarningSink(CodecReportSink sink);
CodecReportSink SetCodecErrorSink(CodecReportSink sink);

void ReportCodecWarning(void *context, const QString &text);
void ReportCodecError(void *context, const QString &text);
