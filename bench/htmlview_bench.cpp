// Showing an HTML page in a running show: a show of pictures and pages (each page with its style
// sheet, a picture and text) in an 800 x 600 window, stepped with the Space key. Timed from the
// key press to the page drawn in the window (its background colour read back from the window):
//  1. the show's first page, whose step starts the browser engine: within 1 s;
//  2. the show's later pages, the engine kept warm between pages: within 200 ms.
// The floor is a bare QWebEngineView loading the same pages (htmlview_bench_plain, a program of its
// own that links the engine): the first page timed from making the view in a fresh program, later
// pages in the same view. Each round is a fresh process of each kind, taking turns.
// Usage: htmlview_bench [rounds]   (default 5). Exit status 1 when a figure is missed.
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

#include "bench/htmlpages.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/slideshowmedia.h"
#include "windows/commands/commandrouter.h"
#include "windows/quirvelview.h"

namespace {

constexpr double kFirstLimitMs = 1000.0;
constexpr double kLaterLimitMs = 200.0;

double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One process: the show's first page, then the later ones; prints "first <ms>" and "later <ms>...".
int RunShow(const QString &folder) {
  const html_bench::Pages pages = html_bench::WritePages(folder);
  MessageService::setHandler([](const MessageRequest &) { return int(mb::IDOK); });
  InstallFullScreenWindow();
  InstallSlideshowMedia();
  AppSettings &settings = theApp.settings();
  settings.rcFullScreen = RECT{0, 0, html_bench::kWidth, html_bench::kHeight};
  settings.nAutoHideMouse = 0;
  settings.nUseNavigation = 3;
  theApp.slideshow().nSlideshowMode = 0;
  // Picture, page, picture, page...
  auto album = std::make_unique<CQuirvelDoc>();
  album->SetDefaults();
  album->SetTitle(QStringLiteral("Pages"));
  for (const QString &page : pages.pages) {
    auto *picture = new MyPicture(album.get(), pages.photo, PictureKind::Jpeg, MyPicture::NoThumbnail{false});
    picture->w = 640;
    picture->h = 480;
    album->AppendPicture(picture);
    album->AppendPicture(new MyPicture(album.get(), page, PictureKind::Html, MyPicture::NoThumbnail{false}));
  }
  auto view = std::make_unique<CQuirvelView>(*album);
  view->resize(800, 600);
  view->OnInitialUpdate();
  view->SetCurrentPicture(album->GetPictureByIndex(0));
  CommandRouter::Instance().ExecuteFrom(view.get(), ids::ID_SLIDESHOW);
  CFullScreenWnd *w = CFullScreenWnd::Instance();
  if (!w) return 1;
  html_bench::Settle(200);
  const QPoint probe = html_bench::Probe();
  // Space, then the time until the page's colour stands in the window.
  auto step = [&](const QColor &colour) {
    QElapsedTimer pressed;
    pressed.start();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(w, &press);
    return html_bench::MsUntilDrawn(pressed, [&] { return w->grab().toImage(); }, probe, colour);
  };
  std::printf("first %.1f\n", step(pages.colours[0]));
  for (int i = 1; i < pages.pages.size(); ++i) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(w, &press);  // to the picture after the page
    html_bench::Settle(150);
    std::printf("later %.1f\n", step(pages.colours[i]));
  }
  std::fflush(stdout);
  w->OnQuitSlideshow();
  QApplication::processEvents();
  return 0;
}

struct Round {
  double first = -1;
  std::vector<double> later;
};

Round RunChild(const QString &program, const QStringList &arguments) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(program, arguments);
  Round round;
  if (!child.waitForFinished(120000) || child.exitCode() != 0) {
    std::printf("  %s failed\n", qPrintable(QFileInfo(program).fileName()));
    return round;
  }
  for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> words = line.split(' ');
    if (words.size() != 2) continue;
    if (words[0] == "first") round.first = words[1].toDouble();
    if (words[0] == "later") round.later.push_back(words[1].toDouble());
  }
  return round;
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // As root the engine starts only without its sandbox (the tests do the same).
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (argc == 3 && qstrcmp(argv[1], "--show") == 0) {
    QApplication app(argc, argv);
    return RunShow(QString::fromLocal8Bit(argv[2]));
  }
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const QString self = QCoreApplication::applicationFilePath();
  const QString plain = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("htmlview_bench_plain"));
  std::vector<double> first, later, plainFirst, plainLater;
  for (int r = 0; r < rounds; ++r) {
    QTemporaryDir a, b;
    const Round show = RunChild(self, {QStringLiteral("--show"), a.path()});
    const Round bare = RunChild(plain, {b.path()});
    if (show.first >= 0) first.push_back(show.first);
    if (bare.first >= 0) plainFirst.push_back(bare.first);
    later.insert(later.end(), show.later.begin(), show.later.end());
    plainLater.insert(plainLater.end(), bare.later.begin(), bare.later.end());
  }
  const double firstMs = Median(first), laterMs = Median(later);
  const double laterWorst = later.empty() ? -1 : *std::max_element(later.begin(), later.end());
  std::printf("An HTML page in a running show, key press to the page drawn (%d rounds, fresh processes)\n", rounds);
  std::printf("%-34s %12s %12s %8s\n", "", "show", "bare view", "ratio");
  std::printf("%-34s %9.1f ms %9.1f ms %7.2fx  (limit %.0f ms)\n", "first page (engine started)", firstMs,
              Median(plainFirst), firstMs / Median(plainFirst), kFirstLimitMs);
  std::printf("%-34s %9.1f ms %9.1f ms %7.2fx  (limit %.0f ms; %zu pages, slowest %.1f ms)\n",
              "later pages (engine warm), median", laterMs, Median(plainLater), laterMs / Median(plainLater),
              kLaterLimitMs, later.size(), laterWorst);
  const bool ok = firstMs >= 0 && laterMs >= 0 && firstMs <= kFirstLimitMs && laterMs <= kLaterLimitMs;
  std::printf("Figures (first page within %.0f ms, later pages within %.0f ms): %s\n", kFirstLimitMs, kLaterLimitMs,
              ok ? "met" : "MISSED");
  return ok ? 0 : 1;
}
