// The pages of the HTML page benchmark, written into a folder, and the wait for a page to stand
// drawn, shared by the show's side and the bare view's side of the benchmark.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <functional>

namespace html_bench {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kPages = 6;

struct Pages {
  QString photo;
  QStringList pages;
  QList<QColor> colours;  // each page's background
};

// A photograph-like picture and pages that show it with a style sheet and some text.
inline Pages WritePages(const QString &folder) {
  Pages p;
  p.photo = QDir(folder).filePath(QStringLiteral("photo.jpg"));
  QImage photo(640, 480, QImage::Format_RGB32);
  for (int y = 0; y < photo.height(); ++y)
    for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgb((x * 7 + y) & 0xFF, (x * y / 97) & 0xFF, (x ^ y) & 0xFF));
  photo.save(p.photo, "JPEG", 85);
  QFile css(QDir(folder).filePath(QStringLiteral("style.css")));
  css.open(QIODevice::WriteOnly);
  css.write("body { margin: 0; font: 18px serif } h1 { font: bold 36px sans-serif; margin: 12px }"
            " img { float: right; width: 320px; margin: 12px } p { margin: 12px; line-height: 1.5 }");
  css.close();
  for (int i = 0; i < kPages; ++i) {
    const QColor colour = QColor::fromHsv(i * 50 % 360, 120, 230);
    const QString path = QDir(folder).filePath(QStringLiteral("page%1.html").arg(i));
    QFile page(path);
    page.open(QIODevice::WriteOnly);
    QString text;
    for (int k = 0; k < 12; ++k) text += QStringLiteral("The walk along the coast took the whole day, from the harbour to the lighthouse. ");
    page.write(QStringLiteral("<!DOCTYPE html><html><head><title>Day %1</title><link rel=\"stylesheet\" href=\"style.css\">"
                              "</head><body style=\"background: %2\"><h1>Day %1</h1><img src=\"photo.jpg\"><p>%3</p>"
                              "</body></html>")
                   .arg(i + 1)
                   .arg(colour.name(), text)
                   .toUtf8());
    p.pages << path;
    p.colours << colour;
  }
  return p;
}

// Where a page shows its background: left of the text, above the show's caption.
inline QPoint Probe() { return QPoint(4, kHeight - 48); }

// Lets the program run for a while.
inline void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

// Milliseconds since started until the picture grabbed shows the colour at the probe (-1 after 10 s).
inline double MsUntilDrawn(const QElapsedTimer &started, const std::function<QImage()> &grab, QPoint probe,
                           const QColor &colour) {
  while (started.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    const QImage shot = grab();
    if (shot.valid(probe) && QColor(shot.pixel(probe)) == QColor(colour.rgb())) return double(started.nsecsElapsed()) / 1e6;
    QThread::msleep(1);
  }
  return -1;
}

}  // namespace html_bench
