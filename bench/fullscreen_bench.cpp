// Full-screen show figures, printed side by side:
//  1. Stepping to the next picture of a show of 12-megapixel JPEGs on a 1920 x 1080 screen: the
//     next picture was read ahead after the paint of the shown one (at the smallest DCT scale that
//     still covers the screen), so the key press reaches the first frame of the transition within
//     20 ms. Printed: that latency, the read-ahead time it hides, and the latency of a step whose
//     picture was not read ahead, for comparison.
//  2. Starting a show (first picture on the screen) of an album of 50,000 pictures against one of
//     10 pictures, in order and shuffled (limit: 1.2x).
// Usage: fullscreen_bench [pictures]   (default 50000). Exit status 1 when a figure is missed.
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "imaging/jpeg.h"
#include "imaging/qimagebridge.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/transitionengine.h"
#include "slideshow/transitioneffects.h"
#include "slideshow/transitiontable.h"
#include "slideshow/transitionservices.h"
#include "windows/commands/commandrouter.h"
#include "windows/quirvelview.h"

namespace {

constexpr double kStepLimitMs = 20.0;
constexpr double kStartLimit = 1.2;
constexpr int kStartRounds = 7;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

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

std::unique_ptr<CQuirvelDoc> MakeAlbum(const QStringList &paths, int count, int width, int height) {
  auto album = std::make_unique<CQuirvelDoc>();
  album->SetDefaults();
  album->SetTitle(QStringLiteral("Bench"));
  album->sDSFullScreen.clear();
  album->llAlbumFlags = (AlbumFlag::Default & ~AlbumFlag::DisplayModeMask) | 1;  // fitted, transitions on
  for (int i = 0; i < count; ++i) {
    auto *p = new MyPicture(album.get(), paths[i % paths.size()], PictureKind::Jpeg, MyPicture::NoThumbnail{false});
    p->w = width;
    p->h = height;
    album->AppendPicture(p);
  }
  return album;
}

struct Show {
  std::unique_ptr<CQuirvelDoc> album;
  std::unique_ptr<CQuirvelView> view;
};

Show MakeShow(const QStringList &paths, int count, int width, int height) {
  Show s;
  s.album = MakeAlbum(paths, count, width, height);
  s.view = std::make_unique<CQuirvelView>(*s.album);
  s.view->resize(800, 600);
  s.view->OnInitialUpdate();
  return s;
}

void EndShow() {
  if (CFullScreenWnd *w = CFullScreenWnd::Instance()) w->OnQuitSlideshow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
  theApp.slideshow().nSlideshowMode = 0;
}

// Milliseconds from the show command to its first picture standing on the screen.
double StartMs(Show &s, int command) {
  s.view->SetCurrentPicture(s.album->GetPictureByIndex(0));
  for (MyPicture *p = s.album->pFirstPicture; p; p = p->pNext)
    if (p->hDIB) p->freeBits(false, true);
  QElapsedTimer timer;
  timer.start();
  CommandRouter::Instance().ExecuteFrom(s.view.get(), command);
  const double ms = double(timer.nsecsElapsed()) / 1e6;
  if (!CFullScreenWnd::Instance()) std::printf("  (no show started)\n");
  EndShow();
  return ms;
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int large = argc > 1 ? std::max(100, std::atoi(argv[1])) : 50000;
  MessageService::setHandler([](const MessageRequest &) { return int(mb::IDOK); });
  InstallTransitionServices();
  InstallFullScreenWindow();
  theApp.m_pTransitions.reset(new CTransitionEngine);
  AppSettings &settings = theApp.settings();
  settings.rcFullScreen = RECT{0, 0, 1920, 1080};
  settings.nAutoHideMouse = 0;
  settings.nUseNavigation = 3;
  bool ok = true;

  QTemporaryDir dir;
  // --- 1. stepping through 12-megapixel pictures ---
  QStringList photos;
  for (int i = 0; i < 4; ++i) {
    const QString path = dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
    if (!WritePhoto(path, 4000, 3000, i)) {
      std::printf("cannot write %s\n", qPrintable(path));
      return 1;
    }
    photos << path;
  }
  {
    Show s = MakeShow(photos, 4, 4000, 3000);
    GUID fade{};
    for (const TransitionEffect &effect : BuiltInTransitions())
      if (qstrcmp(effect.registryName, "Fade") == 0) fade = effect.classId;
    for (MyPicture *p = s.album->pFirstPicture; p; p = p->pNext) {
      p->lStatus |= PictureStatus::PlayTransition;
      p->transitionID = fade;
      p->lTransition = 0xFFFF | (2u << 16);  // 0.2 s
    }
    CommandRouter::Instance().ExecuteFrom(s.view.get(), ids::ID_SLIDESHOW);
    CFullScreenWnd *w = CFullScreenWnd::Instance();
    if (!w) {
      std::printf("no show started\n");
      return 1;
    }
    QElapsedTimer pressed;
    double firstFrame = -1;
    QObject::connect(w, &CFullScreenWnd::transitionFrame, w, [&](double) {
      if (firstFrame < 0) firstFrame = double(pressed.nsecsElapsed()) / 1e6;
    });
    auto step = [&] {
      firstFrame = -1;
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
      pressed.start();
      QApplication::sendEvent(w, &press);
      return firstFrame;
    };
    std::vector<double> warm, hidden, cold;
    for (int i = 0; i < 12; ++i) {
      // The paint of the shown picture posts the read-ahead; its time is spent while the user looks.
      QElapsedTimer preload;
      preload.start();
      w->PreloadNext();
      hidden.push_back(double(preload.nsecsElapsed()) / 1e6);
      warm.push_back(step());
    }
    for (int i = 0; i < 4; ++i) {
      // Not read ahead: the step reads the picture itself.
      if (MyPicture *next = s.view->Walk().GetNextPicture(w->ShownPicture())) next->freeBits(false, true);
      w->bPreloaded = true;
      cold.push_back(step());
    }
    const double latency = Median(warm);
    std::printf("Step to the next 4000 x 3000 JPEG on a 1920 x 1080 screen (median of %zu steps)\n", warm.size());
    std::printf("  key press to first transition frame, read ahead:     %8.2f ms (limit %.0f ms)\n", latency,
                kStepLimitMs);
    std::printf("  read-ahead time hidden after the paint:              %8.2f ms\n", Median(hidden));
    std::printf("  key press to first transition frame, not read ahead: %8.2f ms\n", Median(cold));
    if (latency < 0 || latency > kStepLimitMs) ok = false;
    EndShow();
  }

  // --- 2. starting a show of a large album ---
  const QString screenPicture = dir.filePath(QStringLiteral("screen.jpg"));
  if (!WritePhoto(screenPicture, 1920, 1080, 9)) return 1;
  Show small = MakeShow({screenPicture}, 10, 1920, 1080);
  Show big = MakeShow({screenPicture}, large, 1920, 1080);
  std::printf("Show start, first picture on the screen (median of %d rounds)\n", kStartRounds);
  std::printf("%-12s %12s %12s %8s\n", "order", "10 pictures", "large album", "ratio");
  const std::pair<const char *, int> orders[] = {{"in order", ids::ID_SLIDESHOW},
                                                 {"shuffled", ids::ID_SHUFFLE_SLIDESHOW},
                                                 {"random", ids::ID_RANDOM_SLIDESHOW}};
  for (const auto &[name, command] : orders) {
    StartMs(small, command);
    StartMs(big, command);
    std::vector<double> a, b;
    for (int r = 0; r < kStartRounds; ++r) {
      a.push_back(StartMs(small, command));
      b.push_back(StartMs(big, command));
    }
    const double ta = Median(a), tb = Median(b), ratio = tb / ta;
    std::printf("%-12s %9.2f ms %9.2f ms %7.2fx  (%d pictures)\n", name, ta, tb, ratio, large);
    if (ratio > kStartLimit) ok = false;
  }
  std::printf("Figures (step within %.0f ms; large album start at most %.1fx): %s\n", kStepLimitMs, kStartLimit,
              ok ? "met" : "MISSED");
  return ok ? 0 : 1;
}
