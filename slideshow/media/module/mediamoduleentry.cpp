// The media module's one exported function and its object: Qt Multimedia's back end of play
// commands, the video player of the shows and the reading of videos for the album.
#include <QtMultimedia/QAudioDevice>
#include <QtMultimedia/QMediaDevices>
#include <QtMultimedia/QMediaFormat>

#include "slideshow/media/mediahost.h"
#include "slideshow/media/mediamodule.h"
#include "slideshow/media/qtmediabackend.h"
#include "slideshow/media/videoplayer.h"

namespace {

class QtMediaModule : public MediaModule {
 public:
  MediaBackend &Backend() override { return m_backend; }
  std::unique_ptr<FullScreenVideoPlayer> CreateVideoPlayer(QWidget *owner, bool fitOwner, int mode) override {
    return std::make_unique<CVideoPlayer>(owner, fitOwner, mode);
  }
  VideoInfo ProbeVideo(const QString &path, int timeoutMs) override { return ::ProbeVideo(path, timeoutMs); }
  QStringList DecodedFormats() override {
    QStringList names;
    QMediaFormat any;
    for (const QMediaFormat::FileFormat format : any.supportedFileFormats(QMediaFormat::Decode))
      names.append(QMediaFormat::fileFormatName(format));
    return names;
  }
  int AudioOutputCount() override { return int(QMediaDevices::audioOutputs().size()); }

 private:
  QtMediaBackend m_backend;
};

}  // namespace

extern "C" Q_DECL_EXPORT MediaModule *QuirvelCreateMediaModule(int interfaceVersion,
                                                               const MediaHost *host) {
  if (interfaceVersion != mediamodule::kInterfaceVersion || !host) return nullptr;
  SetMediaHost(*host);
  static QtMediaModule *module = new QtMediaModule;
  return module;
}
