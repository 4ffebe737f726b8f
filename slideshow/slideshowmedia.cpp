// Puts the page view, the video player and the synchronisation dialog where the lower layers
// reach them.
#include "slideshow/slideshowmedia.h"

#include "core/app.h"
#include "core/picture.h"
#include "core/pictureload.h"
#include "core/stockbitmaps.h"
#include "imaging/qimagebridge.h"
#include "resources/ids.h"
#include "resources/ids/media_ids.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/htmlview.h"
#include "slideshow/media/mediamodule.h"
#include "slideshow/mediamoduleloader.h"
#include "slideshow/slideshowsyncdlg.h"

namespace {

// Without the media module a video does not open, and the log says why.
class UnavailableVideoPlayer : public FullScreenVideoPlayer {
 public:
  explicit UnavailableVideoPlayer(int mode) : m_mode(mode) {}
  bool Open(const QString &path) override {
    QString why;
    TheMediaModule(&why);
    theApp.WriteLog(theApp.LoadString(ids::IDS_VIDEO_OPEN_FAILED).arg(path, why), mediamodule::LogTag(m_mode));
    return false;
  }
  void SetRect(const QRect &) override {}
  void Play() override {}
  void Stop() override {}
  void TogglePause() override {}
  bool IsPlaying() const override { return false; }
  void Seek(qint64) override {}

 private:
  int m_mode;
};

}  // namespace

HDIB LoadVideoInfo(MyPicture *picture, const QString &file, int mode) {
  // Set before the probe, so the bit stays even when the video fails and the stock symbol is
  // returned.
  if (picture) picture->lStatus |= PictureStatus::VideoStock;
  VideoInfo info;
  // Without a module, the error comes from the lookup; with one, the probe's result replaces the
  // whole structure, error included.
  if (MediaModule *module = TheMediaModule(&info.error)) info = module->ProbeVideo(file, mediamodule::kOpenTimeoutMs);
  // A file that plays but gives no first frame also counts as failed, because there is no image to
  // return.
  if (!info.plays || info.firstFrame.isNull()) {
    theApp.WriteLog(theApp.LoadString(ids::IDS_VIDEO_OPEN_FAILED).arg(file, info.error), mediamodule::LogTag(mode));
    return StockBitmap(StockBitmapId::Video);
  }
  if (picture) {
    picture->w = info.width;
    picture->h = info.height;
    // Integer division drops the fraction: 59999 ms is stored as 59, and anything under a second
    // as 0.
    picture->bpp = int(info.durationMs / 1000);
  }
  // If this conversion gives no block, the stock symbol is returned although the size and length
  // are already stored.
  HDIB frame = QImageToDIB(info.firstFrame.convertToFormat(QImage::Format_RGB888), 24);
  return frame ? frame : StockBitmap(StockBitmapId::Video);
}

void InstallSlideshowMedia() {
  FullScreenMediaFactories &media = TheFullScreenMediaFactories();
  media.createHtmlView = [](QWidget *owner) -> std::unique_ptr<FullScreenHtmlView> {
    return std::make_unique<CMyHTMLView>(qobject_cast<CFullScreenWnd *>(owner));
  };
  media.createVideoPlayer = [](QWidget *owner, bool directShowMode) -> std::unique_ptr<FullScreenVideoPlayer> {
    const int mode = directShowMode ? 1 : 0;
    // The module is looked up at each call, not at installation; without it the caller still gets
    // an object, whose Open logs the reason and returns false.
    if (MediaModule *module = TheMediaModule()) return module->CreateVideoPlayer(owner, false, mode);
    return std::make_unique<UnavailableVideoPlayer>(mode);
  };
  ThePictureLoadServices().loadVideoInfo = [](MyPicture &picture, const QString &path) {
    return LoadVideoInfo(&picture, path, 1);
  };
  InstallSlideshowSyncDialog();
}
