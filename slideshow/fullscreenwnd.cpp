// The full-screen window's life cycle: creation over the full-screen rectangle, showing one
// picture, the timers, the posted messages and the command table, and the end of the show.
#include "slideshow/fullscreenwnd.h"

#include <QtCore/QFile>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <cstdlib>
#include <ctime>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/picture.h"
#include "core/pictureload.h"
#include "platform/appevents.h"
#include "platform/messageservice.h"
#include "platform/timingmarks.h"
#include "resources/ids.h"
#include "resources/ids/show_ids.h"
#include "slideshow/fullscreenjoystick.h"
#include "slideshow/screensaverinhibitor.h"
#include "slideshow/stereodisplay.h"
#include "slideshow/trackrect.h"
#include "slideshow/navbar.h"
#include "slideshow/transitionengine.h"
#include "slideshow/transitionservices.h"
#include "slideshow/x11keygrab.h"
#include "windows/commands/commandrouter.h"
#include "windows/quirvelview.h"

namespace {

// At most one show is registered here. The pointer clears itself when the window is destroyed, so
// Instance gives null rather than a dangling address.
QPointer<CFullScreenWnd> g_instance;
FullScreenClock *g_defaultClock = nullptr;

class ElapsedClock : public FullScreenClock {
 public:
  ElapsedClock() { m_timer.start(); }
  qint64 NowMs() const override { return m_timer.elapsed(); }

 private:
  QElapsedTimer m_timer;
};

ElapsedClock &RealClock() {
  static ElapsedClock clock;
  return clock;
}

// The slots have to match the order of the ids array in the constructor. An id not named here
// falls to slot 3, the joystick timer's.
int TimerSlot(int id) {
  switch (id) {
    case CFullScreenWnd::kDelayTimer: return 0;
    case CFullScreenWnd::kAnimationTimer: return 1;
    case CFullScreenWnd::kHideMouseTimer: return 2;
    default: return 3;
  }
}

// Bits above this size are worth handing back to the system at once when freed.
constexpr std::size_t kLargeBits = 32u << 20;

// The share of the machine's memory in use, in percent (0 when it cannot be read).
int MemoryLoadPercent() {
  QFile file(QStringLiteral("/proc/meminfo"));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  qint64 total = 0, available = 0;
  // Read in one go because files under /proc report a size of zero, which makes a loop until atEnd
  // stop before the first line.
  for (const QByteArray &line : file.readAll().split('\n')) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() < 2) continue;
    if (parts[0] == "MemTotal:") total = parts[1].toLongLong();
    if (parts[0] == "MemAvailable:") available = parts[1].toLongLong();
  }
  return total > 0 ? int((total - available) * 100 / total) : 0;
}

}  // namespace

FullScreenMediaFactories &TheFullScreenMediaFactories() {
  static FullScreenMediaFactories factories;
  return factories;
}

void InstallFullScreenWindow() {
  CQuirvelView::SetFullScreenStarter([](CQuirvelView &view, MyPicture *first, bool synchronized) {
    // The window has no parent and is not kept here: it deletes itself at the end of
    // OnQuitSlideshow, which also enables the view again.
    auto *window = new CFullScreenWnd(&view, view.GetAlbum());
    view.setEnabled(false);
    window->SetCropTracker(first->rcCrop);
    // Set before ShowPicture, which reads it when it arms the delay timer and works out syncBase.
    window->bSynchronized = synchronized;
    window->ShowPicture(first, true, true, false);
    window->show();
    if (const std::int32_t owner = theApp.slideshow().nExternalFullView) window->TakeExternalOwner(std::uint32_t(owner));
    window->activateWindow();
    window->setFocus();
    window->repaint();
    return true;
  });
}

CFullScreenWnd *CFullScreenWnd::Instance() { return g_instance; }

void CFullScreenWnd::SetDefaultClock(FullScreenClock *clock) { g_defaultClock = clock; }

void CFullScreenWnd::SetClock(FullScreenClock *clock) { m_clock = clock; }

qint64 CFullScreenWnd::Now() const {
  if (m_clock) return m_clock->NowMs();
  return g_defaultClock ? g_defaultClock->NowMs() : RealClock().NowMs();
}

CFullScreenWnd::CFullScreenWnd(CQuirvelView *view, CQuirvelDoc *album) : QWidget(nullptr) {
  // A second show replaces nothing: the first one ends.
  if (g_instance && g_instance != this) g_instance->OnQuitSlideshow();
  m_view = view;
  m_album = album;
  m_clock = g_defaultClock;
  nCropMode = album ? album->nCropMode : 0;
  setObjectName(QStringLiteral("FullScreenWnd"));
  const AppSettings &settings = theApp.settings();
  const int navigation = settings.nUseNavigation;

  RECT rc{};
  theApp.GetFullScreenRect(&rc);
  xPos = rc.left;
  yPos = rc.top;
  w = std::max(1, int(rc.right - rc.left));
  h = std::max(1, int(rc.bottom - rc.top));
  bWindowed = navigation & 0x400;
  Qt::WindowFlags flags = Qt::Window;
  if (!bWindowed) flags |= Qt::FramelessWindowHint;
  if (navigation & 0x100) flags |= Qt::WindowStaysOnTopHint;
  setWindowFlags(flags);
  setWindowTitle(theApp.LoadString(ids::IDS_FULLSCREEN_TITLE));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setGeometry(xPos, yPos, w, h);
  m_back = QImage(w, h, QImage::Format_RGB32);
  m_back.fill(Qt::black);
  if (view) {
    const QRect full(xPos, yPos, w, h);
    const QRect viewRect(view->mapToGlobal(QPoint(0, 0)), view->size());
    // True when part of the view lies outside the full-screen rectangle. On a screen of 1920 x
    // 1080 a view reaching to x = 2100 widens the union, so it differs from full; a view wholly
    // inside leaves it unchanged.
    bUncovered = (full | viewRect) != full;
  }

  const std::uint64_t albumFlags = album ? album->llAlbumFlags : 0;
  // The lower half of these 32 bits is the display mode; the upper half holds flags, such as
  // 0x10000 for a hidden comment.
  nDisplayMode = std::uint32_t(albumFlags);
  nDefaultMode = albumFlags;
  bEvenAlign = true;
  // Scrolling keys move by even amounts, so that the picture stays on even pixels.
  if (theApp.settings().nLineScroll & 1) ++theApp.settings().nLineScroll;
  if (theApp.settings().nPageScroll & 1) ++theApp.settings().nPageScroll;
  bShowComment = !(albumFlags & 0x10000);
  m_bCursorHidden = false;
  nSmartMode = 0;
  g_instance = this;
  theApp.slideshow().pFullScreenWnd = this;
  PlayCommandEnv().screen = this;

  // The album's mode is split into a plainer mode plus a factor or a smart mode. Album mode 3
  // becomes mode 2 with a factor of 3/1, mode 4 becomes mode 2 with 1/2, and modes 5 to 7 become
  // mode 0 with the number kept in nSmartMode. The flag bits above stay, so 0x10003 ends as
  // 0x10002.
  const int mode = int(nDisplayMode & 0xFFFF);
  int newMode = mode;
  switch (mode) {
    case 2: zoomMultiplier = 2, zoomDivisor = 1, nZoomStep = 2; break;
    case 3: newMode = 2, zoomMultiplier = 3, zoomDivisor = 1, nZoomStep = 3; break;
    case 4: newMode = 2, zoomMultiplier = 1, zoomDivisor = 2, nZoomStep = -2; break;
    case 5: case 6: case 7: newMode = 0, nSmartMode = mode; break;
    case 10: break;
    default: break;
  }
  nDisplayMode = (nDisplayMode & 0xFFFF0000u) | std::uint32_t(newMode);
  nSmartModeDefault = nSmartMode;

  std::srand(unsigned(std::time(nullptr)));
  NextMultiCell(true);
  // lfHeight is negative when it gives the character height, hence the absolute value: -16 makes a
  // caption of 18 pixels.
  nCaptionHeight = (album ? std::abs(album->fontComment.lfHeight) : 0) + 2;

  for (int i = 0; i < 4; ++i) {
    // The timers repeat, so a handler that wants a single shot stops its timer itself, as OnTimer
    // does for the delay and the animation.
    m_timers[i].setSingleShot(false);
    static constexpr int ids[] = {kDelayTimer, kAnimationTimer, kHideMouseTimer, kJoystickTimer};
    const int id = ids[i];
    connect(&m_timers[i], &QTimer::timeout, this, [this, id] { OnTimer(id); });
  }
  m_decoder = std::make_unique<ShowPictureDecoder>([this](ShowPictureDecoder::Result &result) { OnPictureRead(result); });
  m_panTimer.setInterval(10);
  connect(&m_panTimer, &QTimer::timeout, this, [this] { StepPanning(); });
  if (settings.nAutoHideMouse > 0) StartTimer(kHideMouseTimer, settings.nAutoHideMouse * 1000);
  // Has to exist before StartJoystick, which hands the joystick a reference to it.
  m_input = std::make_unique<FullScreenInput>(*this);
  if (navigation & 0x4) StartJoystick();
  if (album && !album->bSilent && (Order() >= 2 || (navigation & 0x200)) && !album->sPlayCmd.isEmpty())
    PostCommandMessage(this, ids::ID_PLAY_COMMAND_ALBUM);
  if (navigation & 0x8) m_inhibitor = std::make_unique<ScreenSaverInhibitor>();
  SetupColorSpace();
  GuardPrintScreen();
  MapCommands();
  // The navigation bar, when the album's viewer settings ask for it; its buttons run the window's
  // commands.
  if (album && (album->llAlbumFlags & AlbumFlag::ViewerSettingsHere) && !(album->llAlbumFlags & AlbumFlag::NoNavigationBar)) {
    m_navBar = new CNavBar(this);
    CNavBar::CreateNavBar(this, *m_navBar, true);
    m_navBar->UpdateButtons(Order(), (theApp.slideshow().nSlideshowMode & 0x10000) != 0);
    connect(m_navBar, &CNavBar::command, this, [this](int id) { OnFullScreenCommand(id); });
  }

  SetUpStereoDisplay();

  // An album that closes under the show ends it at once: nothing of it is kept.
  if (album) {
    connect(album, &CDocument::closing, this, [this] {
      // The handle, the history and the display images are dropped before the show ends, so
      // OnQuitSlideshow finds no current picture to free in an album that is going.
      m_current = PictureHandle();
      backHistory.clear();
      ForgetDisplayImage();
      OnQuitSlideshow();
    });
    // Covers an album destroyed without the closing signal. After a normal close this second call
    // returns at once, because m_bClosing is set.
    connect(album, &QObject::destroyed, this, [this] { OnQuitSlideshow(); });
    // The shown picture leaving the album (a script or another window deleted it) is let go at once.
    connect(album, &CQuirvelDoc::picturesRemoved, this, [this](const QList<PictureId> &ids) {
      if (m_current.id() && ids.contains(m_current.id())) OnShownPictureRemoved();
    });
  }
}

// Normally runs after OnQuitSlideshow, but also clears the registrations itself in case the window
// is deleted directly. Each is compared with this first, so a newer window's entry is left alone.
CFullScreenWnd::~CFullScreenWnd() {
  StopPanning();
  if (g_instance == this) g_instance = nullptr;
  if (theApp.slideshow().pFullScreenWnd == this) theApp.slideshow().pFullScreenWnd = nullptr;
  if (PlayCommandEnv().screen == this) PlayCommandEnv().screen = nullptr;
  if (m_joystick) m_joystick->Stop();
  if (CQuirvelDoc *album = m_album) {
    album->UpdateAllViews(nullptr, UpdateHint::ShowCurrent, m_current.get());
    for (MyPicture *p = album->pFirstPicture; p; p = p->pNext)
      if (p->pPlayCommand) StopPlayCommand(album, p);
    StopPlayCommand(album, nullptr);
  }
  if (m_video) m_video->Stop();
  m_video.reset();
  m_html.reset();
  backHistory.clear();
  // A load that cannot be read counts as 0, so the view then keeps its pictures unless the limit
  // is negative.
  if (m_view && MemoryLoadPercent() > theApp.settings().nMaxMemoryLevel) m_view->UnloadPictures();
  ReleaseStereoDisplay();
  // The album asked to close the program with its show.
  if (m_album && (m_album->llAlbumFlags & 0x20000) && (m_album->llAlbumFlags & 0x8000000))
    CommandRouter::Instance().PostCommand(ids::ID_APP_EXIT);
}

// Attaches the display, gets the driver object, then switches to 3-D if the plug-in asks for it. A
// failure reported by either of the first two steps leaves the shared handle null, so
// ReleaseStereoDisplay has nothing to detach.
void CFullScreenWnd::SetUpStereoDisplay() {
  StereoState &state = theApp.stereo();
  if (!state.bStereoDisplay) return;
  try {
    StereoAttachHandle handle = nullptr;
    if (AttachStereoDisplay(this, 1, &handle) != stereo::kOk) {
      state.hStereoAttach = nullptr;
      return;
    }
    state.hStereoAttach = handle;
    StereoDriverObject *object = nullptr;
    if (GetStereoDriverObject(handle, stereo::kWindowObjectInterface, &object) != stereo::kOk) {
      DetachStereoDisplay(handle);
      state.hStereoAttach = nullptr;
      state.pStereoObject = nullptr;
      return;
    }
    state.pStereoObject = object;
    // The stereo plug-in set to the stereo display's own form ("14") wants the display in 3-D.
    if (QuirvelXtension *plugin = theApp.FindXtension(QStringLiteral("QPX_Duospec"))) {
      plugin->Execute(QStringLiteral("mode=?"));
      if (plugin->GetResultText() == QStringLiteral("14") && StereoDisplayOn(handle) == stereo::kOk) bStereoOn = true;
    }
  } catch (...) {
    // A driver that throws is not asked again in this run.
    state.bStereoDisplay = false;
    MessageService::show(theApp.LoadString(ids::IDS_STEREO_DISPLAY_ERROR), QString(), mb::MB_OK, this);
  }
}

// Takes things back in reverse order: display off, object released, window detached, since the
// handle is needed until the end.
void CFullScreenWnd::ReleaseStereoDisplay() {
  StereoState &state = theApp.stereo();
  // Also the way out after SetUpStereoDisplay caught an exception: that clears the flag, so the
  // driver gets no more calls from here.
  if (!state.bStereoDisplay) return;
  if (bStereoOn) StereoDisplayOff(state.hStereoAttach);
  bStereoOn = false;
  if (state.pStereoObject) static_cast<StereoDriverObject *>(state.pStereoObject)->Release();
  state.pStereoObject = nullptr;
  if (state.hStereoAttach) DetachStereoDisplay(state.hStereoAttach);
  state.hStereoAttach = nullptr;
}

void CFullScreenWnd::StartJoystick() {
  m_joystick = new FullScreenJoystick(*this, *m_input, [this] { return isEnabled() && isActiveWindow(); }, this);
  if (m_joystick->Start()) return;
  // Deleted on failure, so that a non-null m_joystick means an opened device; the other methods
  // test just the pointer.
  delete m_joystick;
  m_joystick = nullptr;
  if (!(theApp.settings().nUseNavigation & 0x80))
    MessageService::show(theApp.LoadString(ids::IDS_JOYSTICK_NOT_CAPTURED), theApp.messages().strCaptionError,
                         mb::MB_OK | mb::MB_ICONWARNING, this);
}

CQuirvelDoc *CFullScreenWnd::Album() const { return m_album; }
CQuirvelView *CFullScreenWnd::View() const { return m_view; }

// The low byte of the mode word: 0x10002 is order 2 with the automatic bit 0x10000 set beside it.
int CFullScreenWnd::Order() const { return theApp.slideshow().nSlideshowMode & 0xFF; }

bool CFullScreenWnd::InhibitingScreenSaver() const { return m_inhibitor && m_inhibitor->Active(); }

// --- timers ---

void CFullScreenWnd::StartTimer(int id, int ms) { m_timers[TimerSlot(id)].start(std::max(0, ms)); }
void CFullScreenWnd::StopTimer(int id) { m_timers[TimerSlot(id)].stop(); }
bool CFullScreenWnd::IsTimerActive(int id) const { return m_timers[TimerSlot(id)].isActive(); }
int CFullScreenWnd::TimerInterval(int id) const { return m_timers[TimerSlot(id)].interval(); }

int CFullScreenWnd::PictureDelay(MyPicture *picture) const {
  // The low 16 bits hold the picture's own delay in tenths of a second, with 0xFFFF for none.
  // ShowPicture turns it into milliseconds: the fallback of 50 becomes 50 * 100 + 1 = 5001.
  const int delay = picture ? int(picture->lTransition & 0xFFFF) : 0xFFFF;
  if (delay == 0xFFFF) return m_album ? m_album->nDelaySlideshow : 50;
  return delay;
}

void CFullScreenWnd::OnTimer(int id) {
  switch (id) {
    case kDelayTimer: {
      StopTimer(kDelayTimer);
      MyPicture *picture = m_current.get();
      if (!picture) return;
      CPlayCommand *player = GetPlayCommand(m_album, picture);
      const bool waitForVideo = m_video && m_video->IsPlaying() && !(theApp.settings().nUseNavigation & 0x20);
      // The show waits for a pan, a play command or a video by trying again every 250 ms. Bit 0x20
      // lets it move on while a video still plays.
      if (bPanRun || WaitsForPlayCommand() || waitForVideo) {
        StartTimer(kDelayTimer, 250);
        if (player) player->SetNoRepeat(true);
        return;
      }
      ShowNextPicture(false, nullptr);
      break;
    }
    case kAnimationTimer: {
      StopTimer(kAnimationTimer);
      MyPicture *picture = m_current.get();
      if (!picture) return;
      const int before = picture->nCurrentFrame;
      // Either sign of a new frame is enough to redraw and go on. If neither holds, the timer
      // stays stopped and the animation ends on the frame shown.
      if (picture->nextFrame() >= 0 || picture->nCurrentFrame != before) {
        Redraw();
        const PictureFrame *frame = picture->getFrame(picture->nCurrentFrame);
        const int d = frame ? frame->delay : 0;
        // Delays below 10 are taken times ten: 5 waits 50 ms, 40 waits 40 ms. A delay of 0 starts
        // no timer, so that frame stays.
        if (d && picture->bAnimated) StartTimer(kAnimationTimer, d >= 10 ? d : d * 10);
      }
      break;
    }
    case kHideMouseTimer:
      // While another window is active or the album is busy the timer is left running, so hiding
      // is tried again after the next interval.
      if (QApplication::activeWindow() == this && !theApp.busy().bAlbumBusy) {
        m_bCursorHidden = true;
        setCursor(Qt::BlankCursor);
        StopTimer(kHideMouseTimer);
      }
      break;
    case kJoystickTimer:
      if (m_joystick) m_joystick->Poll();
      break;
    default: break;
  }
}

void CFullScreenWnd::ShowCursorAgain() {
  if (m_bCursorHidden) {
    m_bCursorHidden = false;
    unsetCursor();
  }
  if (theApp.settings().nAutoHideMouse > 0) StartTimer(kHideMouseTimer, theApp.settings().nAutoHideMouse * 1000);
}

// --- showing one picture ---

void CFullScreenWnd::LeavePicture(MyPicture *picture) {
  StopPanning();
  // What was drawn of it goes with its bits, so that a large picture's memory is given back.
  ForgetDisplayImageOf(picture);
  // Measured before freeBits, since the bits are gone afterwards. GlobalSize is not asked for a
  // metafile, whose handle is of another kind.
  const bool large = picture->hDIB && !(picture->lStatus & PictureStatus::Metafile) && GlobalSize(picture->hDIB) > kLargeBits;
  picture->freeBits(false, true);
  if (large) ShowPictureDecoder::GiveBackMemory();
  if (CPlayCommand *player = GetPlayCommand(m_album, picture); player && !player->HasContinueOption())
    StopPlayCommand(m_album, picture);
  if (m_video) {
    m_video->Stop();
    m_video.reset();
  }
  m_html.reset();
  rcMediaPrev = rcMedia;
}

void CFullScreenWnd::ReportLoadFailure(MyPicture *picture, const QString &path) {
  // Stopped even when no message follows, and not started again here. A caller that wants the show
  // to go on has to restart it, as the failure sink in ShowPicture does.
  StopTimer(kDelayTimer);
  const int navigation = theApp.settings().nUseNavigation;
  // Bit 0x80 keeps failures quiet in any order, bit 0x10 just in a show of order 2 or more.
  if ((navigation & 0x80) || (Order() >= 2 && (navigation & 0x10))) return;
  Q_UNUSED(picture);
  const QString text = theApp.LoadString(ids::IDS_CANNOT_LOAD_FILE).arg(path, theApp.messages().strLastError);
  MessageService::show(text, theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, this);
}

bool CFullScreenWnd::LoadBitsForScreen(MyPicture *picture) {
  if (picture->hDIB) return true;
  theApp.messages().strLastError.clear();
  // A JPEG is read at the smallest scale that still covers the screen; others whole.
  return LoadPictureBits(*picture, true, true, true, w, h);
}

// The path for putting a picture on screen: leave the old one, arm the delay, load the bits or
// find that they must be read, lay out, then request the read or start the video. Returns 0 just
// for a null picture; a failed load still gives 1, with the picture laid out.
int CFullScreenWnd::ShowPicture(MyPicture *picture, bool addToHistory, bool armTimer, bool afterTransition) {
  // Showing another picture than the one a step waits for gives that step up.
  if (m_step.picture.id() && m_step.picture.id() != PictureHandle(picture).id()) DropWaitingStep();
  // Taken before m_current changes. Showing the same picture again skips LeavePicture, so its bits
  // and a running video player stay.
  MyPicture *previous = m_current.get();
  if (previous && previous != picture) LeavePicture(previous);
  m_current = PictureHandle(picture);
  // Reads of pictures that are neither shown, waited for nor read ahead stop.
  if (m_decoder) m_decoder->KeepOnly({m_current.id(), m_step.picture.id(), m_readAhead.id()});
  if (m_tracker && picture && picture != previous) SetCropTracker(picture->rcCrop);
  if (armTimer && (theApp.slideshow().nSlideshowMode & 0x10000)) {
    if (bSynchronized && picture) {
      nSyncTime = picture->nSyncTime;
      // Set so that Now() - syncBase gives the picture's place in the synchronised show: at 50000
      // ms with nSyncTime 12000 the base is 38000.
      syncBase = Now() - nSyncTime;
    }
    StartTimer(kDelayTimer, PictureDelay(picture) * 100 + 1);
  }
  if (!picture) {
    Redraw();
    return 0;
  }
  // What was prepared for the step to this picture is used up or out of date; clearing the flag
  // lets paintEvent ask for the next preload.
  bPreloaded = false;
  m_prePicture = PictureHandle();
  m_preRendered = QImage();
  StopTimer(kAnimationTimer);
  if (addToHistory && previous && previous != picture) {
    backHistory.push_front(PictureHandle(previous));
    while (int(backHistory.size()) > kHistoryLimit) backHistory.pop_back();
  }
  // A video is opened further down, since its rectangle depends on xOrg, yOrg and sizeShown from
  // the layout.
  const bool video = picture->lStatus & PictureStatus::VideoStock;
  const int kind = picture->Kind();
  bool reading = false;
  FullScreenMediaFactories &media = TheFullScreenMediaFactories();
  if (video) {
  } else if (kind == PictureKind::Html && media.createHtmlView) {
    m_html = media.createHtmlView(this);
    // Values 2 to 4 leave room for the caption above the page, others below it. With h = 1080 and
    // a caption height of 18 the page is 1059 high either way and starts at y = 19 or y = 1.
    const int comment = (m_album ? m_album->lCommentFlags >> 8 : 0) & 0xFF;
    const QRect rect = (comment >= 2 && comment <= 4) ? QRect(0, nCaptionHeight + 1, w, h - 2 - nCaptionHeight - 1)
                                                      : QRect(0, 1, w, h - nCaptionHeight - 3);
    if (m_html && m_album) {
      QString page;
      GetPictureOpenPath(m_album, picture, page, picture->getFilePath(), true);
      m_html->Navigate(page, (theApp.slideshow().nSlideshowMode & 0x20000) ? CellRect() : rect);
    }
  } else if (kind != PictureKind::Html && kind != PictureKind::Album) {
    if (!picture->hDIB) {
      // The entry is taken out of m_readErrors as it is reported, so showing the picture again can
      // start a fresh read.
      if (m_readErrors.contains(picture->Id())) {
        // Its read failed on the way here.
        theApp.messages().strLastError = m_readErrors.take(picture->Id());
        ReportLoadFailure(picture, picture->getFilePath());
      } else if (NeedsRead(picture)) {
        reading = true;  // once the layout says how large it is drawn
      } else if (!LoadBitsForScreen(picture)) {
        ReportLoadFailure(picture, picture->getFilePath());
      }
    }
    StartAnimation(picture);
  }
  ApplyDisplayMode(ResolveModeFor(picture), true, afterTransition);
  // Until its bits come the picture stands as its thumbnail in an outline of its size.
  if (reading) RequestBits(picture, true);
  if (m_album && !m_album->bSilent) PostCommandMessage(this, ids::ID_PLAY_COMMAND);
  if (video) {
    if (media.createVideoPlayer && !m_video)
      m_video = media.createVideoPlayer(this, m_album && (m_album->llAlbumFlags & 0x80000));
    QString path = picture->getFilePath();
    if (m_album) GetPictureOpenPath(m_album, picture, path, picture->getFilePath(), true);
    if (m_video && m_video->Open(path)) {
      rcMedia = (theApp.slideshow().nSlideshowMode & 0x20000) ? CellRect()
                                                               : QRect(-xOrg, -yOrg, sizeShown.width(), sizeShown.height());
      m_video->SetRect(rcMedia);
      // The callbacks below hold a handle and not the pointer, since the record may be removed
      // while the video plays; get() is then null.
      const PictureHandle shown(picture);
      m_videoPicture = shown;
      // Both callbacks are in place before Play, so neither the first frame nor an early failure
      // is missed.
      m_video->SetFrameSink([this, shown] {
        MyPicture *p = shown.get();
        // A record that holds another size than the video's (it never learnt it, or the file
        // changed) takes the video's.
        const QSize size = m_video ? m_video->VideoSize() : QSize();
        if (p && p == m_current.get() && size.isValid() && QSize(p->w, p->h) != size) {
          p->w = size.width();
          p->h = size.height();
          ApplyDisplayMode(ResolveModeFor(p), true, false);
        }
        OnVideoFrame();
      });
      m_video->SetFailureSink([this, shown, path](const QString &why) {
        if (shown.get() != m_current.get() || !shown.get()) return;
        // The message box may run an event loop in which the window is closed and deleted, so self
        // is tested before a member is touched again.
        const QPointer<CFullScreenWnd> self(this);
        // Noted now, because ReportLoadFailure stops the timer.
        const bool automatic = IsTimerActive(kDelayTimer);
        theApp.messages().strLastError = why;
        ReportLoadFailure(shown.get(), path);
        // As after a picture that cannot be read, an automatic show goes on once its delay is over.
        if (self && automatic && shown.get() && shown.get() == m_current.get() && !IsTimerActive(kDelayTimer))
          StartTimer(kDelayTimer, PictureDelay(shown.get()) * 100 + 1);
      });
      m_video->Play();
    } else if (m_video) {
      ReportLoadFailure(picture, path);
    }
  }
  if (!afterTransition && !reading) emit pictureShown();
  return 1;
}

void CFullScreenWnd::StartAnimation(MyPicture *picture) {
  if (!picture->hDIB || !picture->bAnimated || picture->frames.size() <= 1) return;
  picture->startAnimation();
  const PictureFrame *frame = picture->getFrame(picture->nCurrentFrame);
  const int d = frame ? frame->delay : 0;
  if (d) StartTimer(kAnimationTimer, d >= 10 ? d : d * 10);
}

// Closes what belongs to the window without touching the record, which is no longer in the album.
// With m_current empty, the delay and animation handlers return early.
void CFullScreenWnd::OnShownPictureRemoved() {
  StopPanning();
  StopTimer(kAnimationTimer);
  if (m_video) {
    m_video->Stop();
    m_video.reset();
  }
  m_html.reset();
  m_current = PictureHandle();
  ForgetDisplayImage();
  Redraw();
}

// --- ending the show ---

void CFullScreenWnd::OnQuitSlideshow() {
  // The end is reached from the close event, the album's signals and the start of another show,
  // sometimes twice for one window; the first call does the work.
  if (m_bClosing) return;
  m_bClosing = true;
  if (CTransitionEngine *engine = TheTransitionEngine(); engine && engine->IsRunning()) engine->Stop();
  StopPanning();
  // Reads under way stop, and what the show read goes: the pictures are no longer shown.
  if (m_decoder) m_decoder->CancelAll();
  m_step = WaitingStep();
  bool freed = false;
  for (MyPicture *p : {m_current.get(), m_readAhead.get()}) {
    // Bits that cannot be read again from a picture file are kept. When both handles name one
    // picture, the second round finds no bits left and skips it.
    if (!p || !p->hDIB || (p->lStatus & PictureStatus::VideoStock) || !LoadsFromPictureFile(*p)) continue;
    p->freeBits(false, true);
    freed = true;
  }
  ForgetDisplayImage();
  if (freed) ShowPictureDecoder::GiveBackMemory();
  for (QTimer &t : m_timers) t.stop();
  // Enabled before it is given the focus below, which a disabled widget cannot take.
  if (m_view) m_view->setEnabled(true);
  if (g_instance == this) g_instance = nullptr;
  theApp.slideshow().pFullScreenWnd = nullptr;
  // Clears the order and keeps the bits above it: 0x30002 becomes 0x30000.
  theApp.slideshow().nSlideshowMode &= ~0xFFFF;
  if (PlayCommandEnv().screen == this) PlayCommandEnv().screen = nullptr;
  if (auto *popup = static_cast<QWidget *>(theApp.slideshow().pInfoPopup)) popup->close();
  if (m_menu) m_menu->close();
  if (m_joystick) m_joystick->Stop();
  if (bWindowed) {
    const QRect g = geometry();
    // QRect's right and bottom name the last pixel inside, RECT's the first one outside: a window
    // 800 wide at x = 100 has right() 899 and is stored with 900.
    theApp.settings().rcFullScreen = RECT{g.left(), g.top(), g.right() + 1, g.bottom() + 1};
  }
  m_inhibitor.reset();
  hide();
  if (m_view) {
    m_view->activateWindow();
    m_view->setFocus();
  }
  // Deferred because the call can come from the window's own handlers, which still run on this
  // object. The destructor then stops the play commands and informs the album's views.
  deleteLater();
}

void CFullScreenWnd::closeEvent(QCloseEvent *event) {
  bWaitClick = false;
  ptPicked = QPoint(-1, -1);
  // Ignored so that Qt does not close the window itself; OnQuitSlideshow hides and deletes it.
  event->ignore();
  OnQuitSlideshow();
}

void CFullScreenWnd::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  w = std::max(1, width());
  h = std::max(1, height());
  if (m_back.size() != QSize(w, h)) {
    m_back = QImage(w, h, QImage::Format_RGB32);
    m_back.fill(Qt::black);
  }
  for (DisplayEntry &e : m_images) e.scaled = QImage();
  ApplyDisplayMode(DisplayMode(), false, false);
}

void CFullScreenWnd::moveEvent(QMoveEvent *event) {
  QWidget::moveEvent(event);
  // The origin of the client area, which in windowed mode can differ from the frame's position.
  const QPoint origin = mapToGlobal(QPoint(0, 0));
  xPos = origin.x();
  yPos = origin.y();
}

void CFullScreenWnd::paintEvent(QPaintEvent *event) {
  QPainter painter(this);
  // The picture is composed in m_back beforehand; this copies just the exposed parts, so
  // uncovering the window costs no decoding or scaling.
  for (const QRect &r : event->region()) painter.drawImage(r, m_back, r);
  PaintStereoCursor(painter);
  // The show's first picture on the screen: how long the show took to come up is read in the log
  // and in the timing marks of the show-start benchmarks.
  if (!m_bFirstPictureLogged && m_current.get() && !NeedsRead(m_current.get()) && !m_step.picture.get() &&
      !m_bInTransition) {
    m_bFirstPictureLogged = true;
    MarkTiming("show-picture");
    theApp.WriteLog(QStringLiteral("First picture on the screen"), QStringLiteral("FSW"));
  }
  // The next picture of a show is read once this one stands on the screen.
  if (Order() >= 2 && !bPreloaded && m_current.get() && !m_bInTransition) PostCommandMessage(this, ids::ID_PRELOAD_NEXT);
  // A panning mode starts its pan once the picture has been painted.
  if (!bPanDone && !bPanRun && DisplayMode() >= 13 && DisplayMode() <= 20 && m_current.get() && !m_bInTransition)
    PostCommandMessage(this, ids::ID_START_PANNING);
}

bool CFullScreenWnd::event(QEvent *event) {
  if (event->type() == AppMessageEvent::eventType()) {
    const auto &message = static_cast<const AppMessageEvent &>(*event);
    switch (message.message()) {
      case msg::WM_COMMAND: OnFullScreenCommand(int(message.wParam())); return true;
      case msg::WM_SHOWPICTURE: {
        // A picture named by its id (a page's link) is shown when it is still in the album.
        if (const auto id = PictureId(message.lParam())) {
          // A picture deleted since the message was posted leaves the show where it is, rather
          // than moving on to the next.
          if (MyPicture *picture = m_album ? m_album->PictureById(id) : nullptr)
            ShowNextPicture(message.wParam() != 0, picture);
          return true;
        }
        ShowNextPicture(message.wParam() != 0, nullptr);
        return true;
      }
      case msg::WM_STARTPLAYCMD:
      case msg::MM_MCINOTIFY:
        // In a synchronised show an album-wide command starts at the shown picture's nSyncTime, to
        // keep step with syncBase; a picture's own command starts at 0.
        HandlePlayCommandMessage(m_album, message, [this](const CPlayCommand &player) {
          MyPicture *shown = m_current.get();
          return (bSynchronized && !player.OwnedByPicture() && shown) ? shown->nSyncTime : 0;
        });
        return true;
      default:
        // The stereo display driver asks its attached windows to repaint.
        if (theApp.stereo().bStereoDisplay && message.message() == theApp.stereo().nStereoDisplayValue &&
            message.message() != 0) {
          if (message.wParam() == 0 && std::uintptr_t(message.lParam()) < 0x10000) repaint();
          return true;
        }
        break;
    }
  }
  return QWidget::event(event);
}
