// The installed media back end and the volume scale shared by every back end.
#include "slideshow/mediabackend.h"

#include <QtCore/QFileInfo>
#include <unistd.h>

#include "imaging/openfile.h"
#include "slideshow/media/mediamodule.h"
#include "slideshow/mediamoduleloader.h"

namespace {

// Chooses the back end that plays sounds: one set through SetMediaBackend comes first, then the
// media module's, and last a substitute whose streams refuse to open and give the module's reason.
// A separate check tests a path before use, ending in a trial open. The pointer is borrowed:
// nothing here deletes it, so an installed back end must outlive its installation.
MediaBackend *g_installed = nullptr;

// Without the media module every medium fails to open, saying why.
class UnavailableBackend : public MediaBackend {
  class Stream : public MediaStream {
   public:
    explicit Stream(QString why) : m_why(std::move(why)) {}
    bool openFile(const QString &) override { return fail(MediaError::Failed, m_why); }
    bool openData(const QByteArray &, const QString &) override { return fail(MediaError::Failed, m_why); }
    bool openCdTrack(int) override { return fail(MediaError::Failed, m_why); }
    void play() override {}
    void pause() override {}
    void resume() override {}
    void stop() override {}
    void seek(std::int64_t) override {}
    void setEndPosition(std::int64_t) override {}
    // Kept within range even though nothing sounds, so volume() reads back the level set.
    void setVolume(int level) override { m_volume = ClampMediaVolume(level); }
    int volume() const override { return m_volume; }
    std::int64_t duration() const override { return 0; }
    std::int64_t position() const override { return 0; }

   private:
    QString m_why;
    int m_volume = kMediaVolumeFull;
  };

 public:
  explicit UnavailableBackend(QString why) : m_why(std::move(why)) {}
  std::unique_ptr<MediaStream> createStream() override { return std::make_unique<Stream>(m_why); }
  std::int64_t probeDuration(const QString &) override { return 0; }

 private:
  QString m_why;
};

}  // namespace

MediaBackend &GetMediaBackend() {
  if (g_installed) return *g_installed;
  QString why;
  if (MediaModule *module = TheMediaModule(&why)) return module->Backend();
  // Built once, on the first call that gets here, so it keeps that call's reason; being static, it
  // outlives the returned reference.
  static UnavailableBackend unavailable(QStringLiteral("Sounds and music cannot be played here: %1").arg(why));
  return unavailable;
}

// Passing null goes back to the module's back end; the returned pointer lets a caller restore the
// earlier one.
MediaBackend *SetMediaBackend(MediaBackend *backend) {
  MediaBackend *previous = g_installed;
  g_installed = backend;
  return previous;
}

// text must not be null, as the failure branches write through it.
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
  // Only opening shows whether the file can be read; the descriptor is closed at once.
  const int fd = OpenPictureFile(path, text);
  if (fd < 0) return MediaError::NotAFile;
  ::close(fd);
  return MediaError::None;
}
