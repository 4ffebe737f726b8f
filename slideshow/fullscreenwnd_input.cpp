// How the user drives the full-screen window: its command table (context menu, key table,
// navigation bar and joystick map all end here), the keys, the mouse (click to advance, drag to
// move the picture), the wheel, the context menu, copying, the wallpaper, going back through the
// history and the cropping modes.
#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QMenu>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/helpers.h"
#include "core/picture.h"
#include "core/pictureclipboard.h"
#include "imaging/qimagebridge.h"
#include "platform/globalmem.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "resources/ids/show_ids.h"
#include "slideshow/fullscreenjoystick.h"
#include "slideshow/fullscreenmenu.h"
#include "slideshow/fullscreenwnd.h"
#include "slideshow/navbar.h"
#include "slideshow/trackrect.h"
#include "windows/commands/commandrouter.h"
#include "windows/fullcommentpopup.h"
#include "windows/commands/commandtexts.h"
#include "windows/quirvelview.h"
#include "slideshow/x11keygrab.h"
#include "windows/virtualkeys.h"

namespace {

// The show's mode word is packed: the low byte holds the show order, 0x10000 marks the automatic
// show and 0x20000 this one. An album's llAlbumFlags also has a 0x20000 bit, but that is a
// different word with its own meaning.
bool Multiple() { return theApp.slideshow().nSlideshowMode & 0x20000; }

// Both bits must be set; an album with just one of them counts as unprotected. A null album gives
// false, so callers pass m_album without testing it first.
bool ProtectedAlbum(const CQuirvelDoc *album) {
  return album && (album->llAlbumFlags & 0x20000) && (album->llAlbumFlags & 0x20000000);
}

}  // namespace

void CFullScreenWnd::GuardPrintScreen() {
  // A protected album's pictures are not to be captured by the screenshot keys while it is shown.
  if (!ProtectedAlbum(m_album)) return;
  // The guard lives in m_printScreen for as long as the window keeps it. A non-empty Reason() goes
  // to the log, and HoldsPrintScreen() reports whether the guard is active.
  m_printScreen = std::make_unique<PrintScreenGuard>();
  if (!m_printScreen->Reason().isEmpty()) theApp.WriteLog(m_printScreen->Reason(), QStringLiteral("FSW"));
}

bool CFullScreenWnd::HoldsPrintScreen() const { return m_printScreen && m_printScreen->Active(); }

// An entry pairs an action with an optional updater that sets the enabled and checked state of a
// menu item. The updaters do not stop a command: OnFullScreenCommand dispatches the action even
// where the updater would grey it.
void CFullScreenWnd::MapCommands() {
  using namespace ids;
  // Reads the low byte afresh on each call, so the updaters follow a change of order after the
  // table is built. It captures nothing, which is why copies of it can outlive this method.
  auto order = [] { return theApp.slideshow().nSlideshowMode & 0xFF; };
  for (int id : {ID_NEXT_PICTURE, ID_SLIDESHOW, ID_NEXT_PICTURE2})
    m_commands.On(id, [this] { ShowNextPicture(false, nullptr); }, [order](CmdUI &ui) { ui.Enable(order() >= 2); });
  // Stepping back is offered for orders 2 and 3 alone. With order 4, for example, the next command
  // is enabled while the previous one is greyed.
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
  // Builds the action of a display mode. The mode and the reset flag are captured by value because
  // the action runs long after this method has returned. On the key path the reset argument is not
  // used: ApplyModeKey passes its own.
  auto layoutCommand = [this](int mode, bool reset) {
    return [this, mode, reset] {
      // From the key table a display mode also becomes the default of the pictures that follow.
      if (m_keyDriven) {
        ApplyModeKey(mode, false);
        return;
      }
      // Choosing a size by hand ends smart sizing for the current picture; nSmartModeDefault and
      // nDefaultMode keep their values, so later pictures are not affected.
      nSmartMode = 0;
      ApplyDisplayMode(mode, reset, false);
    };
  };
  // The updaters call singleOnly inside their own lambda so that the check is worked out on each
  // update. Passing singleOnly(DisplayMode() == 0) straight to On() would freeze the check at the
  // value it had when the table was built.
  auto singleOnly = [](bool check) { return [check](CmdUI &ui) { ui.Enable(!Multiple()); ui.SetCheck(check); }; };
  m_commands.On(ID_NORMAL_SIZE, layoutCommand(0, true), [this, singleOnly](CmdUI &ui) { singleOnly(DisplayMode() == 0)(ui); });
  m_commands.On(ID_MAXIMIZED, layoutCommand(1, true), [this, singleOnly](CmdUI &ui) { singleOnly(DisplayMode() == 1)(ui); });
  m_commands.On(ID_ZOOM, layoutCommand(2, false), [this, singleOnly](CmdUI &ui) { singleOnly(DisplayMode() == 2)(ui); });
  m_commands.On(ID_UNZOOM, layoutCommand(4, false), [singleOnly](CmdUI &ui) { singleOnly(false)(ui); });
  m_commands.On(ID_SMART_SIZING, [this] {
    // The order matters: the rule is set first, SmartAdjust then works with it, and DisplayMode()
    // is read last so that the mode in force after the adjustment is the one laid out.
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
  // The position in this array is the value stored in nCropMode: 0 shows the picture uncropped, 1
  // edits the rectangle with the tracker, 2 uses the rectangle. Reordering the entries would
  // change what the commands do.
  const int cropCommands[] = {ID_CROP_NORMAL, ID_CROP_DEFINE, ID_CROP_ACTIVATE};
  for (int mode = 0; mode < 3; ++mode)
    m_commands.On(cropCommands[mode], [this, mode] { SetCropMode(mode); },
                  [this, mode](CmdUI &ui) { ui.SetCheck(nCropMode == mode); });
  m_commands.On(ID_CROP_CLEAR, [this] { ClearCrop(); });
  MapInputCommands();
}

// --- commands of the input ---

void CFullScreenWnd::MapInputCommands() {
  using namespace ids;
  // The point (-1, -1) stands for "nothing picked". Cancelling stores it, while the completed wait
  // below stores the point the input recorded.
  m_commands.On(ID_FS_CANCEL_CLICK_WAIT, [this] {
    bWaitClick = false;
    ptPicked = QPoint(-1, -1);
  });
  m_commands.On(ID_FS_CLICK_WAIT_DONE, [this] {
    bWaitClick = false;
    ptPicked = m_input->PickedPoint();
  });
  m_commands.On(ID_FS_FIT_HEIGHT, [this] { ApplyModeKey(8, false); });
  m_commands.On(ID_FS_FIT_WIDTH, [this] { ApplyModeKey(9, false); });
  m_commands.On(ID_FS_ZOOM_IN_STEP, [this] { ApplyModeKey(2, true); });
  m_commands.On(ID_FS_ZOOM_OUT_STEP, [this] { ApplyModeKey(4, true); });
  // Smart sizing for this picture and the following ones. The last argument keeps the smart mode;
  // without it ApplyModeKey would clear the 5 that was just set.
  m_commands.On(ID_FS_SMART_DEFAULT, [this] {
    nSmartMode = 5;
    SmartAdjust(true);
    ApplyModeKey(DisplayMode(), false, true);
  });
  m_commands.On(ID_FS_TOGGLE_COLOR_MATCHING, [this] {
    // Switches between 2 and 0; a value other than 2, such as 1, goes to 2. The display image is
    // dropped before the redraw so that the picture is not painted from one made under the old
    // setting.
    nICMMode = nICMMode == 2 ? 0 : 2;
    ForgetDisplayImage();
    Redraw();
  });
  m_commands.On(ID_FS_INFO_POPUP_TOGGLE, [this] {
    if (pInfoPopup)
      pInfoPopup->close();
    else
      OpenInfoPopup(1);
  });
  m_commands.On(ID_FS_INFO_POPUP, [this] { OpenInfoPopup(1); });
  m_commands.On(ID_FS_INFO_POPUP_STRIP, [this] { OpenInfoPopup(0); });
  // Runs 0, 1, 2 and back to 0: (2 + 1) % 3 is 0.
  m_commands.On(ID_FS_CROP_CYCLE, [this] { SetCropMode((nCropMode + 1) % 3); });
  m_commands.On(ID_FS_TOGGLE_ANIMATION, [this] { ToggleAnimation(); });
  m_commands.On(ID_FS_RESTART_PLAY, [this] {
    if (MyPicture *p = m_current.get()) {
      StopPlayCommand(m_album, p);
      StartPlayCommand(this, m_album, p, false);
    }
  });
  m_commands.On(ID_FS_FRAME_BACK, [this] { StepFrame(false); });
  m_commands.On(ID_FS_FRAME_FORWARD, [this] { StepFrame(true); });
  m_commands.On(ID_FS_RELOAD_PAN, [this] {
    // The flag must be cleared before the reload, so that showing the picture again finds the pan
    // not yet done. The plain reload below leaves the flag as it is.
    bPanDone = false;
    ReloadPicture();
  });
  m_commands.On(ID_FS_RELOAD, [this] { ReloadPicture(); });
  m_commands.On(ID_FS_PAN_AGAIN, [this] { bPanDone = false; });
  // The joystick's zoom buttons leave the sizing rule and the default mode alone.
  auto joyMode = [this](int mode) {
    return [this, mode] {
      nSmartMode = 0;
      ApplyDisplayMode(mode, false, false);
    };
  };
  m_commands.On(ID_FS_JOY_ZOOM_IN, joyMode(2));
  m_commands.On(ID_FS_JOY_ZOOM_OUT, joyMode(4));
  m_commands.On(ID_FS_JOY_NORMAL, joyMode(0));
  // Goes through the table, so the joystick gets exactly the action behind the menu's smart sizing
  // item.
  m_commands.On(ID_FS_JOY_SMART, [this] { m_commands.Dispatch(ID_SMART_SIZING); });
  m_commands.On(ID_FS_OPEN_URL, [this] { OpenPictureUrl(); });
  m_commands.On(ID_FS_STEREO_CURSOR, [this] { SetStereoCursor(1); });
  m_commands.On(ID_FS_STEREO_CURSOR_ANAGLYPH, [this] { SetStereoCursor(3); });
  m_commands.On(ID_FS_STEREO_CURSOR_OFF, [this] { SetStereoCursor(0); });
}

// Returns whether a command was run. Commands in the window's own table are dispatched here;
// others are handed to the album view, and without a view the answer is false.
bool CFullScreenWnd::OnFullScreenCommand(int id) {
  if (!m_commands.Handles(id)) {
    // The album view's commands (picture information, the program's keys) run from the view.
    if (!m_view) return false;
    // The command may close or destroy this window while it runs. The guarded pointer is tested
    // before any member is touched, and focus is taken back only if the window is still there, not
    // closing and visible.
    QPointer<CFullScreenWnd> self(this);
    const bool ran = CommandRouter::Instance().ExecuteFrom(m_view, id);
    if (self && !m_bClosing && isVisible()) {
      activateWindow();
      setFocus();
    }
    return ran;
  }
  // Keys, the joystick and the bar run a command whatever the menu would grey: the step itself
  // knows what the show allows (B in a random show goes to the last selected picture).
  return m_commands.Dispatch(id);
}

// Applies a mode and makes it the default for later pictures. In a relative call the mode gives
// just the direction: 2 zooms in, any other value zooms out. Unless keepSmart is set, both the
// current and the default smart mode are cleared.
void CFullScreenWnd::ApplyModeKey(int mode, bool relative, bool keepSmart) {
  if (!keepSmart) nSmartMode = nSmartModeDefault = 0;
  if (relative) {
    // A zoom key always steps from the factor shown now, and the factor then stays (mode 12).
    StepZoomKey(mode == 2);
  } else {
    m_zoomStopMultiplier = m_zoomStopDivisor = 0;
    ApplyDisplayMode(mode, true, false);
  }
  // Replaces the low 32 bits and keeps the high 32, which hold other data. With a default of
  // 0x500000001 and display mode 12 the result is 0x50000000C. nDisplayMode is read after the mode
  // was applied, so a zoom step stores the mode it ended in.
  nDefaultMode = (nDefaultMode & ~std::uint64_t(0xFFFFFFFF)) | nDisplayMode;
  if (m_html) m_html->Refresh();
}

void CFullScreenWnd::ReloadPicture() {
  if (MyPicture *p = m_current.get()) {
    // The picture's bits and the display image made from them both have to go before ShowPicture;
    // otherwise the picture could be shown again from what is still in memory.
    p->freeBits(false, true);
    ForgetDisplayImage();
    ShowPicture(p, false, false, false);
  }
}

void CFullScreenWnd::StepFrame(bool forward) {
  // A playing video takes precedence over the picture's own frames: it is moved by a fixed amount
  // of 1000 either way, and no redraw is asked for here.
  if (m_video) {
    m_video->Seek(forward ? 1000 : -1000);
  } else if (MyPicture *p = m_current.get()) {
    forward ? p->nextFrame() : p->previousFrame();
    Redraw();
  }
}

void CFullScreenWnd::ToggleAnimation() {
  if (m_video) {
    m_video->TogglePause();
  } else if (MyPicture *p = m_current.get()) {
    // Switching on runs the timer's handler at once instead of starting the timer and waiting for
    // its first tick; switching off stops the timer.
    p->bAnimated = !p->bAnimated;
    if (!p->bAnimated)
      StopTimer(kAnimationTimer);
    else
      OnTimer(kAnimationTimer);
  }
}

void CFullScreenWnd::OpenPictureUrl() {
  MyPicture *picture = m_current.get();
  if (!picture || picture->sURL.isEmpty()) {
    QApplication::beep();
    return;
  }
  QString target = picture->sURL;
  // A drive path in an album that moves with its pictures resolves like the pictures do.
  if (m_album && (m_album->llAlbumFlags & 0x100000) && target.size() > 1 && target.at(1) == QLatin1Char(':'))
    target = m_album->ResolveFilePath(target);
  // A link with a scheme ("https:", "mailto:") is taken as it is, anything else as a file; a drive
  // letter is no scheme.
  QUrl url(target, QUrl::TolerantMode);
  // The length test separates schemes from drive letters: "C:/pics/a.jpg" has the one-letter
  // scheme "c" and becomes a file, "notes.txt" has no scheme and becomes a file too, while "https"
  // passes.
  if (!url.isValid() || url.scheme().size() < 2) url = QUrl::fromLocalFile(target);
  if (!url.isValid()) {
    QApplication::beep();
    return;
  }
  // The link is the album's, and the desktop opens a file of any kind with its program: only web
  // pages and mail go without a question.
  const QString scheme = url.scheme().toLower();
  // The scheme is compared in lower case. Anything else, including the file URLs made above, needs
  // a Yes, and No is the default button, so pressing Enter does not open the link.
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")) {
    const QString question = theApp.LoadString(ids::IDS_OPEN_PICTURE_LINK).arg(url.toDisplayString());
    if (MessageService::show(question, theApp.messages().strCaptionCaution,
                             mb::MB_YESNO | mb::MB_ICONWARNING | mb::MB_DEFBUTTON2, this) != mb::IDYES)
      return;
  }
  if (!OpenUrl(url)) QApplication::beep();
}

void CFullScreenWnd::OpenInfoPopup(int state) {
  MyPicture *picture = m_current.get();
  if (!picture) return;
  // The old popup is closed before the text is tested, so asking for a picture without a full
  // comment still removes the popup of an earlier one.
  if (pInfoPopup) pInfoPopup->close();
  // A picture without a full comment has nothing to show: no empty box opens.
  if (CFullCommentPopup::TextFor(picture).isEmpty()) return;
  auto *popup = new CFullCommentPopup(this, picture, state);
  pInfoPopup = popup;
  popup->show();
  popup->activateWindow();
  popup->setFocus();
}

void CFullScreenWnd::SetStereoCursor(int mode) {
  // Modes other than 1 and 3 count as off. The starting distance between the two arrows depends on
  // the mode: half the window's width for 1 (960 in a window 1920 wide), 8 pixels for 3, and 0
  // when off.
  nStereoCursor = mode == 1 || mode == 3 ? mode : 0;
  nStereoOffset = nStereoCursor == 1 ? w / 2 : nStereoCursor == 3 ? 8 : 0;
  // In mode 3 both arrows are painted by PaintStereoCursor, so the system cursor must be blank. In
  // mode 1 the system cursor serves as the first arrow. A cursor that is already hidden stays
  // hidden.
  if (nStereoCursor == 3)
    setCursor(Qt::BlankCursor);
  else if (!m_bCursorHidden)
    unsetCursor();
  update();
}

// --- the input target: what the keys, the mouse, the wheel and the joystick ask for ---

FullScreenInputState CFullScreenWnd::InputState() const {
  // Gathers a snapshot for the input rules, which work from these values. It has to be taken anew
  // after a scroll, zoom or resize; RenderTracker therefore asks for one on each paint.
  FullScreenInputState state;
  state.useNavigation = theApp.settings().nUseNavigation;
  state.debug = theApp.settings().nDebug;
  state.waitingForClick = bWaitClick;
  MyPicture *picture = m_current.get();
  state.pictureShown = picture != nullptr;
  state.historyEmpty = backHistory.empty();
  state.albumProtected = ProtectedAlbum(m_album);
  state.multipleShow = Multiple();
  state.cropMode = nCropMode;
  // The range test depends on the order of PictureKind: the kinds from Bmp to Targa have to stay
  // together in the enumeration. Pictures with the VideoStock status are left out even if their
  // kind fits.
  state.rasterPicture = picture && picture->Kind() >= PictureKind::Bmp && picture->Kind() <= PictureKind::Targa &&
                        !(picture->lStatus & PictureStatus::VideoStock);
  state.stereoCursor = nStereoCursor;
  state.clientHeight = h;
  state.captionHeight = nCaptionHeight;
  state.menuStripHeight = QFontMetrics(QApplication::font("QMenuBar")).height() + 8;
  state.drawnOrigin = ptDrawn;
  // The scale the picture stands at now, whatever the mode: its drawn size over its own size.
  const QSize natural = picture ? LayoutSize(picture) : QSize();
  // The scale is a fraction: a picture 2000 wide drawn 1000 wide gives 1000 / 2000, one half.
  // Without a drawn size the stored factor is used, with both parts raised to at least 1 so that
  // neither can be zero.
  if (natural.width() > 0 && sizeShown.width() > 0) {
    state.zoomMultiplier = sizeShown.width();
    state.zoomDivisor = natural.width();
  } else {
    state.zoomMultiplier = std::max(1, zoomMultiplier);
    state.zoomDivisor = std::max(1, zoomDivisor);
  }
  return state;
}

void CFullScreenWnd::OnFullScreenScroll(int key, bool absolute, int amount, QPoint dragDelta) {
  // The input names the scroll keys by their virtual keys; the layout by Qt's.
  switch (key) {
    case vk::kLeft: key = Qt::Key_Left; break;
    case vk::kRight: key = Qt::Key_Right; break;
    case vk::kUp: key = Qt::Key_Up; break;
    case vk::kDown: key = Qt::Key_Down; break;
    case vk::kPrior: key = Qt::Key_PageUp; break;
    case vk::kNext: key = Qt::Key_PageDown; break;
    case vk::kHome: key = Qt::Key_Home; break;
    case vk::kEnd: key = Qt::Key_End; break;
    default: break;
  }
  // Key -1 means dragging with the mouse: the new origin is the current one plus the drag
  // distance, and it is stored before ScrollBy runs.
  if (key == -1) {
    int dx = dragDelta.x(), dy = dragDelta.y();
    // Odd distances are shortened by one towards zero, so 7 becomes 6 and -7 becomes -6. The drag
    // then never changes whether the origin is even or odd.
    if (bEvenAlign) {
      if (dx & 1) dx += dx > 0 ? -1 : 1;
      if (dy & 1) dy += dy > 0 ? -1 : 1;
    }
    ptStartOrg = QPoint(xOrg + dx, yOrg + dy);
  }
  ScrollBy(key, absolute, amount);
  // The picture has moved under a resting mouse, so the last position is replayed to bring the
  // stereo cursor up to date.
  if (nStereoCursor) m_input->ForceMouseMove(m_input->LastMousePos());
}

void CFullScreenWnd::OnFullScreenWheelZoom(bool towardUser) {
  // Like a zoom key, the wheel ends smart sizing for this picture and the later ones. The factor
  // is stepped first, then mode 12 lays the picture out with it, and that mode is stored in the
  // low half of the default.
  nSmartMode = 0;
  StepWheelZoom(zoomMultiplier, zoomDivisor, towardUser);
  nSmartModeDefault = 0;
  ApplyDisplayMode(12, false, false);
  nDefaultMode = (nDefaultMode & ~std::uint64_t(0xFFFFFFFF)) | nDisplayMode;
}

void CFullScreenWnd::OnFullScreenStereoWheel(int delta) {
  nStereoOffset = StereoOffsetAfterWheel(nStereoCursor, nStereoOffset, delta);
  update();
}

void CFullScreenWnd::OnFullScreenContextMenu(QPoint clientPos) { ShowContextMenu(mapToGlobal(clientPos)); }

void CFullScreenWnd::OnFullScreenRunTool(int toolIndex) {
  // A tool may close this window, so the guarded pointer is tested before focus is taken back. The
  // index counts from zero, starting at the first custom tool's command.
  QPointer<CFullScreenWnd> self(this);
  CommandRouter::Instance().Execute(ids::ID_CUSTOM_TOOL_FIRST + toolIndex);
  if (self && !m_bClosing) {
    activateWindow();
    setFocus();
  }
}

void CFullScreenWnd::OnFullScreenMouseMoved(QPoint clientPos, FullScreenMouseZone zone) {
  switch (zone) {
    case FullScreenMouseZone::WaitingForClick:
      // Leaves at once, without ShowCursorAgain; the other zones all go through that call at the
      // end.
      setCursor(Qt::CrossCursor);
      return;
    case FullScreenMouseZone::Dragging:
      setCursor(Qt::SizeAllCursor);
      break;
    case FullScreenMouseZone::Picture: {
      // The tracker's handles count only while the crop rectangle is being defined. The blank
      // stereo cursor has priority over a handle's shape, since the painted arrows stand in for
      // it.
      const int hit = nCropMode == 1 && m_tracker ? m_tracker->HitTest(clientPos) : CTrackRect::hitNothing;
      if (nStereoCursor == 3)
        setCursor(Qt::BlankCursor);
      else if (hit >= 0)
        setCursor(CTrackRect::CursorShapeFor(hit));
      else
        unsetCursor();
      if (m_navBar) m_navBar->Show(true);
      // The stereo arrows are painted at the mouse position, so a move needs a repaint to carry
      // them along.
      if (nStereoCursor) update();
      break;
    }
    case FullScreenMouseZone::CaptionStrip: {
      MyPicture *picture = m_current.get();
      setCursor(picture && !picture->sURL.isEmpty() ? Qt::PointingHandCursor : Qt::IBeamCursor);
      break;
    }
  }
  ShowCursorAgain();
}

void CFullScreenWnd::OnFullScreenCropDefined(QRect pictureRect) {
  MyPicture *picture = m_current.get();
  if (!picture) return;
  // RECT's right and bottom lie one past the last pixel, whereas QRect::right() is the last pixel
  // itself. The edges are therefore built from position plus size: left 10 and width 100 give 110,
  // not 109. An unchanged rectangle returns early and does not mark the album as modified.
  const RECT &old = picture->rcCrop;
  const QRect r = pictureRect.normalized();
  if (old.left == r.left() && old.top == r.top() && old.right == r.left() + r.width() &&
      old.bottom == r.top() + r.height())
    return;
  picture->setCropRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
  // The tracker reads out what the picture keeps (the rectangle clipped to the picture).
  if (m_tracker) {
    const RECT &c = picture->rcCrop;
    m_tracker->rcData = QRect(int(c.left), int(c.top), int(c.right - c.left), int(c.bottom - c.top));
  }
  if (m_album) m_album->SetModifiedFlag(true);
  Redraw();
}

void CFullScreenWnd::OnFullScreenTrackerChanged() { Redraw(); }

void CFullScreenWnd::RenderTracker(QPainter &painter) {
  if (!m_tracker || nCropMode != 1 || Multiple()) return;
  const FullScreenInputState state = InputState();
  if (!state.rasterPicture) return;
  // While the user drags, rcTrack belongs to the tracker and must not be overwritten. Otherwise it
  // is worked out again from rcData, which is in picture coordinates, so the frame follows zooming
  // and scrolling.
  if (!m_tracker->IsTracking()) {
    m_tracker->rcTrack = m_tracker->rcData.isEmpty() ? QRect() : PictureToClient(m_tracker->rcData, state);
  }
  if (m_tracker->rcTrack.isNull()) return;
  m_tracker->Draw(painter);
}

void CFullScreenWnd::PaintStereoCursor(QPainter &painter) {
  if (!nStereoCursor || !m_input) return;
  const QPoint mouse = m_input->LastMousePos();
  // Nothing is painted while the mouse position is negative or the mouse is over the caption strip
  // at the bottom.
  if (mouse.x() < 0 || mouse.y() >= h - nCaptionHeight) return;
  // An arrow of 12 x 19 pixels with its tip at the hot spot.
  static const QPolygon arrow({{0, 0}, {0, 16}, {4, 12}, {7, 18}, {9, 17}, {6, 11}, {11, 11}});
  auto drawArrow = [&](QPoint at, QColor fill, QColor outline) {
    painter.setPen(outline);
    painter.setBrush(fill);
    painter.drawPolygon(arrow.translated(at));
  };
  painter.save();
  // Mode 1 draws just the second arrow, because the system cursor is the first.
  if (nStereoCursor == 1) {
    drawArrow(mouse + QPoint(nStereoOffset, 0), Qt::white, Qt::black);
  } else {
    // The colours are combined by OR: where cyan (0, 255, 255) and red (255, 0, 0) overlap, the
    // result is white. The restore below ends this mode, so later painting is not affected.
    painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    drawArrow(mouse, QColor(0, 255, 255), QColor(0, 255, 255));
    drawArrow(mouse + QPoint(nStereoOffset, 0), QColor(255, 0, 0), QColor(255, 0, 0));
  }
  painter.restore();
}

// --- Qt's events, through the one set of input rules ---

void CFullScreenWnd::keyPressEvent(QKeyEvent *event) {
  QPointer<CFullScreenWnd> self(this);
  // The flag is up just while the input handles the key; layoutCommand reads it to decide whether
  // a mode also becomes the default. If the key destroyed the window, the method leaves before
  // touching the flag again.
  m_keyDriven = true;
  const bool used = m_input->KeyPress(event);
  if (!self) return;
  m_keyDriven = false;
  if (!used) event->ignore();
}

void CFullScreenWnd::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) {
    // The point is noted before the input sees the press, so commands started by the click can use
    // it. While a click is awaited, the press does not take the focus.
    ptPicked = event->position().toPoint();
    if (!bWaitClick) setFocus(Qt::MouseFocusReason);
  }
  QPointer<CFullScreenWnd> self(this);
  m_input->MousePress(event);
  if (!self) return;
  // bDragging follows the input's own state, so the mouse is grabbed once, when a drag begins, and
  // its moves still arrive outside the window. The release handler gives the grab back when the
  // input reports the end of the drag.
  if (m_input->IsDragging() && !bDragging) {
    bDragging = true;
    grabMouse();
  }
}

void CFullScreenWnd::mouseReleaseEvent(QMouseEvent *event) {
  QPointer<CFullScreenWnd> self(this);
  m_input->MouseRelease(event);
  if (!self) return;
  if (bDragging && !m_input->IsDragging()) {
    bDragging = false;
    releaseMouse();
  }
  // After the release the input's picked point replaces the one noted at the press.
  if (event->button() == Qt::LeftButton) ptPicked = m_input->PickedPoint();
}

void CFullScreenWnd::mouseMoveEvent(QMouseEvent *event) { m_input->MouseMove(event); }

void CFullScreenWnd::wheelEvent(QWheelEvent *event) {
  if (!m_input->Wheel(event)) event->ignore();
}

// --- context menu ---

void CFullScreenWnd::contextMenuEvent(QContextMenuEvent *event) {
  // The right button's release opens the menu (through the input); the keyboard's menu key as well.
  event->accept();
}

FullScreenMenuState CFullScreenWnd::MenuState() const {
  FullScreenMenuState state;
  state.showOrder = Order();
  state.automatic = theApp.slideshow().nSlideshowMode & 0x10000;
  state.multiple = Multiple();
  state.historyEmpty = backHistory.empty();
  state.displayMode = DisplayMode();
  state.smartMode = nSmartMode;
  state.commentShown = bShowComment;
  state.cropMode = nCropMode;
  return state;
}

void CFullScreenWnd::ShowContextMenu(const QPoint &globalPos) {
  // The old menu must be closed before the busy flag is set: its aboutToHide handler clears the
  // flag, and would otherwise clear it for the new menu.
  if (m_menu) m_menu->close();
  const FullScreenMenuState state = MenuState();
  // The menu's own rules, working on the snapshot, get the first say; commands they don't handle
  // fall back to the updaters in m_commands.
  auto update = [this, state](CmdUI &ui) {
    if (!UpdateFullScreenMenuCommand(state, ui)) m_commands.Update(ui);
  };
  QPointer<CFullScreenWnd> self(this);
  // The choice is made after this method has returned. By then m_keyDriven is normally down, so a
  // size picked from the menu applies to the current picture without becoming the default.
  auto run = [self](int id) {
    if (self) self->OnFullScreenCommand(id);
  };
  QMenu *menu = BuildFullScreenMenu(update, run, bWindowed && (theApp.settings().nDebug & 2), this);
  menu->setObjectName(QStringLiteral("FullScreenMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  m_menu = menu;
  ShowCursorAgain();
  // The menu stays open without holding up the window's events; the busy flag keeps the cursor
  // from hiding meanwhile.
  theApp.busy().bAlbumBusy = true;
  connect(menu, &QMenu::aboutToHide, this, [] { theApp.busy().bAlbumBusy = false; });
  menu->popup(globalPos);
}

// --- copy, wallpaper, go back, cropping ---

void CFullScreenWnd::OnCopy() {
  MyPicture *picture = m_current.get();
  if (ProtectedAlbum(m_album) || !picture) return;
  bool done;
  const QSize frame = m_video ? m_video->FrameSize() : QSize();
  if (!frame.isEmpty()) {
    // A video: the frame on the screen, as it is drawn there.
    const QRect shown = VideoFrameRect(frame) & m_back.rect();
    HDIB dib = shown.isEmpty() ? nullptr : QImageToDIB(m_back.copy(shown).convertToFormat(QImage::Format_RGB888), 24);
    done = dib && PictureClipboard::SetClipboardDIB(dib);
    // The memory block is released here whether or not the clipboard call succeeded.
    if (dib) GlobalFree(dib);
  } else if (nCropMode == 2 && picture->hasCropRect() && picture->hDIB) {
    const RECT &c = picture->rcCrop;
    // The crop rectangle counts rows from the top with open right and bottom edges; the call takes
    // rows from the bottom with both ends included. For a height of 100, top 10 and bottom 30
    // become rows 70 to 89, and a right edge of 50 becomes column 49.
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
    // The handle is copied, because pop_front destroys the entry in the list. If no entry leads to
    // a picture any more, the history ends up empty and the display stays as it is.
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
  const QRect data(int(rect.left), int(rect.top), int(rect.right - rect.left), int(rect.bottom - rect.top));
  // m_tracker owns the tracker while the input keeps a plain pointer to it. Replacing it destroys
  // the old one, so the new pointer has to be handed over straight away.
  m_tracker = std::make_unique<CTrackRect>(CTrackRect::CropTracker(data.isEmpty() ? QRect() : data));
  m_input->SetCropTracker(m_tracker.get());
}

void CFullScreenWnd::SetCropMode(int mode) {
  nCropMode = mode;
  // The tracker is created when defining first needs it and then kept through the other modes,
  // which simply do not draw it.
  if (mode == 1 && !m_tracker)
    if (MyPicture *picture = m_current.get()) SetCropTracker(picture->rcCrop);
  // The crop mode can change which part of the picture is laid out, so smart sizing is judged
  // again and the scaled images are dropped before the new layout.
  if (nSmartMode) SmartAdjust(false);
  for (DisplayEntry &e : m_images) e.scaled = QImage();
  ApplyDisplayMode(DisplayMode(), true, false);
}

void CFullScreenWnd::ClearCrop() {
  MyPicture *picture = m_current.get();
  if (!picture) return;
  // Four zeros mean no crop. The tracker stays but loses both its rectangles, so a new one can be
  // drawn at once.
  picture->setCropRect(0, 0, 0, 0);
  if (m_tracker) m_tracker->rcData = m_tracker->rcTrack = QRect();
  for (DisplayEntry &e : m_images) e.scaled = QImage();
  ApplyDisplayMode(DisplayMode(), true, false);
  if (m_album) m_album->SetModifiedFlag(true);
}
