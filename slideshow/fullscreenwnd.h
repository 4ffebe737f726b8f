// CFullScreenWnd: the window in which pictures are viewed one at a time and slideshows run. The
// thumbnail view opens it for its album and a first picture; the window then shows that picture
// in the display mode it asks for (normal, fitted, zoomed, smart sizing, fitted to one axis,
// panned), steps through the album in the order of the application's slideshow mode word
// (one picture, in order, selected, random, shuffled; automatic and several per screen), plays the
// transitions between pictures through the transition engine and the play commands of the album
// and its pictures, and ends when the user quits. At most one exists; theApp.slideshow() points to
// it while it is open.
//
// Everything is drawn into one back buffer (an image of the client's size) that paintEvent only
// copies, so that what the window shows can be read back. The picture's converted display image is
// kept between paints and only made again for another picture, frame or size. Time (panning, the
// length of a transition) comes from a clock that tests replace.
//
// The class is spread over files by concern: fullscreenwnd.cpp (life cycle, showing a picture,
// timers, commands), fullscreenwnd_draw.cpp (layout, zoom, scrolling, panning, drawing),
// fullscreenwnd_show.cpp (the steps of the show, transitions, preloading), fullscreenwnd_input.cpp
// (keys, mouse, wheel, context menu, copy, wallpaper, go back, cropping).
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "core/picturehandle.h"
#include "imaging/dib.h"
#include "slideshow/fullscreeninput.h"
#include "slideshow/fullscreenvideo.h"
#include "slideshow/playcommand.h"
#include "slideshow/showdecoder.h"
#include "windows/commands/cmdui.h"

class CQuirvelDoc;
class CQuirvelView;
class MyPicture;
class ScreenSaverInhibitor;
class QMenu;
class QPainter;
class PrintScreenGuard;
class CTrackRect;
class FullScreenJoystick;
struct FullScreenMenuState;

// The clock of panning and of the show's time base, in milliseconds; tests install one they move
// by hand.
class FullScreenClock {
 public:
  virtual ~FullScreenClock() = default;
  virtual qint64 NowMs() const = 0;
};

// Kinds of pictures the window does not draw itself: an HTML page is shown by a page view and a
// video by a player, which the program installs. Without one such a picture shows its thumbnail in
// an outline, as a picture whose bits cannot be read does.
class FullScreenHtmlView {
 public:
  virtual ~FullScreenHtmlView() = default;
  // Places the view over the rectangle of the window's client and shows the page.
  virtual bool Navigate(const QString &path, const QRect &rect) = 0;
  virtual void SetRect(const QRect &rect) = 0;
  virtual void Refresh() = 0;
};
struct FullScreenMediaFactories {
  std::function<std::unique_ptr<FullScreenHtmlView>(QWidget *owner)> createHtmlView;
  std::function<std::unique_ptr<FullScreenVideoPlayer>(QWidget *owner, bool directShowMode)> createVideoPlayer;
};
FullScreenMediaFactories &TheFullScreenMediaFactories();

// Where joystick n is read from: "/dev/input/js<n>" unless a pattern was set (JoystickDevice).

// Makes the album windows' show commands open this window; the program calls it at start-up.
void InstallFullScreenWindow();

class CNavBar;

class CFullScreenWnd : public QWidget,
                       public CommandMapTarget,
                       public PlayCommandScreen,
                       public FullScreenInputTarget {
  Q_OBJECT
 public:
  // The timers, by the ids the window has always used.
  enum TimerId { kDelayTimer = 1, kAnimationTimer = 2, kHideMouseTimer = 3, kJoystickTimer = 77 };
  static constexpr int kHistoryLimit = 250;

  CFullScreenWnd(CQuirvelView *view, CQuirvelDoc *album);
  ~CFullScreenWnd() override;

  // The open window, or null.
  static CFullScreenWnd *Instance();

  // --- showing ---
  int ShowPicture(MyPicture *picture, bool addToHistory, bool armTimer, bool afterTransition);
  int ShowNextPicture(bool previous, MyPicture *picture);
  int ApplyDisplayMode(int mode, bool reset, bool noRedraw);
  int SmartAdjust(bool store);
  int ScrollBy(int key, bool absolute, int amount);
  bool PlayTransitionTo(MyPicture *next);
  void ToggleAutomatic();
  void OnAutomaticSlideshow();
  void ToggleMultiple();
  void NextMultiCell(bool first);
  void PreloadNext();
  void OnGoBack();
  void OnCopy();
  void OnQuitSlideshow();
  void SetCropTracker(const RECT &rect);
  // Runs a command of the window (menu, key table, navigation bar, joystick map); a command that
  // is not the window's goes to the album view. False when nothing ran it or it does nothing now.
  bool OnFullScreenCommand(int id) override;
  // The picture information popup over the window for the shown picture (state word as the
  // popup takes it); closes the open one first.
  void OpenInfoPopup(int state);
  QWidget *InfoPopup() const { return pInfoPopup; }
  // The second cursor for stereo pictures: 0 off, 1 a second arrow half the width to the right,
  // 3 a red and cyan pair.
  void SetStereoCursor(int mode);
  int StereoCursor() const { return nStereoCursor; }
  int StereoOffset() const { return nStereoOffset; }
  // Whether this window switched the stereo display to 3-D (it switches it back when it closes).
  bool StereoSwitchedOn() const { return bStereoOn; }
  // The crop tracker (null before a show placed one) and the joystick (null when off).
  CTrackRect *CropTracker() const { return m_tracker.get(); }
  FullScreenJoystick *Joystick() const { return m_joystick; }
  FullScreenInput &Input() { return *m_input; }
  // The context menu while it is open (it closes by itself), for the tests to choose from.
  QMenu *ContextMenu() const { return m_menu; }

  // --- FullScreenInputTarget ---
  FullScreenInputState InputState() const override;
  void OnFullScreenScroll(int key, bool absolute, int amount, QPoint dragDelta = {}) override;
  void OnFullScreenWheelZoom(bool towardUser) override;
  void OnFullScreenStereoWheel(int delta) override;
  void OnFullScreenContextMenu(QPoint clientPos) override;
  void OnFullScreenRunTool(int toolIndex) override;
  void OnFullScreenMouseMoved(QPoint clientPos, FullScreenMouseZone zone) override;
  void OnFullScreenCropDefined(QRect pictureRect) override;
  void OnFullScreenTrackerChanged() override;
  // What a timer does when it expires (the window's timers call it).
  void OnTimer(int id);
  // One step of a running pan (the pan timer calls it); false once the pan has ended.
  bool StepPanning();
  void StopPanning();

  // --- PlayCommandScreen ---
  MyPicture *ShownPicture() const override { return m_current.get(); }
  // The navigation bar, when the album shows one.
  CNavBar *NavigationBar() const { return m_navBar; }
  bool CursorHidden() const override { return m_bCursorHidden; }

  // --- state, as the other parts of the program and the tests read it ---
  CQuirvelDoc *Album() const;
  CQuirvelView *View() const;
  const QImage &BackBuffer() const { return m_back; }
  // The player of the shown video, or null.
  FullScreenVideoPlayer *VideoPlayer() const { return m_video.get(); }
  int DisplayMode() const { return int(nDisplayMode & 0xFFFF); }
  std::uint32_t DisplayModeWord() const { return nDisplayMode; }
  int ZoomStep() const { return nZoomStep; }
  QPoint Origin() const { return {xOrg, yOrg}; }
  QSize ShownSize() const { return sizeShown; }
  int ZoomMultiplier() const { return zoomMultiplier; }
  int ZoomDivisor() const { return zoomDivisor; }
  int HistorySize() const { return int(backHistory.size()); }
  bool Preloaded() const { return bPreloaded; }
  bool Panning() const { return bPanRun; }
  bool IsTimerActive(int id) const;
  int TimerInterval(int id) const;
  QRect CommentRect() const { return rcComment; }
  int SmartMode() const { return nSmartMode; }
  int CropMode() const { return nCropMode; }
  bool CommentShown() const { return bShowComment; }
  bool InhibitingScreenSaver() const;

  // What the window's automation object does (its methods and the writable picture).
  std::uint32_t ModifySlideShowMode(std::uint32_t value, bool set);
  void StopAllSounds(bool all);
  void RedrawNow();
  // Builds the colour space pictures are taken to be encoded in from the album's ICM text and
  // display gamma; false when the album has no such text or the space cannot be built.
  bool SetupColorSpace();
  // The album's ICM text changed: the colour space is built again and the picture redrawn in it.
  void AlbumColorSpaceChanged();
  double ColorSpaceGamma() const { return m_dColorSpaceGamma; }
  bool ReloadShownPicture(bool unloadAll);
  void SetShownPicture(MyPicture *picture);
  bool GotoPicture(int index);
  // "x,y,0" in client coordinates: mode 0 where the cursor is, mode 1 where the user clicks next
  // (empty when the wait is cancelled); empty for other modes.
  QString MousePosition(int mode);

  // The application's nState: 2, plus 4 while the shown video plays, plus 8 while the shown
  // picture's play command holds the show on it or a pan runs (clients wait while either is set).
  int AutomationState() const;
  // Whether the shown picture's play command keeps the show on the picture now: it asks to be
  // waited for (option W) and plays, or its player is still busy.
  bool WaitsForPlayCommand() const;
  // The comment strip shown or not, as a script sets the album's bDisplayComment.
  void SetCommentShown(bool shown);
  // Makes the shown window owned by a window that a script named by its id (X11 only); false, and
  // a line in the log, where the window system does not allow it or no such window exists.
  bool TakeExternalOwner(std::uint32_t window);
  // Whether the PrintScreen key is held for this window's protected album (X11 only).
  bool HoldsPrintScreen() const;

  // Whether a picture of the show is being read on a worker thread; waiting for the reads (events
  // processed meanwhile) is for tests and benchmarks, which look at the window between steps.
  bool Reading() const { return m_decoder && !m_decoder->Idle(); }
  bool WaitForReads(int timeoutMs = 30000) { return !m_decoder || m_decoder->WaitIdle(timeoutMs); }
  // The picture a step waits for while it is read (null when no step waits).
  MyPicture *WaitingForPicture() const { return m_step.picture.get(); }

  // Tests: the clock (null: the real one) and the last message the window reported.
  void SetClock(FullScreenClock *clock);
  static void SetDefaultClock(FullScreenClock *clock);

 signals:
  // The shown picture changed (after it stands in the back buffer).
  void pictureShown();
  // A transition frame was copied into the back buffer.
  void transitionFrame(double progress);
  // A frame of the shown video was drawn into the back buffer.
  void videoFrame();
  // A picture read on a worker came back (before the window uses it).
  void pictureRead();

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void moveEvent(QMoveEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void wheelEvent(QWheelEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;
  bool event(QEvent *event) override;

 private:
  void MapCommands();
  void MapInputCommands();
  FullScreenMenuState MenuState() const;
  qint64 Now() const;
  // Leaving the shown picture: media stopped, bits freed.
  void LeavePicture(MyPicture *picture);
  // The shown picture left the album: nothing of it is kept, the window shows no picture until the
  // next step.
  void OnShownPictureRemoved();
  void ReportLoadFailure(MyPicture *picture, const QString &path);
  int PictureDelay(MyPicture *picture) const;
  void StartTimer(int id, int ms);
  void StopTimer(int id);
  int Order() const;
  void ShowCursorAgain();

  // Layout (fullscreenwnd_draw.cpp).
  QSize LayoutSize(MyPicture *picture) const;
  void FitAxis(int mode);
  // A zoom key: the next zoom step above (in) or below the factor shown, which need not be a step
  // itself (a fitted picture, the wheel's zoom). Such a factor stays a stop of its own while the
  // keys step around it, so that zooming in and out again comes back to it.
  void StepZoomKey(bool in);
  // A display-mode key: the mode applied (zoom keys step from the factor shown) and kept as the
  // default of pictures without a mode of their own; the sizing rule goes unless kept.
  void ApplyModeKey(int mode, bool relative, bool keepSmart = false);
  void SetZoomFromStep();
  int ResolveModeFor(MyPicture *picture);
  // Drawing into the back buffer.
  void Render();
  void RenderPicture(QPainter &painter, MyPicture *picture);
  void RenderComment(QPainter &painter);
  // The shown video's frame at its place (false: no frame yet), and a new frame's arrival.
  bool DrawVideoFrame(QPainter &painter);
  QRect VideoFrameRect(const QSize &frame) const;
  void OnVideoFrame();
  QRect CommentRectFor(QPainter &painter, const QString &text) const;
  QRect CellRect() const;
  // The picture's display image (bits converted once; a scaled copy per displayed size).
  const QImage &DisplayImage(MyPicture *picture);
  // What colour matching does to the pictures drawn now, as a key of the settings it depends on;
  // empty when pictures are drawn as they are.
  QString ColourMatchingKey() const;
  // A picture's bits (a whole picture, a rendered metafile or an animation frame) as drawn under
  // that colour matching.
  QImage MatchedImage(HDIB dib, const QString &matching) const;
  // The converted copy of bits under that colour matching; NULL when they are drawn as they are.
  HDIB ConvertForDisplay(HDIB dib, const QString &matching) const;
  const QImage &ScaledImage(MyPicture *picture, const QSize &size);
  void ForgetDisplayImage();
  void ForgetDisplayImageOf(MyPicture *picture);
  // A display image made by the read (without colour matching), and its copy at the drawn size.
  void InstallDisplayImage(MyPicture *picture, QImage image, QImage scaled);
  // Where the picture is drawn in the client for the layout in force, before even alignment.
  QRect DrawnRect(MyPicture *picture) const;
  // Whether a picture drawn at that size is drawn from a scaled copy kept between paints.
  bool ScaledCopyFits(const QSize &shown) const;
  // The size its bits must have to be drawn that large (empty: the whole picture).
  QSize BitsWanted(MyPicture *picture, const QSize &drawn) const;
  void Redraw();
  void RepaintAfterTransition();
  void StartPanning();
  // Renders the next picture as it would be laid out in the rectangle of the client it will
  // occupy; fills its destination rectangle.
  QImage RenderFor(MyPicture *picture, QRect *destination);

  // Sequence (fullscreenwnd_show.cpp).
  MyPicture *PickForward(MyPicture *from);
  bool LoadBitsForScreen(MyPicture *picture);
  // The rest of a step once its picture can be shown: transition, showing, automatic advance.
  void TakeStep(MyPicture *picture);
  // A step that waited for its picture is given up (the user went elsewhere).
  void DropWaitingStep();
  // Whether showing the picture needs its file read first.
  bool NeedsRead(MyPicture *picture) const;
  // Reads the picture's bits on a worker thread at the size it will be drawn; urgent for the
  // picture the user waits for, sharper to replace a reduced copy after a zoom.
  void RequestBits(MyPicture *picture, bool urgent, bool sharper = false);
  void OnPictureRead(ShowPictureDecoder::Result &result);
  void ReadSharperWhenZoomed();
  void StartAnimation(MyPicture *picture);
  // The next picture drawn ahead as its transition will end, when a transition leads to it.
  void DrawAhead(MyPicture *next);
  // Runs work with the layout computed for another picture, everything put back afterwards.
  void WithLayoutFor(MyPicture *picture, const std::function<void()> &work);

  // Input (fullscreenwnd_input.cpp).
  void ShowContextMenu(const QPoint &globalPos);
  void OnSetWallpaper();
  void SetCropMode(int mode);
  void ClearCrop();
  void ReloadPicture();
  void StepFrame(bool forward);
  void ToggleAnimation();
  void OpenPictureUrl();
  // Places the crop tracker over the shown picture and draws it (cropping mode 1).
  void RenderTracker(QPainter &painter);
  void PaintStereoCursor(QPainter &painter);
  void StartJoystick();
  // The stereo display (when the application opened its client): attached at creation, switched
  // to 3-D when the stereo plug-in is set to the stereo display, and back and detached at the end.
  void SetUpStereoDisplay();
  void ReleaseStereoDisplay();
  // The plug-ins' BeforeShow calls for the shown picture.
  void CallPluginsBeforeShow(MyPicture *picture);

 public:
  // --- members, in the window's order ---
  int xPos = 0, yPos = 0, w = 0, h = 0;
  int xOrg = 0, yOrg = 0;
  int zoomMultiplier = 1, zoomDivisor = 1;
  std::uint32_t nDisplayMode = 0;
  QPoint ptStartOrg;
  int nZoomStep = 1;
  QPoint ptDrawn;
  std::uint64_t nDefaultMode = 0;
  bool bEvenAlign = true;
  bool bWaitClick = false;
  QSize sizeShown, sizeNatural;
  bool bShowComment = true;
  bool bStereoComment = false;
  bool bStereoOn = false;
  int nSmartMode = 0;
  int nSmartModeDefault = 0;
  QRect rcComment;
  int nNextIndex = -1;
  int nMultiCell = 0;
  QPoint ptCell;
  int nCaptionHeight = 0;
  bool bPreloaded = false;
  // Whether the log was told that the show's first picture stands on the screen.
  bool m_bFirstPictureLogged = false;
  bool bWasAutomatic = false;
  bool bDragging = false;
  bool bPanRun = false, bPanDone = false;
  double dPanRate = 0;
  bool bPanPending = false;
  std::deque<PictureHandle> backHistory;
  QRect rcMedia, rcMediaPrev;
  bool bUncovered = false;
  bool bWindowed = false;
  bool bSynchronized = false;
  int nSyncTime = 0;
  qint64 syncBase = 0;  // ms of the clock at which the show's time 0 lies
  int nCropMode = 0;
  QPoint ptPicked{-1, -1};

 private:
  PictureHandle m_current;
  QPointer<CQuirvelView> m_view;
  QPointer<CQuirvelDoc> m_album;
  QImage m_back;
  // The display images of the shown picture and of the one read ahead: the bits converted once,
  // and a scaled copy for the size they are drawn at.
  struct DisplayEntry {
    PictureHandle picture;
    const void *bits = nullptr;
    int frame = -1;
    QString matching;  // the colour matching the image was converted with (empty: none)
    QImage image;
    QImage scaled;
    std::uint64_t used = 0;
  };
  DisplayEntry m_images[2];
  std::uint64_t m_imageUse = 0;
  DisplayEntry &EntryFor(MyPicture *picture);
  // The next picture of the show drawn ahead as it will stand on the screen (the end of its
  // transition), with the layout state it was drawn for.
  PictureHandle m_prePicture;
  QImage m_preRendered;
  QRect m_preDestination;
  QList<qint64> m_preKey;
  QList<qint64> LayoutKey() const;
  // The reads of the show's pictures, the step waiting for its picture, the picture read ahead,
  // and why a read failed (reported when the picture is shown).
  std::unique_ptr<ShowPictureDecoder> m_decoder;
  struct WaitingStep {
    PictureHandle picture;
    bool wasAutomatic = false;
  } m_step;
  PictureHandle m_readAhead;
  QHash<PictureId, QString> m_readErrors;
  // The pan under way: its start, length, distance, direction and the last position drawn.
  qint64 m_panStart = 0;
  double m_panSeconds = 0;
  int m_panDistance = 0;
  bool m_panVertical = false, m_panBackward = false;
  int m_panPosition = -1;
  int m_panSteps = 0;
  QTimer m_panTimer;
  QTimer m_timers[4];
  std::unique_ptr<FullScreenHtmlView> m_html;
  std::unique_ptr<FullScreenVideoPlayer> m_video;
  PictureHandle m_videoPicture;  // the picture m_video plays
  std::unique_ptr<ScreenSaverInhibitor> m_inhibitor;
  CNavBar *m_navBar = nullptr;  // a child: the album asked for the navigation bar
  FullScreenClock *m_clock = nullptr;
  bool m_bCursorHidden = false;
  bool m_bClosing = false;
  bool m_bInTransition = false;
  QRect m_savedGeometry;
  // The PrintScreen key held for a protected album.
  std::unique_ptr<PrintScreenGuard> m_printScreen;
  void GuardPrintScreen();
  // The factor between two zoom steps that the zoom keys started from (0/0: none).
  int m_zoomStopMultiplier = 0, m_zoomStopDivisor = 0;
  std::unique_ptr<FullScreenInput> m_input;
  std::unique_ptr<CTrackRect> m_tracker;
  FullScreenJoystick *m_joystick = nullptr;  // a child; null when the joystick is off
  QPointer<QMenu> m_menu;
  QPointer<QWidget> pInfoPopup;
  int nStereoCursor = 0;
  int nICMMode = 2;  // colour matching of the window: 2 on (from the start), 0 off (the developer's Shift+I)
  // The album's display gamma pictures are taken as encoded with (on the display's end points);
  // 0: no colour space of the album's own.
  double m_dColorSpaceGamma = 0;
  bool m_keyDriven = false;  // a key of the key table is being handled
  int nStereoOffset = 0;
};
