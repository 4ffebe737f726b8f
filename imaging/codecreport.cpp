// Codec report sinks.
#include "imaging/codecreport.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

namespace {
QMutex g_lock;
CodecReportSink g_warning;
CodecReportSink g_error;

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

void ReportCodecWarning(void *context, const QString &text) {
  if (CodecReportSink s = current(g_warning)) s(context, text);
}

void ReportCodecError(void *context, const QString &text) {
  if (CodecReportSink s = current(g_error)) s(context, text);
}
