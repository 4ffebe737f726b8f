// Video figures: a 1920 x 1080 clip at 30 frames a second (H.264, made at run time with
// gst-launch-1.0 and GStreamer's test source) played in a show on a 1920 x 1080 screen, every frame
// drawn into the full-screen window's back buffer, while four busy loops keep four processors busy
// beside it:
//  1. frames drawn against the frames of the clip (limit: at most 1% dropped);
//  2. CPU time per frame of the whole program against a plain GStreamer playbin on the same clip
//     that converts every frame to 32-bit RGB as the program does (videoconvert to BGRx into
//     fakesink), in real time as well (target: within 2x).
// Usage: video_bench [seconds]   (default 10). Exit status 1 when the first figure is missed or
// the clip cannot be made; the second is printed against its target.
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <atomic>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <ctime>
#include <thread>
#include <vector>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "resources/ids/media_ids.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/slideshowmedia.h"
#include "windows/commands/commandrouter.h"
#include "windows/quirvelview.h"

namespace {

constexpr int kFps = 30;
constexpr double kDropLimit = 0.01;
constexpr double kCpuTarget = 2.0;
constexpr int kBusyLoops = 4;

// Loops that keep processors busy until stopped, as other work on the machine would.
class BusyLoops {
 public:
  explicit BusyLoops(int count) {
    for (int i = 0; i < count; ++i)
      m_threads.emplace_back([this] {
        volatile std::uint64_t n = 0;
        while (!m_stop.load(std::memory_order_relaxed)) n = n + 1;
        timespec spent{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
        m_cpuUs += spent.tv_sec * 1000000LL + spent.tv_nsec / 1000;
      });
  }
  // Stops the loops; the processor time they took, in milliseconds.
  double Stop() {
    m_stop = true;
    for (std::thread &t : m_threads) t.join();
    m_threads.clear();
    return double(m_cpuUs.load()) / 1000.0;
  }
  ~BusyLoops() { Stop(); }

 private:
  std::atomic_bool m_stop{false};
  std::atomic<long long> m_cpuUs{0};
  std::vector<std::thread> m_threads;
};

double CpuMs(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

double LoadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

bool Run(const QStringList &args, int timeoutMs, QString *output) {
  QProcess gst;
  gst.setProcessChannelMode(QProcess::MergedChannels);
  gst.start(QStringLiteral("gst-launch-1.0"), args);
  const bool ok = gst.waitForFinished(timeoutMs) && gst.exitStatus() == QProcess::NormalExit && gst.exitCode() == 0;
  if (output) *output = QString::fromLocal8Bit(gst.readAll());
  return ok;
}

bool MakeClip(const QString &path, int frames) {
  QString output;
  const bool ok = Run({QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("videotestsrc"),
                       QStringLiteral("num-buffers=%1").arg(frames), QStringLiteral("pattern=ball"),
                       QStringLiteral("!"),
                       QStringLiteral("video/x-raw,width=1920,height=1080,framerate=%1/1,format=I420").arg(kFps),
                       QStringLiteral("!"), QStringLiteral("x264enc"), QStringLiteral("speed-preset=ultrafast"),
                       QStringLiteral("tune=zerolatency"), QStringLiteral("bitrate=8000"), QStringLiteral("!"),
                       QStringLiteral("mp4mux"), QStringLiteral("!"), QStringLiteral("filesink"),
                       QStringLiteral("location=") + path},
                      600000, &output);
  if (!ok) std::printf("cannot make the clip: %s\n", qPrintable(output));
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Sound goes nowhere: every real audio output is ranked out.
  if (qEnvironmentVariableIsEmpty("GST_PLUGIN_FEATURE_RANK"))
    qputenv("GST_PLUGIN_FEATURE_RANK",
            "pulsesink:NONE,pipewiresink:NONE,jackaudiosink:NONE,alsasink:NONE,osssink:NONE,oss4sink:NONE,openalsink:NONE");
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 10;
  const int frames = seconds * kFps;
  if (QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty()) {
    std::printf("gst-launch-1.0 is missing (gstreamer1.0-tools)\n");
    return 1;
  }
  QTemporaryDir dir;
  const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
  std::printf("making a %d s 1920x1080 %d fps H.264 clip...\n", seconds, kFps);
  if (!MakeClip(clip, frames)) return 1;

  MessageService::setHandler([](const MessageRequest &r) {
    std::printf("message: %s\n", qPrintable(r.text));
    return int(mb::IDOK);
  });
  InstallFullScreenWindow();
  InstallSlideshowMedia();
  AppSettings &settings = theApp.settings();
  settings.rcFullScreen = RECT{0, 0, 1920, 1080};
  settings.nAutoHideMouse = 0;
  settings.nUseNavigation = 3;

  // --- 1. the show ---
  auto album = std::make_unique<CQuirvelDoc>();
  album->SetDefaults();
  album->SetTitle(QStringLiteral("Bench"));
  album->sDSFullScreen.clear();
  album->bSilent = true;
  auto *video = new MyPicture(album.get(), clip, PictureKind::Video, MyPicture::NoThumbnail{false});
  video->w = 1920;
  video->h = 1080;
  album->AppendPicture(video);
  auto view = std::make_unique<CQuirvelView>(*album);
  view->resize(800, 600);
  view->OnInitialUpdate();
  view->SetCurrentPicture(video);
  CommandRouter::Instance().ExecuteFrom(view.get(), ids::ID_VIEW_PICTURE);
  CFullScreenWnd *w = CFullScreenWnd::Instance();
  FullScreenVideoPlayer *player = w ? w->VideoPlayer() : nullptr;
  if (!player) {
    std::printf("no video player in the show\n");
    return 1;
  }
  int drawn = 0;
  QObject::connect(w, &CFullScreenWnd::videoFrame, [&drawn] { ++drawn; });
  double showCpu = 0, showWall = 0;
  bool ended = false;
  {
    BusyLoops busy(kBusyLoops);
    const double cpuBefore = CpuMs(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    ended = QTest::qWaitFor([&] { return !player->IsPlaying() && drawn > 0; }, (seconds + 30) * 1000);
    showWall = double(wall.elapsed());
    // The busy loops' own time is left out: they run on threads of this process.
    const double busyCpu = busy.Stop();
    showCpu = CpuMs(RUSAGE_SELF) - cpuBefore - busyCpu;
  }
  const qint64 decoded = player->FramesDecoded();
  w->OnQuitSlideshow();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();

  const double dropped = frames > 0 ? double(std::max(0, frames - drawn)) / frames : 1.0;
  std::printf("show:    %d of %d frames drawn into the back buffer (%lld handed over by the decoder), "
              "%.2f%% dropped (limit %.0f%%), %.1f s wall, %d busy loops beside it (load %.2f)\n",
              drawn, frames, static_cast<long long>(decoded), dropped * 100.0, kDropLimit * 100.0, showWall / 1000.0,
              kBusyLoops, LoadAverage());
  const double showPerFrame = showCpu / std::max(1, drawn);
  std::printf("         %.2f ms CPU a frame (%.0f ms in all)\n", showPerFrame, showCpu);

  // --- 2. plain playbin into fakesink, in real time ---
  const double childBefore = CpuMs(RUSAGE_CHILDREN);
  QString output;
  QElapsedTimer plainWall;
  plainWall.start();
  const bool plainOk =
      Run({QStringLiteral("-q"), QStringLiteral("playbin"), QStringLiteral("uri=") + QUrl::fromLocalFile(clip).toString(),
           QStringLiteral("video-sink=\"videoconvert ! video/x-raw,format=BGRx ! fakesink sync=true\""),
           QStringLiteral("audio-sink=\"fakesink sync=true\"")},
          (seconds + 60) * 1000, &output);
  const double plainCpu = CpuMs(RUSAGE_CHILDREN) - childBefore;
  const double plainPerFrame = plainCpu / frames;
  if (!plainOk) std::printf("playbin failed: %s\n", qPrintable(output));
  std::printf("playbin converting to RGB: %.2f ms CPU a frame (%.0f ms in all, %.1f s wall)\n", plainPerFrame, plainCpu,
              plainWall.elapsed() / 1000.0);
  const double ratio = plainPerFrame > 0 ? showPerFrame / plainPerFrame : 0;
  std::printf("ratio:   %.2fx (target %.1fx)%s\n", ratio, kCpuTarget, ratio <= kCpuTarget ? "" : "  OVER TARGET");

  const bool ok = ended && dropped <= kDropLimit;
  if (!ended) std::printf("the video did not end in time\n");
  return ok ? 0 : 1;
}
