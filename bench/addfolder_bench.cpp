// Adding a folder figure: a folder of 1,000 camera JPEGs (1600 x 1200 unless asked otherwise, with
// an Exif block) added to an album in the thumbnail view shows progress throughout and can be
// stopped with Esc at any point, leaving the pictures added so far, each with its thumbnail.
// Printed: the time of the whole add, the progress steps against the files, the longest stretch
// without a progress step and without the window painting, then Esc pressed after 1, 250, 500 and
// 999 files and what stayed in the album each time.
// Usage: addfolder_bench [files] [WIDTHxHEIGHT]   (default 1000 1600x1200; 4000x3000 is a
// 12-megapixel camera's). Exit status 1 when the figure is missed.
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/albumdoc.h"
#include "core/app.h"
#include "imaging/jpeg.h"
#include "imaging/pictureextras.h"
#include "imaging/qimagebridge.h"
#include "platform/progress.h"
#include "windows/quirvelview.h"

namespace {

// Longest stretch the window may go without painting or the progress bar without moving.
constexpr qint64 kMaxGapMs = 250;

// A photograph-like picture: smooth gradients with fine detail, as a camera's JPEG compresses.
QByteArray CameraJpeg(const QString &folder, QSize size) {
  const int w = size.width(), h = size.height();
  QImage image(w, h, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, h);
  sky.setColorAt(0, QColor(90, 140, 220));
  sky.setColorAt(1, QColor(230, 200, 150));
  painter.fillRect(image.rect(), sky);
  // As much detail for each part of the picture at every size.
  const int shapes = int(400 * (qint64(w) * h) / (1600 * 1200));
  for (int i = 0; i < shapes; ++i)
    painter.fillRect((i * 97) % w, h / 2 + (i * 53) % (h / 2), std::max(1, w / 40), std::max(1, h / 150),
                     QColor::fromHsv((i * 13) % 360, 120, 160));
  painter.end();
  HDIB dib = QImageToDIB(image, 24);
  // An Exif block as cameras write it (identifier, then a little-endian TIFF header).
  std::vector<JpegMarker> markers(1);
  markers[0].code = 0xE1;
  markers[0].data = QByteArray("Exif\0\0II*\0\x08\0\0\0", 14) + QByteArray(200, '\0');
  const QString path = folder + QStringLiteral("/model.jpg");
  WriteJpegFile(dib, path, &markers);
  GlobalFree(dib);
  QFile file(path);
  file.open(QIODevice::ReadOnly);
  const QByteArray bytes = file.readAll();
  file.remove();
  return bytes;
}

// Watches the add: progress steps and paints with their times, and presses Esc after n files.
class Watch : public QObject, public StatusProgressSink {
 public:
  Watch(CQuirvelView *view, int escAfter) : m_view(view), m_escAfter(escAfter) {
    m_previous = InstallStatusProgressSink(this);
    view->viewport()->installEventFilter(this);
    clock.start();
  }
  ~Watch() override {
    InstallStatusProgressSink(m_previous);
    m_view->viewport()->removeEventFilter(this);
  }
  void beginProgress(int range) override {
    if (range > 1) ranges.push_back(range);
  }
  void stepProgress(int delta) override {
    steps += delta;
    note(lastStep, stepGap);
    if (m_escAfter > 0 && !escSent && m_view->GetAlbum()->RecountPictures() >= m_escAfter) {
      escSent = true;
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QCoreApplication::sendEvent(m_view, &esc);
    }
  }
  void endProgress() override {}
  void setMessageText(const QString &) override {}
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      note(lastPaint, paintGap);
    }
    return false;
  }

  QElapsedTimer clock;
  std::vector<int> ranges;
  int steps = 0, paints = 0;
  qint64 lastStep = 0, lastPaint = 0, stepGap = 0, paintGap = 0;
  bool escSent = false;

 private:
  void note(qint64 &last, qint64 &gap) {
    const qint64 now = clock.elapsed();
    gap = std::max(gap, now - last);
    last = now;
  }
  CQuirvelView *m_view;
  int m_escAfter;
  StatusProgressSink *m_previous = nullptr;
};

struct Run {
  int added = 0;
  int withoutThumbnail = 0;
  qint64 ms = 0;
  int steps = 0, range = 0, paints = 0;
  qint64 stepGap = 0, paintGap = 0;
};

Run AddFolder(const QString &folder, int escAfter) {
  CQuirvelDoc album;
  album.SetDefaults();
  auto view = std::make_unique<CQuirvelView>(album);
  view->resize(1000, 700);
  view->show();
  view->OnInitialUpdate();
  Run run;
  {
    Watch watch(view.get(), escAfter);
    view->AddFolder(folder, false, 0);
    run.ms = watch.clock.elapsed();
    run.steps = watch.steps;
    run.range = watch.ranges.empty() ? 0 : watch.ranges.front();
    run.paints = watch.paints;
    run.stepGap = std::max(watch.stepGap, run.ms - watch.lastStep);
    run.paintGap = std::max(watch.paintGap, run.ms - watch.lastPaint);
  }
  run.added = album.RecountPictures();
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext)
    if (!p->hasThumbnail()) ++run.withoutThumbnail;
  view.reset();
  return run;
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int files = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000;
  QSize size(1600, 1200);
  if (argc > 2) {
    const QStringList sides = QString::fromLocal8Bit(argv[2]).split(QLatin1Char('x'));
    if (sides.size() == 2) size = QSize(std::clamp(sides[0].toInt(), 64, 8000), std::clamp(sides[1].toInt(), 64, 8000));
  }
  QTemporaryDir dir;
  const QString folder = dir.path() + QStringLiteral("/camera");
  QDir().mkpath(folder);
  const QByteArray jpeg = CameraJpeg(dir.path(), size);
  for (int i = 0; i < files; ++i) {
    QFile out(folder + QStringLiteral("/IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0')));
    out.open(QIODevice::WriteOnly);
    out.write(jpeg);
  }

  bool ok = true;
  const Run whole = AddFolder(folder, 0);
  std::printf("Adding a folder of %d camera JPEGs of %dx%d (%lld bytes each), %d threads\n", files, size.width(),
              size.height(), static_cast<long long>(jpeg.size()), QThread::idealThreadCount());
  std::printf("  whole folder: %d added in %lld ms; progress range %d, %d steps; longest stretch without a step "
              "%lld ms, without painting %lld ms (%d paints)\n",
              whole.added, static_cast<long long>(whole.ms), whole.range, whole.steps,
              static_cast<long long>(whole.stepGap), static_cast<long long>(whole.paintGap), whole.paints);
  if (whole.withoutThumbnail) std::printf("  %d pictures without a thumbnail\n", whole.withoutThumbnail);
  if (whole.added != files || whole.withoutThumbnail != 0 || whole.range != files || whole.steps < files ||
      whole.stepGap > kMaxGapMs || whole.paintGap > kMaxGapMs)
    ok = false;
  std::printf("  %-12s %8s %s\n", "Esc after", "added", "stayed in the album");
  for (int escAfter : {1, files / 4, files / 2, files - 1}) {
    const Run stopped = AddFolder(folder, escAfter);
    // Esc takes effect before the next file: exactly the files added before it stay, each with its
    // thumbnail (thumbnails being built for the files after it are dropped).
    const bool right = stopped.added == escAfter && stopped.withoutThumbnail == 0;
    std::printf("  %-12d %8d %s\n", escAfter, stopped.added, right ? "yes" : "NO");
    ok = ok && right;
  }
  std::printf("Figure (progress throughout, Esc at any point keeps what was added): %s\n", ok ? "met" : "MISSED");
  return ok ? 0 : 1;
}
