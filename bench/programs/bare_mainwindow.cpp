// The floor of the viewer's start: a bare Qt program that shows a QMainWindow and, once its
// message loop runs, writes "idle" into the file named by its argument.
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  QMainWindow window;
  window.resize(800, 600);
  window.show();
  QTimer::singleShot(0, [file] {
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write("idle\n");
  });
  return app.exec();
}
