// How the user drives the full-screen window: its command table (context menu, key table,
// navigation bar and joystick map all end here), the keys, the mouse (click to advance, drag to
// move the picture), the wheel, the context menu, copying, the wallpaper, going back through the
// history and the cropping modes.
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "core/pictureclipboard.h"
#include "imaging/qimagebridge.h"
#include "platform/globalmem.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "resources/ids/show_ids.h"
#include "slideshow/fullscreenwnd.h"
#include "windows/commands/commandtexts.h"
#include "windows/quirvelview.h"

namespace {

bool Multiple() { return theApp.slideshow().nSlideshowMode & 0x20000; }

bool Plain(Qt::KeyboardModifiers m) { return !(m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)); }

bool ProtectedAlbum(const CQuirvelDoc *album) {
  return album && (album->llAlbumFlags & 0x20000) && (album->llAlbumFlags & 0x20000000);
}

}  // namespace

void CFullScreenWnd::MapCommands() {
  using namespace ids;
  auto order = [] { return theApp.slideshow().nSlideshowMode & 0xFF; };
  for (int id : {ID_NEXT_PICTURE, ID_SLIDESHOW, ID_NEXT_PICTURE2})
    m_commands.On(id, [this] { ShowNextPicture(false, nullptr); }, [order](CmdUI &ui) { ui.Enable(order() >= 2); });
  for (int id : {ID_PREVIOUS_PICTURE, ID_PREVIOUS_PICTURE2})
    m_commands.On(id, [this] { ShowNextPicture(true, nullptr); },
                  [order](CmdUI &ui) { ui.Enable(order() >= 2 && order() <= 3); });
  for (int id : {ID_QUIT_SLIDESHOW, ID_QUIT_SLIDESHOW2}) m_commands.On(id, [this] { OnQuitSlideshow(); });
  for (int id : {ID_AUTOMATIC_SLIDESHOW, ID_AUTOMATIC_SLIDESHOW2})
    m_commands.On(id, [this] { OnAutomaticSlideshow(); }, [order](CmdUI &ui) {
      ui.Enable(order() >= 2);
      ui.SetCheck(theApp.slideshow().nSlideshowMode & 0x10000);
    });
  for (int id : {ID_MULTIPLE_SLIDESHOW, ID_MULTIPLE_SLIDESHOW2})
    m_commands.On(id, [this] { ToggleMultiple(); }, [](CmdUI &ui) { ui.SetCheck(Multiple()); });
  m_commands.On(ID_PRELOAD_NEXT, [this] { PreloadNext(); });
  m_commands.On(ID_START_PANNING, [this] { StartPanning(); });
  m_commands.On(ID_PLAY_COMMAND, [this] {
    if (MyPicture *p = m_current.get()) StartPlayCommand(this, m_album, p, false);
  });
  m_commands.On(ID_PLAY_COMMAND_ALBUM, [this] { if (m_album) StartPlayCommand(this, m_album, nullptr, false); });
  auto layoutCommand = [this](int mode, bool reset) {
    return [this, mode, reset] {
      nSmartMode = 0;
      ApplyDisplayMode(mode, reset, false);
    };
  };
  auto singleOnly = [](bool check) { return [check](CmdUI &ui) { ui.Enable(!Multiple()); ui.SetCheck(check); }; };
  m_commands.On(ID_NORMAL_SIZE, layoutCommand(0, true), [this, singleOnly](CmdUI &ui) { singleOnly(DisplayMode() == 0)(ui); });
  m_commands.On(ID_MAXIMIZED, layoutCommand(1, true), [this, singleOnly](CmdUI &ui) { singleOnly(DisplayMode() == 1)(ui); });
  m_commands.On(ID_ZOOM, layoutCommand(2, false), [this, singleOnly](CmdUI &ui) { singleOnly(DisplayMode() == 2)(ui); });
  m_commands.On(ID_UNZOOM, layoutCommand(4, false), [singleOnly](CmdUI &ui) { singleOnly(false)(ui); });
  m_commands.On(ID_SMART_SIZING, [this] {
    nSmartMode = 5;
    SmartAdjust(false);
    ApplyDisplayMode(DisplayMode(), true, false);
  }, [this, singleOnly](CmdUI &ui) { singleOnly(nSmartMode == 5)(ui); });
  m_commands.On(ID_SHOW_COMMENT, [this] {
    bShowComment = !bShowComment;
    Redraw();
  }, [this, singleOnly](CmdUI &ui) { singleOnly(bShowComment)(ui); });
  m_commands.On(ID_STEREO_COMMENT, [this] {
    bStereoComment = !bStereoComment;
    if (bShowComment) Redraw();
  });
  m_commands.On(ID_FIT_WINDOW, [this] {
    if (m_current.get() && bWindowed && !sizeNatural.isEmpty()) resize(sizeNatural);
  });
  m_commands.On(ID_COPY_PICTURE, [this] { OnCopy(); });
  m_commands.On(ID_SET_WALLPAPER, [this] { OnSetWallpaper(); });
  m_commands.On(ID_GO_BACK, [this] { OnGoBack(); }, [this](CmdUI &ui) { ui.Enable(!backHistory.empty()); });
  const int cropCommands[] = {ID_CROP_NORMAL, ID_CROP_DEFINE, ID_CROP_ACTIVATE};
  for (int mode = 0; mode < 3; ++mode)
    m_commands.On(cropCommands[mode], [this, mode] { SetCropMode(mode); },
                  [this, mode](CmdUI &ui) { ui.SetCheck(nCropMode == mode); });
  m_commands.On(ID_CROP_CLEAR, [this] { ClearCrop(); });
}

bool CFullScreenWnd::OnFullScreenCommand(int id) {
  if (!m_commands.Handles(id)) return false;
  CmdUI ui(id);
  if (m_commands.Update(ui) && !ui.enabled) return false;
  return m_commands.Dispatch(id);
}

// --- keys ---

void CFullScreenWnd::ApplyModeKey(int mode, bool relative, bool keepSmart) {
  if (!keepSmart) nSmartMode = nSmartModeDefault = 0;
  if (relative) {
    // A zoom key always steps from the factor shown now, and the factor then stays.
    nDisplayMode = (nDisplayMode & 0xFFFF0000u) | 2u;
    ApplyDisplayMode(mode, false, false);
    nDisplayMode = (nDisplayMode & 0xFFFF0000u) | 12u;
  } else {
    ApplyDisplayMode(mode, true, false);
  }
  nDefaultMode = (nDefaultMode & ~std::uint64_t(0xFFFFFFFF)) | nDisplayMode;
  if (m_html) m_html->Refresh();
}

bool CFullScreenWnd::OnFullScreenKey(int key, Qt::KeyboardModifiers modifiers) {
  const bool plain = Plain(modifiers);
  const bool shift = modifiers & Qt::ShiftModifier, ctrl = modifiers & Qt::ControlModifier,
             alt = modifiers & Qt::AltModifier;
  const int navigation = theApp.settings().nUseNavigation;
  theApp.input().nLastKey = (alt ? 0x40000 : 0) | (ctrl ? 0x20000 : 0) | (shift ? 0x10000 : 0) | (key & 0xFFFF);
  switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Stop:
      if (bWaitClick) {
        bWaitClick = false;
        ptPicked = QPoint(-1, -1);
      } else {
        OnQuitSlideshow();
      }
      return true;
    case Qt::Key_Space:
      if (!plain || !(navigation & 0x1)) return false;
      ShowNextPicture(false, nullptr);
      return true;
    case Qt::Key_Backspace:
    case Qt::Key_B:
      if (!plain || !(navigation & 0x1)) return false;
      ShowNextPicture(true, nullptr);
      return true;
    case Qt::Key_S:
    case Qt::Key_Pause:
      if (!plain) return false;
      OnAutomaticSlideshow();
      return true;
    case Qt::Key_P:
      if (!plain) return false;
      ToggleMultiple();
      return true;
    case Qt::Key_F: if (plain) ApplyModeKey(1, false); return plain;
    case Qt::Key_I: if (plain) ApplyModeKey(0, false); return plain;
    case Qt::Key_H: if (plain) ApplyModeKey(8, false); return plain;
    case Qt::Key_V: if (plain) ApplyModeKey(9, false); return plain;
    case Qt::Key_Plus:
    case Qt::Key_Z:
      if (shift && key == Qt::Key_Z) {
        ApplyModeKey(4, true);
        return true;
      }
      if (!plain && key == Qt::Key_Z) return false;
      ApplyModeKey(2, true);
      return true;
    case Qt::Key_Minus:
      ApplyModeKey(4, true);
      return true;
    case Qt::Key_M:
      if (!plain) return false;
      nSmartMode = 5;
      SmartAdjust(true);
      ApplyModeKey(DisplayMode(), false, true);
      return true;
    case Qt::Key_C:
      if (ctrl) {
        OnCopy();
        return true;
      }
      if (!plain) return false;
      OnFullScreenCommand(ids::ID_SHOW_COMMENT);
      return true;
    case Qt::Key_K:
      if (!plain) return false;
      SetCropMode((nCropMode + 1) % 3);
      return true;
    case Qt::Key_Q:
      if (!plain) return false;
      if (m_video) {
        m_video->TogglePause();
      } else if (MyPicture *p = m_current.get()) {
        p->bAnimated = !p->bAnimated;
        if (!p->bAnimated) StopTimer(kAnimationTimer);
        else OnTimer(kAnimationTimer);
      }
      return true;
    case Qt::Key_A:
      if (!plain) return false;
      if (MyPicture *p = m_current.get()) {
        StopPlayCommand(m_album, p);
        StartPlayCommand(this, m_album, p, false);
      }
      return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (alt && key == Qt::Key_Left) {
        OnGoBack();
        return true;
      }
      if (ctrl) {
        if (m_video) {
          m_video->Seek(key == Qt::Key_Left ? -1000 : 1000);
        } else if (MyPicture *p = m_current.get()) {
          key == Qt::Key_Left ? p->previousFrame() : p->nextFrame();
          Redraw();
        }
        return true;
      }
      [[fallthrough]];
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      ScrollBy(key, ctrl, 1);
      return true;
    case Qt::Key_Menu:
      ShowContextMenu(QCursor::pos());
      return true;
    case Qt::Key_Asterisk:
      bPanDone = false;
      if (MyPicture *p = m_current.get(); p && plain) {
        p->freeBits(false, true);
        ForgetDisplayImage();
        ShowPicture(p, false, false, false);
      }
      return true;
    case Qt::Key_Refresh:
      if (MyPicture *p = m_current.get()) {
        p->freeBits(false, true);
        ForgetDisplayImage();
        ShowPicture(p, false, false, false);
      }
      return true;
    case Qt::Key_Back:
      OnGoBack();
      return true;
    default: return false;
  }
}

void CFullScreenWnd::keyPressEvent(QKeyEvent *event) {
  // Keys the program's key table binds to its commands come first; then the window's own.
  if (FullScreenInputHooks &hooks = TheFullScreenInputHooks(); hooks.keyCommand) {
    if (const int id = hooks.keyCommand(event->key(), event->modifiers()); id && OnFullScreenCommand(id)) return;
  }
  if (!OnFullScreenKey(event->key(), event->modifiers())) event->ignore();
}

// --- mouse ---

void CFullScreenWnd::mousePressEvent(QMouseEvent *event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    if (bWaitClick) {
      bWaitClick = false;
      ptPicked = QPoint(-1, -1);
    } else if (event->buttons() & Qt::LeftButton) {
      OnQuitSlideshow();
    }
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  ptPicked = pos;
  if (bWaitClick) {
    bWaitClick = false;
    return;
  }
  setFocus(Qt::MouseFocusReason);
  if (!Multiple() && pos.y() < h - nCaptionHeight) {
    bDragging = true;
    m_dragLast = pos;
    grabMouse();
  }
}

void CFullScreenWnd::mouseReleaseEvent(QMouseEvent *event) {
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    ShowContextMenu(event->globalPosition().toPoint());
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const bool click = ptPicked.x() >= 0 && std::abs(pos.x() - ptPicked.x()) <= 8 && std::abs(pos.y() - ptPicked.y()) <= 8;
  if (bDragging) {
    bDragging = false;
    releaseMouse();
  }
  ptPicked = QPoint(-1, -1);
  if (click && pos.y() < h - nCaptionHeight && (theApp.settings().nUseNavigation & 0x2)) ShowNextPicture(false, nullptr);
}

void CFullScreenWnd::mouseMoveEvent(QMouseEvent *event) {
  const QPoint pos = event->position().toPoint();
  if (pos == m_lastMouse) return;
  if (bDragging) {
    int dx = m_dragLast.x() - pos.x(), dy = m_dragLast.y() - pos.y();
    if (bEvenAlign) {
      if (dx & 1) dx += dx > 0 ? -1 : 1;
      if (dy & 1) dy += dy > 0 ? -1 : 1;
    }
    m_dragLast -= QPoint(dx, dy);
    setCursor(Qt::SizeAllCursor);
    ptStartOrg = QPoint(xOrg + dx, yOrg + dy);
    ScrollBy(-1, false, 1);
  } else {
    ShowCursorAgain();
  }
  m_lastMouse = pos;
}

void CFullScreenWnd::wheelEvent(QWheelEvent *event) {
  const int delta = event->angleDelta().y();
  if (event->modifiers() & Qt::ShiftModifier) return;
  if (event->modifiers() & Qt::ControlModifier) {
    nSmartMode = 0;
    auto grow = [](int &a, int &b) {
      const int m = a * 110 / 100;
      if (m != a) {
        a = m;
      } else {
        a = a * 110 / 10;
        b *= 10;
      }
    };
    if (delta < 0)
      grow(zoomMultiplier, zoomDivisor);
    else
      grow(zoomDivisor, zoomMultiplier);
    nSmartModeDefault = 0;
    ApplyDisplayMode(12, false, false);
    nDefaultMode = (nDefaultMode & ~std::uint64_t(0xFFFFFFFF)) | nDisplayMode;
    return;
  }
  ScrollBy(delta > 0 ? 1 : 2, false, 1);
}

// --- context menu ---

void CFullScreenWnd::contextMenuEvent(QContextMenuEvent *event) {
  // The right button's release opens the menu; the keyboard's menu key comes here.
  if (event->reason() == QContextMenuEvent::Keyboard) ShowContextMenu(event->globalPos());
}

void CFullScreenWnd::ShowContextMenu(const QPoint &globalPos) {
  using namespace ids;
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("FullScreenMenu"));
  auto add = [&](QMenu *into, int id) {
    QAction *action = into->addAction(CommandMenuText(id));
    CmdUI ui(id);
    m_commands.Update(ui);
    action->setEnabled(ui.enabled);
    if (ui.checked) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    action->setData(id);
  };
  for (int id : {ID_AUTOMATIC_SLIDESHOW2, ID_MULTIPLE_SLIDESHOW2, ID_NEXT_PICTURE, ID_PREVIOUS_PICTURE, ID_GO_BACK}) add(&menu, id);
  menu.addSeparator();
  for (int id : {ID_NORMAL_SIZE, ID_MAXIMIZED, ID_ZOOM, ID_UNZOOM, ID_SMART_SIZING, ID_SHOW_COMMENT}) add(&menu, id);
  if (bWindowed && (theApp.settings().nDebug & 2)) add(&menu, ID_FIT_WINDOW);
  menu.addSeparator();
  add(&menu, ID_COPY_PICTURE);
  add(&menu, ID_SET_WALLPAPER);
  QMenu *crop = menu.addMenu(theApp.LoadString(IDS_CROPPING_MODE));
  for (int id : {ID_CROP_NORMAL, ID_CROP_DEFINE, ID_CROP_ACTIVATE, ID_CROP_CLEAR}) add(crop, id);
  menu.addSeparator();
  add(&menu, ID_QUIT_SLIDESHOW);
  ShowCursorAgain();
  theApp.busy().bAlbumBusy = true;
  QAction *chosen = menu.exec(globalPos);
  theApp.busy().bAlbumBusy = false;
  if (chosen) OnFullScreenCommand(chosen->data().toInt());
}

// --- copy, wallpaper, go back, cropping ---

void CFullScreenWnd::OnCopy() {
  MyPicture *picture = m_current.get();
  if (ProtectedAlbum(m_album) || !picture) return;
  bool done;
  const QImage frame = m_video ? m_video->CurrentFrame() : QImage();
  if (!frame.isNull()) {
    // A video: the frame on the screen, as it is drawn there.
    const QRect shown = VideoFrameRect(frame.size()) & m_back.rect();
    HDIB dib = shown.isEmpty() ? nullptr : QImageToDIB(m_back.copy(shown).convertToFormat(QImage::Format_RGB888), 24);
    done = dib && PictureClipboard::SetClipboardDIB(dib);
    if (dib) GlobalFree(dib);
  } else if (nCropMode == 2 && picture->hasCropRect() && picture->hDIB) {
    const RECT &c = picture->rcCrop;
    done = picture->copyRectToClipboard(c.left, picture->h - c.bottom, c.right - 1, picture->h - c.top - 1);
  } else {
    done = picture->copyToClipboard(-2);
  }
  if (!done)
    MessageService::show(theApp.LoadString(ids::IDS_CANNOT_COPY_IMAGE), theApp.messages().strCaptionError,
                         mb::MB_OK | mb::MB_ICONWARNING, this);
}

void CFullScreenWnd::OnSetWallpaper() {
  if (MyPicture *picture = m_current.get()) picture->setAsWallpaper(nCropMode == 2, this);
}

void CFullScreenWnd::OnGoBack() {
  while (!backHistory.empty()) {
    const PictureHandle entry = backHistory.front();
    backHistory.pop_front();
    // A picture that left the album since is passed over.
    if (MyPicture *picture = entry.get()) {
      if (m_view) m_view->SetCurrentPicture(picture);
      ShowPicture(picture, false, false, false);
      return;
    }
  }
}

void CFullScreenWnd::SetCropTracker(const RECT &rect) {
  m_cropData = QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
}

void CFullScreenWnd::SetCropMode(int mode) {
  nCropMode = mode;
  if (nSmartMode) SmartAdjust(false);
  for (DisplayEntry &e : m_images) e.scaled = QImage();
  ApplyDisplayMode(DisplayMode(), true, false);
}

void CFullScreenWnd::ClearCrop() {
  MyPicture *picture = m_current.get();
  if (!picture) return;
  picture->setCropRect(0, 0, 0, 0);
  m_cropData = QRect();
  for (DisplayEntry &e : m_images) e.scaled = QImage();
  ApplyDisplayMode(DisplayMode(), true, false);
  if (m_album) m_album->SetModifiedFlag(true);
}
