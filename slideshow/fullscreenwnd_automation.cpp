// The full-screen window's side of its automation object: the show's mode word, the sounds, the
// redraw and reload of the shown picture, jumping to a picture and waiting for a click.
#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtGui/QCursor>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include "core/albumdoc.h"
#include "core/app.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/navbar.h"
#include "slideshow/playcommand.h"
#include "slideshow/x11keygrab.h"
#include "windows/quirvelview.h"

namespace {
constexpr std::uint32_t kAutomatic = 0x10000;
constexpr std::uint32_t kMultiple = 0x20000;
// Kinds whose shown form is not a bitmap.
constexpr int kKindHtml = 20;
constexpr int kKindVideo = 31;

// Remembers where the left button went down while the window waits for a click.
class ClickCatcher : public QObject {
 public:
  explicit ClickCatcher(CFullScreenWnd *window) : m_window(window) {}
  QPoint picked{-1, -1};
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == m_window && event->type() == QEvent::MouseButtonPress && m_window->bWaitClick) {
      auto *mouse = static_cast<QMouseEvent *>(event);
      if (mouse->button() == Qt::LeftButton) picked = mouse->position().toPoint();
    }
    return false;
  }

 private:
  CFullScreenWnd *m_window;
};
}  // namespace

std::uint32_t CFullScreenWnd::ModifySlideShowMode(std::uint32_t value, bool set) {
  std::uint32_t &mode = reinterpret_cast<std::uint32_t &>(theApp.slideshow().nSlideshowMode);
  if (set) {
    if (value == 0) {
      // A step switches automatic advance off while it runs: report it as it was.
      return bWasAutomatic ? (mode | kAutomatic) : mode;
    }
    if (value >= 1 && value <= 4) {
      mode = (mode & ~0xFFFFu) | value;
    } else if (value == kAutomatic) {
      if (!(mode & kAutomatic)) {
        MyPicture *picture = m_current.get();
        nSyncTime = picture ? picture->nSyncTime : 0;
        syncBase = Now() - nSyncTime;
        ToggleAutomatic();
      }
      if (m_navBar) m_navBar->SetAutomaticChecked(true);
    } else if (value == kMultiple) {
      if (!(mode & kMultiple)) ToggleMultiple();
    }
    return mode;
  }
  if (value == 0) {
    OnQuitSlideshow();
    return mode;
  }
  if (value == kAutomatic) {
    bWasAutomatic = false;
    if (m_navBar) m_navBar->SetAutomaticChecked(false);
    if (mode & kAutomatic) ToggleAutomatic();
  } else if (value == kMultiple) {
    if (mode & kMultiple) ToggleMultiple();
  }
  return mode;
}

void CFullScreenWnd::StopAllSounds(bool all) {
  CQuirvelDoc *album = m_album;
  if (!album) return;
  MyPicture *shown = m_current.get();
  for (MyPicture *p = album->pFirstPicture; p; p = p->pNext)
    if (p->pPlayCommand && (all || p != shown)) StopPlayCommand(album, p);
  StopPlayCommand(album, nullptr);
}

void CFullScreenWnd::RedrawNow() {
  ForgetDisplayImage();
  Redraw();
  repaint();
}

bool CFullScreenWnd::ReloadShownPicture(bool unloadAll) {
  StopPanning();
  if (unloadAll && m_view) m_view->UnloadPictures();
  MyPicture *picture = m_current.get();
  if (!picture) return true;
  if (picture->Kind() == kKindVideo && m_video) {
    m_video->Stop();
    m_video->Play();
    return true;
  }
  if (picture->Kind() == kKindHtml && m_html) {
    m_html->Refresh();
    return true;
  }
  picture->freeBits(false, true);
  ForgetDisplayImage();
  m_readErrors.remove(picture->Id());
  // A picture file is read again on a worker; it is drawn once it is there.
  const bool read = NeedsRead(picture);
  if (!read) LoadBitsForScreen(picture);
  if (nSmartMode == 5) SmartAdjust(false);
  ApplyDisplayMode(DisplayMode(), true, true);
  if (read) RequestBits(picture, true);
  RedrawNow();
  return true;
}

void CFullScreenWnd::SetShownPicture(MyPicture *picture) { m_current = PictureHandle(picture); }

bool CFullScreenWnd::GotoPicture(int index) {
  MyPicture *picture = m_view ? m_view->GetPictureAt(index) : nullptr;
  if (!picture) return false;
  if (bSynchronized) {
    nSyncTime = picture->nSyncTime;
    syncBase = Now() - nSyncTime;
  }
  // The picture goes by handle: it may leave the album before the window gets to it.
  const PictureHandle handle(picture);
  QMetaObject::invokeMethod(
      this,
      [this, handle] {
        if (MyPicture *p = handle.get()) ShowNextPicture(false, p);
      },
      Qt::QueuedConnection);
  setFocus();
  return true;
}

QString CFullScreenWnd::MousePosition(int mode) {
  auto text = [](const QPoint &p) { return QStringLiteral("%1,%2,0").arg(p.x()).arg(p.y()); };
  if (mode == 0) return text(mapFromGlobal(QCursor::pos()));
  if (mode != 1) return QString();
  bWaitClick = true;
  ptPicked = QPoint(-1, -1);
  setCursor(Qt::CrossCursor);
  const QPointer<CFullScreenWnd> self(this);
  // The click (or Esc, or the right button) ends the wait in the window's own input handling; the
  // filter keeps the point before the button's release clears it.
  ClickCatcher catcher(this);
  installEventFilter(&catcher);
  while (self && bWaitClick && isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  if (!self) return QString();
  removeEventFilter(&catcher);
  bWaitClick = false;
  unsetCursor();
  if (catcher.picked.x() < 0) return QString();
  return text(catcher.picked);
}

bool CFullScreenWnd::WaitsForPlayCommand() const {
  MyPicture *picture = m_current.get();
  const CPlayCommand *player = picture ? GetPlayCommand(m_album, picture) : nullptr;
  return player && ((player->HasOption(QLatin1Char('W')) && player->IsPlaying()) || player->IsBusy());
}

int CFullScreenWnd::AutomationState() const {
  int state = 2;
  if (m_video && m_video->IsPlaying()) state |= 4;
  if (bPanRun || WaitsForPlayCommand()) state |= 8;
  return state;
}

void CFullScreenWnd::SetCommentShown(bool shown) {
  bShowComment = shown;
  Redraw();
}

bool CFullScreenWnd::TakeExternalOwner(std::uint32_t window) {
  // The owner keeps the window above it and takes it along, as a dialog's parent does; only X11
  // lets a program name another program's window as the owner.
  QString refused;
  if (!OnX11())
    refused = QStringLiteral("the window system (\"%1\") lets no program own its window by another program's window")
                  .arg(QGuiApplication::platformName());
  else if (!X11WindowExists(window))
    refused = QStringLiteral("no window has that id");
  if (!refused.isEmpty()) {
    theApp.WriteLog(QStringLiteral("The full-screen window stays without the owner window %1: %2.").arg(window).arg(refused),
                    QStringLiteral("FSW"));
    return false;
  }
  // The window's native window takes the owner once it is shown: Qt writes an owner only for
  // dialogs and tool windows, and takes it away from others as it shows them.
  if (X11SetOwner(std::uint32_t(winId()), window)) return true;
  theApp.WriteLog(QStringLiteral("The full-screen window stays without the owner window %1: the X server refused it.").arg(window),
                  QStringLiteral("FSW"));
  return false;
}

