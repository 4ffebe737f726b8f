// Forwarding of progress calls to the installed sink.
#include "platform/progress.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <atomic>

namespace {
std::atomic<StatusProgressSink *> g_sink{nullptr};

// The bar belongs to the window thread: a reader running on a worker (thumbnails, a show's
// pictures read ahead) shows no progress there.
StatusProgressSink *sinkForThisThread() {
  StatusProgressSink *sink = g_sink.load();
  if (!sink) return nullptr;
  const QCoreApplication *app = QCoreApplication::instance();
  return app && QThread::currentThread() != app->thread() ? nullptr : sink;
}
}  // namespace

StatusProgressSink *InstallStatusProgressSink(StatusProgressSink *sink) { return g_sink.exchange(sink); }
StatusProgressSink *CurrentStatusProgressSink() { return g_sink.load(); }

void BeginStatusProgress(int range) {
  if (auto *s = sinkForThisThread()) s->beginProgress(range);
}
void StepStatusProgress(int delta) {
  if (auto *s = sinkForThisThread()) s->stepProgress(delta);
}
void EndStatusProgress() {
  if (auto *s = sinkForThisThread()) s->endProgress();
}
void SetStatusMessageText(const QString &text) {
  if (auto *s = sinkForThisThread()) s->setMessageText(text);
}
