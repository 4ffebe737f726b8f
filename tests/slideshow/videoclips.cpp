// Clips for the video tests, made with gst-launch-1.0 (started with an argument list).
#include "tests/slideshow/videoclips.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace video_clips {

bool CanMakeClips() { return !QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty(); }

bool WriteClip(const QString &path, int width, int height, int frames, int fps, QString *error, Container container) {
  // The part common to all containers. It ends in a link mark, so an encoder must follow. The
  // buffer count ends the stream, which lets the tool finish by itself.
  const QStringList video = {
      QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=%1").arg(frames), QStringLiteral("pattern=smpte"),
      QStringLiteral("!"),
      QStringLiteral("video/x-raw,width=%1,height=%2,framerate=%3/1").arg(width).arg(height).arg(fps),
      QStringLiteral("!")};
  const QStringList sink = {QStringLiteral("filesink"), QStringLiteral("location=") + path};
  QStringList args = {QStringLiteral("-q"), QStringLiteral("-e")};
  switch (container) {
    // The muxer is named and linked to the file first; the picture and sound branches then each
    // end in "mux." to join it.
    case Container::AviMjpeg: {
      const int rate = 44100;
      // One sound buffer lasts as long as one picture, so equal buffer counts give tracks of equal
      // length: at 10 fps, 4410 samples. The division truncates, and fps must not be 0.
      const int samplesPerFrame = rate / fps;
      args << QStringLiteral("avimux") << QStringLiteral("name=mux") << QStringLiteral("!") << sink << video
           << QStringLiteral("jpegenc") << QStringLiteral("!") << QStringLiteral("mux.")
           << QStringLiteral("audiotestsrc") << QStringLiteral("num-buffers=%1").arg(frames)
           << QStringLiteral("samplesperbuffer=%1").arg(samplesPerFrame) << QStringLiteral("!")
           << QStringLiteral("audio/x-raw,rate=%1,channels=1").arg(rate) << QStringLiteral("!")
           << QStringLiteral("mux.");
      break;
    }
    case Container::Mp4H264:
      // The fastest preset is chosen because encoding time matters more here than file size.
      args << video << QStringLiteral("x264enc") << QStringLiteral("speed-preset=ultrafast") << QStringLiteral("!")
           << QStringLiteral("mp4mux") << QStringLiteral("!") << sink;
      break;
    case Container::WebmVp8:
      args << video << QStringLiteral("vp8enc") << QStringLiteral("deadline=1") << QStringLiteral("!")
           << QStringLiteral("webmmux") << QStringLiteral("!") << sink;
      break;
    case Container::MatroskaMjpeg:
      args << video << QStringLiteral("jpegenc") << QStringLiteral("!") << QStringLiteral("matroskamux")
           << QStringLiteral("!") << sink;
      break;
  }
  QProcess gst;
  // Error output is merged into standard output, so the single readAll() below returns both.
  gst.setProcessChannelMode(QProcess::MergedChannels);
  gst.start(QStringLiteral("gst-launch-1.0"), args);
  // The wait fails if the tool did not start or is still running after 60 seconds. A crash and a
  // non-zero exit code are checked separately, since a finished process may have ended either way.
  const bool ok = gst.waitForFinished(60000) && gst.exitStatus() == QProcess::NormalExit && gst.exitCode() == 0;
  // The text is written only on failure, so *error keeps its old content after a success; callers
  // may pass null.
  if (!ok && error) *error = QString::fromLocal8Bit(gst.readAll());
  return ok;
}

}  // namespace video_clips
