// How the user drives the full-screen window: the key table, the mouse (a click advances, a drag
// moves the picture, the caption strip opens the picture information, the bottom strip opens the
// picture's URL), the wheel, and cropping through the rectangle tracker. FullScreenInput turns Qt's
// events into the window's commands and hands them to a FullScreenInputTarget, which the window
// implements; it decides nothing about layout or the show itself.
#pragma once

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <span>

class CTrackRect;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

// What the input depends on in the window's present state.
struct FullScreenInputState {
  int useNavigation = 0;         // the application's navigation word (0x1 keys step, 0x2 a click steps)
  int debug = 0;                 // the "Debug" setting (bit 1: the developer's keys)
  bool waitingForClick = false;  // a script waits for a click
  bool pictureShown = false;
  bool historyEmpty = true;     // nothing to go back to
  bool albumProtected = false;  // album flags 0x20000 and 0x20000000
  bool multipleShow = false;
  int cropMode = 0;            // 0 normal, 1 defining the crop rectangle, 2 cropping active
  bool rasterPicture = false;  // the shown picture is a raster picture (kinds 1-7)
  int stereoCursor = 0;        // 0 off, 1 second cursor, 3 red and cyan pair
  int clientHeight = 0;
  int captionHeight = 0;    // the caption strip at the bottom of the client
  int menuStripHeight = 0;  // the right-click strip at the bottom (the height of a menu bar)
  // Where the picture is drawn and at which zoom: client = picture * multiplier / divisor + origin.
  QPoint drawnOrigin;
  int zoomMultiplier = 1;
  int zoomDivisor = 1;
};

// Where the mouse is, for the cursor the window shows.
enum class FullScreenMouseZone {
  WaitingForClick,  // the crosshair
  Dragging,         // the four-way sizing cursor
  Picture,          // the arrow (or the stereo cursor); the navigation bar shows again
  CaptionStrip,     // the pen (with a link mark when the picture has a URL)
};

class FullScreenInputTarget {
 public:
  virtual ~FullScreenInputTarget() = default;
  virtual FullScreenInputState InputState() const = 0;
  // A program command (resources/ids: 32773 Next, 32794 Quit ...) or one of the window's own input
  // actions (ID_FS_...).
  // True when the command ran.
  virtual bool OnFullScreenCommand(int id) = 0;
  // ScrollBy: a virtual key (Left, Right, Up, Down, Page Up, Page Down, Home, End), 1 or 2 for a
  // wheel step up or down, or -1 with a drag's movement in dragDelta (last position - new one).
  virtual void OnFullScreenScroll(int key, bool absolute, int amount, QPoint dragDelta = {}) = 0;
  // Ctrl+wheel: one zoom step of 10 %, larger when toward the user (StepWheelZoom).
  virtual void OnFullScreenWheelZoom(bool towardUser) = 0;
  // The wheel with a stereo cursor on: move the second cursor (StereoOffsetAfterWheel).
  virtual void OnFullScreenStereoWheel(int delta) = 0;
  // The context menu at a point in client coordinates.
  virtual void OnFullScreenContextMenu(QPoint clientPos) = 0;
  // Custom tool n of the Tools list (command 34001 + n).
  virtual void OnFullScreenRunTool(int toolIndex) = 0;
  // The mouse moved (or the window asked for the move): cursor, navigation bar, auto-hide timer,
  // stereo cursor.
  virtual void OnFullScreenMouseMoved(QPoint clientPos, FullScreenMouseZone zone) = 0;
  // The crop tracker ended with a new rectangle, in picture coordinates, not empty.
  virtual void OnFullScreenCropDefined(QRect pictureRect) = 0;
  // The crop tracker's rectangle changed while tracking, or was restored: repaint without erasing.
  virtual void OnFullScreenTrackerChanged() = 0;
};

// One row of the key table: a virtual key, the modifiers it needs, and the command.
struct FullScreenKeyRow {
  enum Need : unsigned char {
    Plain,        // no Shift, Ctrl or Alt
    Any,          // whatever is held
    ShiftAny,     // Shift, with anything else
    ShiftOnly,    // Shift and nothing else
    ShiftNoCtrl,  // Shift without Ctrl (Alt may be held)
    Ctrl,         // Ctrl, with anything else
    NotCtrl,      // Ctrl not held
  };
  int virtualKey;
  Need need;
  int command;
  // Extra condition: 0 none, else one of the FullScreenKeyRow::If... values.
  unsigned char condition = 0;
};
namespace fskey {
constexpr unsigned char IfKeysStep = 1;  // UseNavigation bit 0x1
constexpr unsigned char IfDebug = 2;     // bit 1 of the "Debug" setting
constexpr unsigned char IfWaiting = 3;   // a script waits for a click
constexpr unsigned char IfNotWaiting = 4;
constexpr unsigned char IfPicture = 5;       // a picture is shown
constexpr unsigned char IfHistory = 6;       // the go-back history is not empty
constexpr unsigned char IfNotProtected = 7;  // the album is not protected
}  // namespace fskey

// The key table, in the order it is searched; the first row that matches decides.
std::span<const FullScreenKeyRow> FullScreenKeyTable();
// The command of a key with these modifiers (1 Shift, 2 Ctrl, 4 Alt, as custom tools name them) in
// this state, or 0. Scroll keys (the arrows, Page Up
// and Down, Home, End) give -1: they scroll (ScrollBy with the key, Ctrl as the absolute flag).
// The Applications key gives -2: the context menu at the mouse.
int FullScreenKeyCommand(int virtualKey, int modifiers, const FullScreenInputState &state);

// Between the window's client and the shown picture's pixels through the drawn origin and the zoom
// (client = picture * multiplier / divisor + origin).
QRect ClientToPicture(const QRect &client, const FullScreenInputState &state);
QRect PictureToClient(const QRect &picture, const FullScreenInputState &state);

// Ctrl+wheel: multiplies the multiplier (toward the user) or the divisor by 1.1; when 110 / 100
// leaves a factor unchanged, that factor is multiplied by 11 and the other one by 10.
void StepWheelZoom(int &multiplier, int &divisor, bool towardUser);
// The stereo cursor's offset after a wheel step.
int StereoOffsetAfterWheel(int mode, int offset, int delta);

// The window hands its key, mouse and wheel events here (with mouse tracking on, so that moves
// without a button arrive too) and keeps the events it is told were used.
class FullScreenInput {
 public:
  explicit FullScreenInput(FullScreenInputTarget &target);

  // The crop tracker the window keeps (null when none); presses in cropping mode 1 go to it.
  void SetCropTracker(CTrackRect *tracker) { m_tracker = tracker; }
  CTrackRect *CropTracker() const { return m_tracker; }

  // Each returns true when the event was used. The last key word (Alt 0x40000, Ctrl 0x20000,
  // Shift 0x10000, the virtual key) goes to the application on every key press.
  bool KeyPress(QKeyEvent *event);
  bool MousePress(QMouseEvent *event);
  bool MouseRelease(QMouseEvent *event);
  bool MouseMove(QMouseEvent *event);
  bool Wheel(QWheelEvent *event);
  // A move the window makes itself (after a scroll, to redraw the stereo cursor).
  void ForceMouseMove(QPoint clientPos);

  // The point of the last left press in client coordinates; (-1, -1) when none, and after a
  // script's wait was cancelled.
  QPoint PickedPoint() const { return m_picked; }
  bool IsDragging() const { return m_dragging; }
  QPoint LastMousePos() const { return m_lastMouse; }

  // Runs the key table's command for a key as a keyboard press would (the joystick's "as the C
  // key" commands). False when the key means nothing in this state.
  bool RunKey(int virtualKey, int modifiers);

 private:
  bool InCaptionStrip(QPoint pos, const FullScreenInputState &state) const;
  void Click(QPoint pos, const FullScreenInputState &state);
  void LeftReleased(QPoint pos, const FullScreenInputState &state);
  void RightReleased(QPoint pos, const FullScreenInputState &state);
  void FinishCropTracking(QPoint pos, const FullScreenInputState &state);
  void MoveTo(QPoint pos, const FullScreenInputState &state);

  FullScreenInputTarget &m_target;
  CTrackRect *m_tracker = nullptr;
  QPoint m_picked{-1, -1};
  QPoint m_lastMouse{-1, -1};
  bool m_dragging = false;
  bool m_trackingCrop = false;
  bool m_rightConsumed = false;  // the right press ended a wait, a tracking or the show
};
