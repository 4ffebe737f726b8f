// What both bare floors of the start-up figures share, nothing of the program's: marking a step as
// the programs mark theirs (with QUIRVEL_TIMING_FILE naming a file, a line "name nanoseconds" each)
// and a main window that marks its first paint and the first moment after it when the event loop
// has nothing left to do.
#pragma once

#include <QtCore/QAbstractEventDispatcher>
#include <QtWidgets/QMainWindow>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace bare {

inline void mark(const char *name) {
  const char *path = std::getenv("QUIRVEL_TIMING_FILE");
  if (!path) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (std::FILE *file = std::fopen(path, "a")) {
    std::fprintf(file, "%s %lld\n", name, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fclose(file);
  }
}

class MarkedWindow : public QMainWindow {
 protected:
  void paintEvent(QPaintEvent *event) override {
    if (!m_painted) mark("first-paint");
    QMainWindow::paintEvent(event);
    if (m_painted) return;
    m_painted = true;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                     [] { mark("main-window-idle"); }, Qt::SingleShotConnection);
  }

 private:
  bool m_painted = false;
};

}  // namespace bare
