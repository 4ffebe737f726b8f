// The floor of the start-up figures of both programs (startup_bench, viewerstart_bench): a bare Qt
// program with an empty QMainWindow, nothing of ours, marking its steps as the programs mark theirs
// (platform/timingmarks.h: with QUIRVEL_TIMING_FILE naming a file, a line "name nanoseconds" each)
// up to the first moment its window has been painted and its event loop has nothing left to do.
#include <QtCore/QAbstractEventDispatcher>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

void mark(const char *name) {
  const char *path = std::getenv("QUIRVEL_TIMING_FILE");
  if (!path) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (std::FILE *file = std::fopen(path, "a")) {
    std::fprintf(file, "%s %lld\n", name, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    std::fclose(file);
  }
}

class Window : public QMainWindow {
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

}  // namespace

int main(int argc, char **argv) {
  mark("main");
  QApplication app(argc, argv);
  mark("toolkit");
  Window window;
  window.resize(1000, 700);
  window.show();
  mark("shown");
  return app.exec();
}
