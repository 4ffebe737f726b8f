// Full-screen show figures, each beside what it is held against:
//  1. Stepping through a show of 12-megapixel JPEGs on a 1920 x 1080 screen with a fade between
//     pictures. The next picture is read ahead on a worker after the paint of the shown one.
//     a. A key pressed after the read-ahead: key to the first frame of the transition, within
//        20 ms; its floor is a plain fade frame (two screen-size pictures blended with QPainter
//        and the widget repainted).
//     b. A key pressed at a random moment while the next picture is still read: the window takes
//        the key at once (key to its handling, within 20 ms at the slowest), and the transition
//        starts within 20 ms of the moment both the key and the picture are there.
//  2. Starting a show from exec: `Quirvel album.alb -play` until the show's first picture is
//     painted, for an album of the given size against one of 10 pictures (limit 1.1x), the two
//     taking turns.
// Usage: fullscreen_bench [pictures]   (default 50000). Exit status 1 when a figure is missed.
//        fullscreen_bench --albums <folder> <pictures>   writes the two albums of 2 and their picture
//        into the folder, for looking at a start by hand (a profiler).
#include <QtCore/QElapsedTimer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/launch.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "imaging/jpeg.h"
#include "imaging/qimagebridge.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/transitioneffects.h"
#include "slideshow/transitionengine.h"
#include "slideshow/transitionservices.h"
#include "slideshow/transitiontable.h"
#include "windows/commands/commandrouter.h"
#include "windows/quirvelview.h"

namespace {

constexpr double kStepLimitMs = 20.0;
constexpr double kStartLimit = 1.1;
constexpr int kStartRounds = 9;

double Ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// A picture with detail everywhere, so that its JPEG decodes as a photograph does.
bool WritePhoto(const QString &path, int width, int height, int seed) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < width; ++x)
      row[x] = qRgb((x * 7 + y * 3 + seed * 40) & 0xFF, (x * y / 97 + seed * 13) & 0xFF, ((x ^ y) + seed * 71) & 0xFF);
  }
  HDIB dib = QImageToDIB(image, 24);
  const bool ok = dib && WriteJpegFile(dib, path);
  if (dib) GlobalFree(dib);
  return ok;
}

// A thumbnail that compresses as a photograph's does: colour ramps that change every few pixels,
// with an occasional step of sensor noise.
HDIB PhotoThumbnail(int seed) {
  QImage image(100, 75, QImage::Format_RGB32);
  std::uint32_t state = std::uint32_t(seed) * 2654435761u + 1;
  for (int y = 0; y < 75; ++y)
    for (int x = 0; x < 100; ++x) {
      state = state * 1664525u + 1013904223u;
      const int noise = (state >> 28) == 0 ? 1 : 0;
      image.setPixel(x, y, qRgb((x / 5 + y / 2 + seed * 13) % 256 + noise, (y * 2 + x / 6 + seed * 7) % 256,
                                (x / 4 * 3 + y + seed) % 256 + noise));
    }
  return QImageToDIB(image, 24);
}

std::unique_ptr<CQuirvelDoc> MakeAlbum(const QStringList &paths, int count, int width, int height, bool thumbnails) {
  auto album = std::make_unique<CQuirvelDoc>();
  album->SetDefaults();
  album->SetTitle(QStringLiteral("Bench"));
  album->sDSFullScreen.clear();
  album->llAlbumFlags = (AlbumFlag::Default & ~AlbumFlag::DisplayModeMask) | 1 | AlbumFlag::CompressedThumbnails;
  for (int i = 0; i < count; ++i) {
    auto *p = new MyPicture(album.get(), paths[i % paths.size()], PictureKind::Jpeg, MyPicture::NoThumbnail{false});
    p->w = width;
    p->h = height;
    p->bpp = 24;
    if (thumbnails) p->setThumbnail(PhotoThumbnail(i));
    album->AppendPicture(p);
  }
  return album;
}

// An album of 10 pictures and one of `large`, all showing one screen-size photograph.
bool WriteAlbums(const QString &folder, int large, QString *smallPath, QString *largePath) {
  const QString screenPicture = QDir(folder).filePath(QStringLiteral("screen.jpg"));
  *smallPath = QDir(folder).filePath(QStringLiteral("small.alb"));
  *largePath = QDir(folder).filePath(QStringLiteral("large.alb"));
  return WritePhoto(screenPicture, 1920, 1080, 9) &&
         !MakeAlbum({screenPicture}, 10, 1920, 1080, true)->WriteAlbumFile(*smallPath).isError() &&
         !MakeAlbum({screenPicture}, large, 1920, 1080, true)->WriteAlbumFile(*largePath).isError();
}

// A plain fade frame: the new picture blended over the old one into an output the size of the
// screen, then copied to a widget on the screen.
class FadeFloor : public QWidget {
 public:
  FadeFloor(const QImage &from, const QImage &to) : m_from(from), m_to(to), m_out(from.size(), QImage::Format_RGB32) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(from.size());
    show();
  }
  double Frame() {
    QElapsedTimer t;
    t.start();
    {
      QPainter p(&m_out);
      p.drawImage(0, 0, m_from);
      p.setOpacity(0.05);
      p.drawImage(0, 0, m_to);
    }
    repaint();
    return Ms(t);
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.drawImage(0, 0, m_out);
  }

 private:
  QImage m_from, m_to, m_out;
};

struct StepFigures {
  std::vector<double> afterReadAhead, floor, keyAnswer, afterBoth, readAhead;
};

// One show of four 12-megapixel photographs, stepped by Space.
bool MeasureSteps(const QStringList &photos, StepFigures &f) {
  auto album = MakeAlbum(photos, 4, 4000, 3000, false);
  CQuirvelView view(*album);
  view.resize(800, 600);
  view.OnInitialUpdate();
  GUID fade{};
  for (const TransitionEffect &effect : BuiltInTransitions())
    if (qstrcmp(effect.registryName, "Fade") == 0) fade = effect.classId;
  for (MyPicture *p = album->pFirstPicture; p; p = p->pNext) {
    p->lStatus |= PictureStatus::PlayTransition;
    p->transitionID = fade;
    p->lTransition = 0xFFFF | (2u << 16);  // 0.2 s
  }
  CommandRouter::Instance().ExecuteFrom(&view, ids::ID_SLIDESHOW);
  CFullScreenWnd *w = CFullScreenWnd::Instance();
  if (!w) return false;
  QElapsedTimer clock;
  clock.start();
  double firstFrame = -1, readDone = -1, keyHandled = -1, readStarted = -1;
  QObject::connect(w, &CFullScreenWnd::transitionFrame, w, [&](double) {
    if (firstFrame < 0) firstFrame = Ms(clock);
  });
  QObject::connect(w, &CFullScreenWnd::pictureRead, w, [&] { readDone = Ms(clock); });
  struct KeyWatch : QObject {
    double *at;
    QElapsedTimer *clock;
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::KeyPress && *at < 0) *at = Ms(*clock);
      return false;
    }
  } watch;
  watch.at = &keyHandled;
  watch.clock = &clock;
  w->installEventFilter(&watch);
  auto untilShown = [&] {
    // The step's transition, the paint of the new picture and the read-ahead it starts.
    const double limit = Ms(clock) + 5000;
    while (Ms(clock) < limit && (firstFrame < 0 || w->WaitingForPicture())) QApplication::processEvents();
    while (Ms(clock) < limit && !w->Reading()) QApplication::processEvents();
  };
  auto press = [&] {
    firstFrame = keyHandled = -1;
    QApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
    return Ms(clock);
  };
  w->WaitForReads();
  QApplication::processEvents();
  w->WaitForReads();
  FadeFloor floorWindow(QImage(1920, 1080, QImage::Format_RGB32), QImage(1920, 1080, QImage::Format_RGB32));
  // a. after the read-ahead, taking turns with the floor.
  for (int i = 0; i < 12; ++i) {
    readStarted = Ms(clock);
    readDone = -1;
    w->WaitForReads();
    if (readDone > 0) f.readAhead.push_back(readDone - readStarted);
    const double pressed = press();
    untilShown();
    f.afterReadAhead.push_back(firstFrame - pressed);
    f.floor.push_back(floorWindow.Frame());
  }
  // b. at a random moment of the read-ahead.
  const double readTime = launch::Median(f.readAhead);
  for (int i = 0; i < 24 && f.keyAnswer.size() < 12; ++i) {
    // The read-ahead starts with the paint of the picture a step showed.
    readDone = -1;
    if (!w->Reading()) {
      press();
      untilShown();
      readDone = -1;
      if (!w->Reading()) continue;
    }
    const double start = Ms(clock);
    const double at = start + QRandomGenerator::global()->bounded(std::max(1.0, readTime * 0.9));
    while (Ms(clock) < at && readDone < 0) QApplication::processEvents();
    if (readDone >= 0) continue;  // it came back first: a key after the read-ahead, measured above
    const double pressed = press();
    untilShown();
    if (keyHandled < 0 || firstFrame < 0 || readDone < 0) continue;
    f.keyAnswer.push_back(keyHandled - pressed);
    f.afterBoth.push_back(firstFrame - std::max(keyHandled, readDone));
  }
  w->OnQuitSlideshow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  theApp.slideshow().nSlideshowMode = 0;
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int large = argc == 2 ? std::max(100, std::atoi(argv[1])) : 50000;
  MessageService::setHandler([](const MessageRequest &) { return int(mb::IDOK); });
  InstallTransitionServices();
  InstallFullScreenWindow();
  theApp.m_pTransitions.reset(new CTransitionEngine);
  AppSettings &settings = theApp.settings();
  settings.rcFullScreen = RECT{0, 0, 1920, 1080};
  settings.nAutoHideMouse = 0;
  settings.nUseNavigation = 3;
  bool ok = true;

  QString smallPath, largePath;
  if (argc == 4 && qstrcmp(argv[1], "--albums") == 0)
    return WriteAlbums(QString::fromLocal8Bit(argv[2]), std::max(10, std::atoi(argv[3])), &smallPath, &largePath) ? 0 : 2;

  QTemporaryDir dir;
  // --- 1. stepping through 12-megapixel pictures ---
  QStringList photos;
  for (int i = 0; i < 4; ++i) {
    const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
    if (!WritePhoto(path, 4000, 3000, i)) return 2;
    photos << path;
  }
  StepFigures steps;
  const double loadBefore = launch::LoadAverage();
  if (!MeasureSteps(photos, steps)) {
    std::printf("no show started\n");
    return 2;
  }
  const double after = launch::Median(steps.afterReadAhead), floorFrame = launch::Median(steps.floor);
  const double slowestAnswer = steps.keyAnswer.empty() ? -1 : *std::max_element(steps.keyAnswer.begin(), steps.keyAnswer.end());
  const double both = launch::Median(steps.afterBoth);
  std::printf("Stepping through 4000 x 3000 JPEGs on a 1920 x 1080 screen with a fade (load %.2f)\n", loadBefore);
  std::printf("  read-ahead of the next picture, on a worker:          %8.2f ms\n", launch::Median(steps.readAhead));
  std::printf("  key after the read-ahead to the first frame:          %8.2f ms  (plain fade frame %.2f ms, %.1fx; limit %.0f ms)\n",
              after, floorFrame, after / floorFrame, kStepLimitMs);
  std::printf("  key during the read-ahead, key to its handling:       %8.2f ms at the slowest of %zu (limit %.0f ms)\n",
              slowestAnswer, steps.keyAnswer.size(), kStepLimitMs);
  std::printf("  ... picture and key both there to the first frame:    %8.2f ms  (limit %.0f ms)\n", both, kStepLimitMs);
  if (after < 0 || after > kStepLimitMs || slowestAnswer < 0 || slowestAnswer > kStepLimitMs || both < 0 ||
      both > kStepLimitMs)
    ok = false;

  // --- 2. starting a show from exec ---
  if (!WriteAlbums(dir.path(), large, &smallPath, &largePath)) return 2;
  launch::Home home;
  const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/Quirvel");
  auto start = [&](const QString &album) {
    return launch::Run(home, program, {album, QStringLiteral("-play")}, "show-picture").at("show-picture");
  };
  start(smallPath);  // the first start writes the desktop entry and the profile
  start(largePath);
  std::vector<double> a, b;
  const double startLoad = launch::LoadAverage();
  for (int r = 0; r < kStartRounds; ++r) {
    a.push_back(start(smallPath));
    b.push_back(start(largePath));
  }
  const double ta = launch::Median(a), tb = launch::Median(b), ratio = tb / ta;
  std::printf("Show start from exec to the first picture painted, median of %d rounds taken in turn (load %.2f)\n",
              kStartRounds, startLoad);
  std::printf("  10 pictures %8.1f ms   %d pictures %8.1f ms   %5.2fx (limit %.1fx)\n", ta, large, tb, ratio, kStartLimit);
  if (ta < 0 || tb < 0 || ratio > kStartLimit) ok = false;
  std::printf("Figures: %s\n", ok ? "met" : "MISSED");
  return ok ? 0 : 1;
}
