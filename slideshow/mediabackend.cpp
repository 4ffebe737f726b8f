// The installed media back end and the volume scale shared by every back end.
#include "slideshow/mediabackend.h"

#include <QtCore/QFileInfo>
#include <QtMultimedia/QAudio>
#include <algorithm>
#include <unistd.h>

#include "imaging/openfile.h"
#include "slideshow/qtmediabackend.h"

namespace {
MediaBackend *g_installed = nullptr;
}

MediaBackend &GetMediaBackend() {
  if (g_installed) return *g_installed;
  static QtMediaBackend program;
  return program;
}

MediaBackend *SetMediaBackend(MediaBackend *backend) {
  MediaBackend *previous = g_installed;
  g_installed = backend;
  return previous;
}

double MediaVolumeToLinear(int level) {
  if (level <= kMediaVolumeSilent) return 0.0;
  return QAudio::convertVolume(ClampMediaVolume(level) / 100.0, QAudio::DecibelVolumeScale, QAudio::LinearVolumeScale);
}

int ClampMediaVolume(std::int64_t level) {
  return int(std::clamp<std::int64_t>(level, kMediaVolumeSilent, kMediaVolumeFull));
}

MediaError CheckMediaFile(const QString &path, QString *text) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists()) {
    *text = QStringLiteral("The file '%1' does not exist.").arg(path);
    return MediaError::NotFound;
  }
  if (!info.isFile()) {
    *text = QStringLiteral("'%1' is not a regular file.").arg(path);
    return MediaError::NotAFile;
  }
  const int fd = OpenPictureFile(path, text);
  if (fd < 0) return MediaError::NotAFile;
  ::close(fd);
  return MediaError::None;
}
