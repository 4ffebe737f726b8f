// Album-folder watcher figures. First, 1,000 small JPEG files copied into a watched tree (into its
// top folder, into existing sub-folders and into sub-folders made during the copy) must become
// 1,000 pictures of the album in one rescan, through the album window's own add-folder walk; the
// time from the last copy to the pictures being in the album is printed (it is mostly the quiet
// time the watcher waits for). Second, a watched tree of 10,000 folders must cost no processor
// time between changes: the process's processor time over an idle interval is measured while the
// event loop runs (a watcher that polled would show here), and printed with the time it took to
// put the tree under watch.
// Usage: folderwatch_bench [files] [folders] [idle seconds] (default 1000 10000 5). Exit status 1
// when a figure is missed.
#include <time.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <cstdio>
#include <memory>

#include "core/albumdoc.h"
#include "core/app.h"
#include "imaging/jpeg.h"
#include "imaging/qimagebridge.h"
#include "platform/globalmem.h"
#include "windows/folderwatcher.h"
#include "windows/quirvelview.h"

namespace {

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Runs the event loop until the condition holds or the time is up; true when it held.
bool WaitFor(const std::function<bool()> &done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

int CountPictures(const CQuirvelDoc &album) {
  int n = 0;
  for (const MyPicture *p = album.pFirstPicture; p; p = p->pNext) ++n;
  return n;
}

bool CopiedFilesBecomePictures(int files) {
  QTemporaryDir root;
  const QString source = root.filePath(QStringLiteral("source"));
  const QString watched = root.filePath(QStringLiteral("watched"));
  QDir().mkpath(source);
  for (int i = 0; i < 5; ++i) QDir().mkpath(QStringLiteral("%1/existing%2").arg(watched).arg(i));
  QImage image(64, 48, QImage::Format_RGB32);
  QStringList sources;
  for (int i = 0; i < files; ++i) {
    image.fill(QColor::fromHsv(i % 360, 200, 200));
    HDIB dib = QImageToDIB(image, 24);
    const QString path = QStringLiteral("%1/f%2.jpg").arg(source).arg(i, 5, 10, QLatin1Char('0'));
    WriteJpegFile(dib, path);
    GlobalFree(dib);
    sources << path;
  }

  CQuirvelDoc album;
  album.SetDefaults();
  auto view = std::make_unique<CQuirvelView>(album);
  view->resize(800, 600);
  view->OnInitialUpdate();
  album.sLastFolder = watched;
  CAlbumFolderWatcher watcher(album, watched);
  bool ready = false;
  QObject::connect(&watcher, &CAlbumFolderWatcher::ready, [&] { ready = true; });
  // What the main window does with the message: the album window walks the folder, then the
  // watcher counts again.
  int rescans = 0;
  QObject::connect(&watcher, &CAlbumFolderWatcher::settled, [&] {
    ++rescans;
    view->AddFolder(watcher.WatchedFolder(), false, 0);
    watcher.ResetChangeCount();
  });
  if (!WaitFor([&] { return ready; }, 30000)) {
    std::printf("the watcher did not start\n");
    return false;
  }
  QElapsedTimer copy;
  copy.start();
  for (int i = 0; i < files; ++i) {
    // A fifth into the top folder, a fifth into each kind of sub-folder, the rest spread.
    QString folder = watched;
    if (i % 3 == 1) folder = QStringLiteral("%1/existing%2").arg(watched).arg(i % 5);
    if (i % 3 == 2) folder = QStringLiteral("%1/new%2/deeper").arg(watched).arg(i % 7);
    QDir().mkpath(folder);
    QFile::copy(sources[i], folder + QStringLiteral("/") + QFileInfo(sources[i]).fileName());
  }
  const qint64 copyMs = copy.elapsed();
  QElapsedTimer after;
  after.start();
  const bool all = WaitFor([&] { return CountPictures(album) >= files; }, 120000);
  const qint64 untilPictures = after.elapsed();
  // Anything still settling would show as a second rescan.
  RunFor(CAlbumFolderWatcher::kSettleMs + 1000);
  const int pictures = CountPictures(album);
  std::printf("copy of %d files into the watched tree: %lld ms; %d pictures in the album %lld ms after the last "
              "copy; %d rescan(s) (figure: %d pictures in 1 rescan) %s\n",
              files, static_cast<long long>(copyMs), pictures, static_cast<long long>(untilPictures), rescans, files,
              all && pictures == files && rescans == 1 ? "met" : "MISSED");
  watcher.Stop();
  view.reset();
  return all && pictures == files && rescans == 1;
}

bool IdleTreeCostsNothing(int folders, int idleSeconds) {
  QTemporaryDir root;
  const QString watched = root.filePath(QStringLiteral("tree"));
  const int top = 100;
  for (int i = 0; i < folders; ++i)
    QDir().mkpath(QStringLiteral("%1/a%2/b%3").arg(watched).arg(i % top).arg(i / top));
  CQuirvelDoc album;
  album.SetDefaults();
  QElapsedTimer start;
  start.start();
  CAlbumFolderWatcher watcher(album, watched);
  bool ready = false;
  QObject::connect(&watcher, &CAlbumFolderWatcher::ready, [&] { ready = true; });
  if (!WaitFor([&] { return ready; }, 120000)) {
    std::printf("the watcher did not start\n");
    return false;
  }
  const qint64 startMs = start.elapsed();
  const int watches = watcher.WatchedFolderCount();
  // Let whatever start-up work there is end, then measure a quiet interval.
  RunFor(500);
  const double cpuBefore = ProcessCpuMs();
  QElapsedTimer idle;
  idle.start();
  RunFor(idleSeconds * 1000);
  const double cpuMs = ProcessCpuMs() - cpuBefore;
  const qint64 wallMs = idle.elapsed();
  const bool met = cpuMs <= 0.002 * double(wallMs) && watcher.IsWatching() && !watcher.WatchLimitReached();
  std::printf("watched tree of %d folders (%d under watch%s), put under watch in %lld ms; processor time of the "
              "whole process over %lld ms idle: %.2f ms (figure: no processor time between changes) %s\n",
              folders + top + 1, watches, watcher.WatchLimitReached() ? ", the system's watch limit reached" : "",
              static_cast<long long>(startMs), static_cast<long long>(wallMs), cpuMs, met ? "met" : "MISSED");
  return met;
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const int folders = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
  const int idleSeconds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  bool ok = CopiedFilesBecomePictures(files);
  ok = IdleTreeCostsNothing(folders, idleSeconds) && ok;
  return ok ? 0 : 1;
}
