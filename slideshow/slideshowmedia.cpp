// Puts the page view, the video player and the synchronisation dialog where the lower layers
// reach them.
#include "slideshow/slideshowmedia.h"

#include "core/pictureload.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/htmlview.h"
#include "slideshow/slideshowsyncdlg.h"
#include "slideshow/videoplayer.h"

void InstallSlideshowMedia() {
  FullScreenMediaFactories &media = TheFullScreenMediaFactories();
  media.createHtmlView = [](QWidget *owner) -> std::unique_ptr<FullScreenHtmlView> {
    return std::make_unique<CMyHTMLView>(qobject_cast<CFullScreenWnd *>(owner));
  };
  media.createVideoPlayer = [](QWidget *owner, bool directShowMode) -> std::unique_ptr<FullScreenVideoPlayer> {
    return std::make_unique<CVideoPlayer>(owner, false, directShowMode ? 1 : 0);
  };
  ThePictureLoadServices().loadVideoInfo = [](MyPicture &picture, const QString &path) {
    return LoadVideoInfo(&picture, path, 1);
  };
  InstallSlideshowSyncDialog();
}
