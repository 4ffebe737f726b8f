// Writing timing marks for benchmarks.
#include "platform/timingmarks.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

const char *timingFile() {
  static const char *path = [] {
    const char *p = std::getenv("QUIRVEL_TIMING_FILE");
    return p && *p ? p : nullptr;
  }();
  return path;
}

// Waits for the widget's first paint, then for the loop to run dry.
class IdleAfterPaint : public QObject {
 public:
  IdleAfterPaint(QObject *widget, const char *name) : QObject(widget), m_name(name) { widget->installEventFilter(this); }
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint && !m_painted) {
      m_painted = true;
      // When its painting begins, to tell the paint from what comes before it.
      MarkTiming("first-paint");
      if (auto *dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
          MarkTiming(m_name);
          deleteLater();
        }, Qt::SingleShotConnection);
    }
    return false;
  }

 private:
  const char *m_name;
  bool m_painted = false;
};

}  // namespace

void MarkTiming(const char *name) {
  const char *path = timingFile();
  if (!path) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (std::FILE *file = std::fopen(path, "a")) {
    std::fprintf(file, "%s %lld\n", name, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fclose(file);
  }
}

void MarkTimingWhenIdleAfterPaint(QObject *widget, const char *name) {
  if (!timingFile() || !widget) return;
  new IdleAfterPaint(widget, name);
}
