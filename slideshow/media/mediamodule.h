// The media code (sounds and music through Qt Multimedia, the video player of the shows, the
// reading of a video's size, length and first frame) is a module of its own, libquirvel_media.so,
// loaded when the first sound, music or video is played or read: linked into the program, Qt
// Multimedia and the sound libraries below it would load at every start. The program and the
// module meet through these classes, the module's one exported function, and the table of what the
// module asks of the program (mediahost.h).
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <memory>

#include "slideshow/fullscreenvideo.h"

class MediaBackend;
class QWidget;
struct MediaHost;

namespace mediamodule {

// Raised whenever the classes below or the host table change, so that a module of another build is
// refused.
constexpr int kInterfaceVersion = 1;
// The module's file, beside the program (or in the installed library folder), and its function.
constexpr char kModuleFileName[] = "libquirvel_media.so";
constexpr char kEntryPoint[] = "QuirvelCreateMediaModule";
// How long a video may take to show whether it plays: a file still loading then counts as one that
// does not play.
constexpr int kOpenTimeoutMs = 5000;
// The log's module tags of the two ways videos are played.
inline QString LogTag(int mode) { return mode == 1 ? QStringLiteral("VMI") : QStringLiteral("VM"); }

}  // namespace mediamodule

// What ProbeVideo learnt of a file.
struct VideoInfo {
  bool plays = false;
  int width = 0, height = 0;
  qint64 durationMs = 0;
  QImage firstFrame;
  QString error;
};

class MediaModule {
 public:
  virtual ~MediaModule() = default;
  // The back end of play commands (QMediaPlayer).
  virtual MediaBackend &Backend() = 0;
  // The player of a video picture of a show. mode 1 and 0 stand for the two ways the album may ask
  // videos to be played; fitOwner: the owner is resized to the video when it is placed.
  virtual std::unique_ptr<FullScreenVideoPlayer> CreateVideoPlayer(QWidget *owner, bool fitOwner, int mode) = 0;
  // Opens a video away from the caller's thread and waits (at most timeoutMs) for its size, its
  // length and its first frame, playing nothing aloud.
  virtual VideoInfo ProbeVideo(const QString &path, int timeoutMs) = 0;
  // For the system report: the file formats the machine decodes, and its sound outputs.
  virtual QStringList DecodedFormats() = 0;
  virtual int AudioOutputCount() = 0;
};

// The module's exported function: the module's one object (made once, never deleted), or null when
// the interface version differs.
extern "C" {
using MediaModuleEntry = MediaModule *(*)(int interfaceVersion, const MediaHost *host);
}
