// Clips for the video tests, made with gst-launch-1.0 (started with an argument list).
#include "tests/slideshow/videoclips.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace video_clips {

bool CanMakeClips() { return !QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty(); }

bool WriteClip(const QString &path, int width, int height, int frames, int fps, QString *error) {
  const int rate = 44100;
  const int samplesPerFrame = rate / fps;
  const QStringList args = {
      QStringLiteral("-q"), QStringLiteral("avimux"), QStringLiteral("name=mux"), QStringLiteral("!"),
      QStringLiteral("filesink"), QStringLiteral("location=") + path,
      QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=%1").arg(frames), QStringLiteral("pattern=smpte"),
      QStringLiteral("!"),
      QStringLiteral("video/x-raw,width=%1,height=%2,framerate=%3/1").arg(width).arg(height).arg(fps),
      QStringLiteral("!"), QStringLiteral("jpegenc"), QStringLiteral("!"), QStringLiteral("mux."),
      QStringLiteral("audiotestsrc"), QStringLiteral("num-buffers=%1").arg(frames),
      QStringLiteral("samplesperbuffer=%1").arg(samplesPerFrame), QStringLiteral("!"),
      QStringLiteral("audio/x-raw,rate=%1,channels=1").arg(rate), QStringLiteral("!"), QStringLiteral("mux.")};
  QProcess gst;
  gst.setProcessChannelMode(QProcess::MergedChannels);
  gst.start(QStringLiteral("gst-launch-1.0"), args);
  const bool ok = gst.waitForFinished(60000) && gst.exitStatus() == QProcess::NormalExit && gst.exitCode() == 0;
  if (!ok && error) *error = QString::fromLocal8Bit(gst.readAll());
  return ok;
}

}  // namespace video_clips
