// Forwarding of progress calls to the installed sink.
#include "platform/progress.h"

#include <atomic>

namespace {
std::atomic<StatusProgressSink *> g_sink{nullptr};
}

StatusProgressSink *InstallStatusProgressSink(StatusProgressSink *sink) { return g_sink.exchange(sink); }
StatusProgressSink *CurrentStatusProgressSink() { return g_sink.load(); }

void BeginStatusProgress(int range) {
  if (auto *s = g_sink.load()) s->beginProgress(range);
}
void StepStatusProgress(int delta) {
  if (auto *s = g_sink.load()) s->stepProgress(delta);
}
void EndStatusProgress() {
  if (auto *s = g_sink.load()) s->endProgress();
}
void SetStatusMessageText(const QString &text) {
  if (auto *s = g_sink.load()) s->setMessageText(text);
}
