// The full-screen window's key table and its mouse and wheel handling.
#include "slideshow/fullscreeninput.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <numeric>

#include "core/app.h"
#include "resources/ids.h"
#include "slideshow/trackrect.h"
#include "windows/commands/appcommandkeys.h"
#include "windows/virtualkeys.h"

namespace {

using Row = FullScreenKeyRow;
using namespace fskey;

// Both markers are negative, which keeps them apart from 0, the answer when no row matches; RunKey
// handles them before it passes anything on as a command.
constexpr int kScroll = -1;       // the key scrolls the picture
constexpr int kContextMenu = -2;  // the key opens the context menu at the mouse

constexpr int kShift = 1, kCtrl = 2, kAlt = 4;

// A click is a press and a release at most this many pixels apart on each axis.
constexpr int kClickSlop = 8;

// Order matters where rows share a key. The IfWaiting rows stand before the plain Esc and browser
// Stop rows, so Esc first cancels a script's wait and quits the show only when none is pending.
// Likewise the Plain row for the multiply key must precede its Any row, which would otherwise take
// every press.
constexpr Row kKeyTable[] = {
    {vk::kEscape, Row::Any, ids::ID_FS_CANCEL_CLICK_WAIT, IfWaiting},
    {vk::kBrowserStop, Row::Any, ids::ID_FS_CANCEL_CLICK_WAIT, IfWaiting},
    {vk::kEscape, Row::Any, ids::ID_QUIT_SLIDESHOW},
    {vk::kBrowserStop, Row::Any, ids::ID_QUIT_SLIDESHOW},
    {vk::kSpace, Row::Plain, ids::ID_NEXT_PICTURE, IfKeysStep},
    {vk::kBack, Row::Plain, ids::ID_PREVIOUS_PICTURE, IfKeysStep},
    {'B', Row::Plain, ids::ID_PREVIOUS_PICTURE, IfKeysStep},
    {'S', Row::Plain, ids::ID_AUTOMATIC_SLIDESHOW2},
    {vk::kPause, Row::Plain, ids::ID_AUTOMATIC_SLIDESHOW2},
    {'P', Row::Plain, ids::ID_MULTIPLE_SLIDESHOW2},
    {'F', Row::Plain, ids::ID_MAXIMIZED},
    {'I', Row::Plain, ids::ID_NORMAL_SIZE},
    {'I', Row::ShiftOnly, ids::ID_FS_TOGGLE_COLOR_MATCHING, IfDebug},
    {'H', Row::Plain, ids::ID_FS_FIT_HEIGHT},
    {'V', Row::Plain, ids::ID_FS_FIT_WIDTH},
    {'Z', Row::Plain, ids::ID_FS_ZOOM_IN_STEP},
    {'Z', Row::ShiftAny, ids::ID_FS_ZOOM_OUT_STEP},
    {'M', Row::Plain, ids::ID_FS_SMART_DEFAULT},
    {'C', Row::Plain, ids::ID_SHOW_COMMENT},
    {'C', Row::ShiftNoCtrl, ids::ID_FS_INFO_POPUP_TOGGLE},
    {'C', Row::Ctrl, ids::ID_COPY_PICTURE, IfNotProtected},
    {'K', Row::Plain, ids::ID_FS_CROP_CYCLE},
    {'Q', Row::Plain, ids::ID_FS_TOGGLE_ANIMATION},
    {'A', Row::Plain, ids::ID_FS_RESTART_PLAY},
    {vk::kLeft, Row::Ctrl, ids::ID_FS_FRAME_BACK},
    {vk::kRight, Row::Ctrl, ids::ID_FS_FRAME_FORWARD},
    {vk::kLeft, Row::NotCtrl, kScroll},
    {vk::kRight, Row::NotCtrl, kScroll},
    {vk::kUp, Row::Any, kScroll},
    {vk::kDown, Row::Any, kScroll},
    {vk::kPrior, Row::Any, kScroll},
    {vk::kNext, Row::Any, kScroll},
    {vk::kHome, Row::Any, kScroll},
    {vk::kEnd, Row::Any, kScroll},
    {vk::kApps, Row::Any, kContextMenu},
    {vk::kMultiply, Row::Plain, ids::ID_FS_RELOAD_PAN},
    {vk::kMultiply, Row::Any, ids::ID_FS_PAN_AGAIN},  // panning runs again without a reload
    {vk::kBrowserRefresh, Row::Any, ids::ID_FS_RELOAD, IfPicture},
    {vk::kBrowserBack, Row::Any, ids::ID_GO_BACK, IfHistory},
};

bool ModifiersMatch(Row::Need need, int mods) {
  const bool shift = mods & kShift, ctrl = mods & kCtrl, alt = mods & kAlt;
  switch (need) {
    case Row::Plain:
      return !shift && !ctrl && !alt;
    case Row::Any:
      return true;
    case Row::ShiftAny:
      return shift;
    case Row::ShiftOnly:
      return shift && !ctrl && !alt;
    case Row::ShiftNoCtrl:
      return shift && !ctrl;
    case Row::Ctrl:
      return ctrl;
    case Row::NotCtrl:
      return !ctrl;
  }
  return false;
}

// An unknown condition number counts as not met, so a row carrying one never matches.
bool ConditionHolds(unsigned char condition, const FullScreenInputState &state) {
  switch (condition) {
    case 0:
      return true;
    case IfKeysStep:
      return state.useNavigation & 0x1;
    case IfDebug:
      return state.debug & 0x2;
    case IfWaiting:
      return state.waitingForClick;
    case IfNotWaiting:
      return !state.waitingForClick;
    case IfPicture:
      return state.pictureShown;
    case IfHistory:
      return !state.historyEmpty;
    case IfNotProtected:
      return !state.albumProtected;
    default:
      return false;
  }
}

// Modifiers other than these three are dropped, so KeyPress can test for Alt alone by comparing
// with kAlt.
int ModifiersOf(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? kShift : 0) | (modifiers & Qt::ControlModifier ? kCtrl : 0) |
         (modifiers & Qt::AltModifier ? kAlt : 0);
}

// Multiplies a factor by 11/10 in whole numbers; false when the result would not fit.
bool Times110(int &value, int by) {
  // The limit guards the product before the division, and value is untouched on refusal. With by =
  // 100 the factor grows by a tenth, with by = 10 it becomes eleven times as large.
  if (value > INT_MAX / 110) return false;
  value = value * 110 / by;
  return true;
}

}  // namespace

std::span<const FullScreenKeyRow> FullScreenKeyTable() { return kKeyTable; }

// A row whose condition fails does not end the search. Ctrl+C in a protected album finds no other
// row and gives 0, which lets KeyPress go on to the application's keys.
int FullScreenKeyCommand(int virtualKey, int modifiers, const FullScreenInputState &state) {
  for (const Row &row : kKeyTable)
    if (row.virtualKey == virtualKey && ModifiersMatch(row.need, modifiers) && ConditionHolds(row.condition, state))
      return row.command;
  return 0;
}

// Normalizing accepts a rectangle dragged up or to the left, and the lower bound of 1 prevents a
// division by zero. At zoom 11/10 with origin x 20, client x 130 becomes (130 - 20) * 10 / 11 =
// 100. Division truncates, so a small rectangle on an enlarged picture can come out with width or
// height 0; FinishCropTracking checks for that.
QRect ClientToPicture(const QRect &client, const FullScreenInputState &state) {
  const qint64 mul = std::max(1, state.zoomMultiplier), div = std::max(1, state.zoomDivisor);
  const QRect r = client.normalized();
  return QRect(int((r.left() - state.drawnOrigin.x()) * div / mul), int((r.top() - state.drawnOrigin.y()) * div / mul),
               int(r.width() * div / mul), int(r.height() * div / mul));
}

// Scales first and then adds the origin: picture x 100 at 11/10 with origin 20 gives 130. Because
// both directions truncate, a round trip can lose a pixel.
QRect PictureToClient(const QRect &picture, const FullScreenInputState &state) {
  const qint64 mul = std::max(1, state.zoomMultiplier), div = std::max(1, state.zoomDivisor);
  return QRect(int(picture.left() * mul / div + state.drawnOrigin.x()),
               int(picture.top() * mul / div + state.drawnOrigin.y()), int(picture.width() * mul / div),
               int(picture.height() * mul / div));
}

// The zoom is multiplier / divisor, and a step away from the user grows the divisor instead of
// shrinking the multiplier. From 1/1 toward the user, 1 * 110 / 100 stays 1, so the fraction
// becomes 11/10; the next step gives 12/10, reduced to 6/5; the one after leaves 6 unchanged again
// and gives 66/50, reduced to 33/25.
void StepWheelZoom(int &multiplier, int &divisor, bool towardUser) {
  int &grown = towardUser ? multiplier : divisor;
  int &other = towardUser ? divisor : multiplier;
  int next = grown;
  if (!Times110(next, 100)) return;
  if (next != grown) {
    grown = next;
  } else {
    // Too small a factor for a tenth: the fraction takes one more decimal instead.
    int scaled = grown, otherScaled = other;
    // Both new factors are checked on copies before either is written, so a refused step leaves
    // the zoom as it was.
    if (!Times110(scaled, 10) || otherScaled > INT_MAX / 10) return;
    grown = scaled;
    other = otherScaled * 10;
  }
  // Many steps would overflow the two factors: keep the fraction in its lowest terms.
  const int common = std::gcd(multiplier, divisor);
  if (common > 1) {
    multiplier /= common;
    divisor /= common;
  }
}

// Mode 3 shifts the offset by a fixed amount, 3 for a delta of 120; mode 1 scales it, so 500
// becomes 500 * 994 / 1000 = 497.
int StereoOffsetAfterWheel(int mode, int offset, int delta) {
  int next = offset;
  if (mode == 3)
    next = offset - delta / 40;
  else if (mode == 1)
    next = int(qint64(offset) * (1000 - delta / 20) / 1000);
  // Integer division can swallow a step: in mode 1, offset 100 with delta -120 gives 100 * 1006 /
  // 1000 = 100. Moving by one instead keeps the wheel effective, also from offset 0 and for small
  // deltas.
  if (next == offset) next = offset + (delta > 0 ? -1 : 1);
  return next;
}

// The target is kept by reference and must outlive this object.
FullScreenInput::FullScreenInput(FullScreenInputTarget &target) : m_target(target) {}

bool FullScreenInput::RunKey(int virtualKey, int modifiers) {
  const FullScreenInputState state = m_target.InputState();
  const int command = FullScreenKeyCommand(virtualKey, modifiers, state);
  if (command == kScroll) {
    // Ctrl+Left and Ctrl+Right match the frame rows, so the absolute flag can be set only for the
    // other scroll keys.
    m_target.OnFullScreenScroll(virtualKey, modifiers & kCtrl, 1);
  } else if (command == kContextMenu) {
    // As a right-button release at the mouse.
    RightReleased(m_lastMouse, state);
  } else if (command != 0) {
    m_target.OnFullScreenCommand(command);
  }
  // A matched key counts as used even if the target reports that the command did not run, so
  // KeyPress does not try it as an application key as well.
  return command != 0;
}

bool FullScreenInput::KeyPress(QKeyEvent *event) {
  const int key = VirtualKeyFromEvent(*event);
  const int mods = ModifiersOf(event->modifiers());
  // Stored ahead of every early return and before any command is sent, so the word already
  // describes this press when the command runs.
  theApp.input().nLastKey =
      (mods & kAlt ? 0x40000 : 0) | (mods & kCtrl ? 0x20000 : 0) | (mods & kShift ? 0x10000 : 0) | (key & 0xFFFF);
  // Esc ends a crop rectangle being drawn before it can end the show.
  if (m_trackingCrop && key == vk::kEscape) {
    m_trackingCrop = false;
    m_tracker->CancelTrack();
    m_target.OnFullScreenTrackerChanged();
    // Without a picked point, the left release still to come is not taken for a click.
    m_picked = {-1, -1};
    return true;
  }
  // Custom tools are asked before the key table, so a tool's key takes precedence over a built-in
  // one.
  const int tool = CustomToolForKey(*event);
  if (tool >= 0) {
    m_target.OnFullScreenRunTool(tool);
    return true;
  }
  // Must come before RunKey: the NotCtrl row for Left also accepts Alt and would scroll the
  // picture.
  if (key == vk::kLeft && mods == kAlt) {
    m_target.OnFullScreenCommand(ids::ID_GO_BACK);
    return true;
  }
  if (key != 0 && RunKey(key, mods)) return true;
  if (const int command = CommandForApplicationKey(event->key(), true)) {
    m_target.OnFullScreenCommand(command);
    return true;
  }
  // The system keys (Alt with a key, F10) never reach the system while the show has the focus.
  return (mods & kAlt) || key == vk::kF1 + 9;
}

// With a client height of 600 and a strip of 20, the strip starts at y = 580. The height test
// keeps a position below the client from counting as the strip when there is none.
bool FullScreenInput::InCaptionStrip(QPoint pos, const FullScreenInputState &state) const {
  return state.captionHeight > 0 && pos.y() >= state.clientHeight - state.captionHeight;
}

void FullScreenInput::Click(QPoint pos, const FullScreenInputState &state) {
  if (InCaptionStrip(pos, state))
    m_target.OnFullScreenCommand(ids::ID_FS_INFO_POPUP_STRIP);
  else if (state.useNavigation & 0x2)
    m_target.OnFullScreenCommand(ids::ID_NEXT_PICTURE);
}

bool FullScreenInput::MousePress(QMouseEvent *event) {
  const QPoint pos = event->position().toPoint();
  const FullScreenInputState state = m_target.InputState();
  if (event->button() == Qt::LeftButton) {
    // Set before any command goes out, so the target can already read the point through
    // PickedPoint.
    m_picked = pos;
    if (state.waitingForClick) {
      m_target.OnFullScreenCommand(ids::ID_FS_CLICK_WAIT_DONE);
      return true;
    }
    if (state.cropMode == 1 && m_tracker && state.rasterPicture && !state.multipleShow) {
      // The strip gets the press only where the tracker reports no hit, so a part of the crop
      // rectangle lying over the strip can still be grabbed.
      if (m_tracker->HitTest(pos) < 0 && InCaptionStrip(pos, state)) {
        m_picked = {-1, -1};
        m_target.OnFullScreenCommand(ids::ID_FS_INFO_POPUP_STRIP);
        return true;
      }
      m_tracker->BeginTrack(pos, false);
      m_trackingCrop = true;
      m_target.OnFullScreenTrackerChanged();
      return true;
    }
    if (InCaptionStrip(pos, state)) {
      // The popup takes over: the release that follows is no second click.
      m_dragging = false;
      m_picked = {-1, -1};
      m_target.OnFullScreenCommand(ids::ID_FS_INFO_POPUP_STRIP);
      return true;
    }
    m_dragging = !state.multipleShow;
    // The first drag movement is measured from the press, not from an older mouse position.
    m_lastMouse = pos;
    return true;
  }
  if (event->button() == Qt::RightButton) {
    // Cleared on each right press, so a flag left over from a press whose release never arrived
    // cannot swallow this one's release.
    m_rightConsumed = false;
    if (state.waitingForClick) {
      m_picked = {-1, -1};
      m_rightConsumed = true;
      m_target.OnFullScreenCommand(ids::ID_FS_CANCEL_CLICK_WAIT);
      return true;
    }
    if (m_trackingCrop) {
      // The right button cancels the tracking; the press then counts as the left release.
      m_trackingCrop = false;
      m_rightConsumed = true;
      m_tracker->CancelTrack();
      m_target.OnFullScreenTrackerChanged();
      // If the pointer is still within the click distance of the press, this acts as a click. It
      // also clears the picked point, so the real left release later does nothing.
      LeftReleased(pos, state);
      return true;
    }
    if (event->buttons() & Qt::LeftButton) {
      // Marks the coming release as used; otherwise it would open the context menu while the show
      // is quitting.
      m_rightConsumed = true;
      m_target.OnFullScreenCommand(ids::ID_QUIT_SLIDESHOW);
    }
    return true;
  }
  return false;
}

// Only the two end points are compared, so a drag that returns to its start still counts as a
// click. After a press at (100, 100), a release at (108, 92) is a click and one at (109, 100) is
// not.
void FullScreenInput::LeftReleased(QPoint pos, const FullScreenInputState &state) {
  if (m_picked.x() >= 0 && std::abs(pos.x() - m_picked.x()) <= kClickSlop &&
      std::abs(pos.y() - m_picked.y()) <= kClickSlop)
    Click(pos, state);
  m_dragging = false;
  m_picked = {-1, -1};
}

void FullScreenInput::FinishCropTracking(QPoint pos, const FullScreenInputState &state) {
  m_trackingCrop = false;
  m_tracker->TrackTo(pos);
  if (m_tracker->EndTrack()) {
    const QRect picture = ClientToPicture(m_tracker->rcTrack, state);
    m_picked = {-1, -1};
    // A narrow rectangle can shrink to nothing in picture pixels: 3 client pixels at zoom 4/1 give
    // 3 / 4 = 0. The tracker's rcData then keeps its earlier value and no crop is reported.
    if (picture.width() != 0 && picture.height() != 0) {
      m_tracker->rcData = picture;
      m_target.OnFullScreenCropDefined(picture);
    }
    m_target.OnFullScreenTrackerChanged();
    return;
  }
  // EndTrack gave no rectangle, so the press and release are judged as an ordinary click.
  m_tracker->CancelTrack();
  m_target.OnFullScreenTrackerChanged();
  LeftReleased(pos, state);
}

// Also reached from the Applications key with the last mouse position, so that key opens the URL
// when the mouse rests on the bottom strip.
void FullScreenInput::RightReleased(QPoint pos, const FullScreenInputState &state) {
  if (state.menuStripHeight > 0 && pos.y() >= state.clientHeight - state.menuStripHeight)
    m_target.OnFullScreenCommand(ids::ID_FS_OPEN_URL);
  else
    m_target.OnFullScreenContextMenu(pos);
}

bool FullScreenInput::MouseRelease(QMouseEvent *event) {
  const QPoint pos = event->position().toPoint();
  const FullScreenInputState state = m_target.InputState();
  switch (event->button()) {
    case Qt::LeftButton:
      if (m_trackingCrop)
        FinishCropTracking(pos, state);
      else
        LeftReleased(pos, state);
      return true;
    case Qt::RightButton:
      if (m_rightConsumed) {
        m_rightConsumed = false;
        return true;
      }
      RightReleased(pos, state);
      return true;
    case Qt::MiddleButton:
      // A middle release without Shift is left to the caller.
      if (!(event->modifiers() & Qt::ShiftModifier)) return false;
      if (state.stereoCursor != 0)
        m_target.OnFullScreenCommand(ids::ID_FS_STEREO_CURSOR_OFF);
      else
        m_target.OnFullScreenCommand(event->modifiers() & Qt::ControlModifier ? ids::ID_FS_STEREO_CURSOR_ANAGLYPH
                                                                              : ids::ID_FS_STEREO_CURSOR);
      return true;
    case Qt::BackButton:
      m_target.OnFullScreenCommand(ids::ID_GO_BACK);
      return true;
    default:
      return false;
  }
}

bool FullScreenInput::MouseMove(QMouseEvent *event) {
  const QPoint pos = event->position().toPoint();
  if (m_trackingCrop) {
    m_tracker->TrackTo(pos);
    m_target.OnFullScreenTrackerChanged();
    m_lastMouse = pos;
    return true;
  }
  // An event at an unchanged position is not reported. m_lastMouse is updated only afterwards,
  // because MoveTo needs the old point for the drag distance.
  if (pos != m_lastMouse) MoveTo(pos, m_target.InputState());
  m_lastMouse = pos;
  return true;
}

// Reports the move even when the position is unchanged, which MouseMove would suppress.
void FullScreenInput::ForceMouseMove(QPoint clientPos) {
  MoveTo(clientPos, m_target.InputState());
  m_lastMouse = clientPos;
}

void FullScreenInput::MoveTo(QPoint pos, const FullScreenInputState &state) {
  if (state.waitingForClick) {
    m_target.OnFullScreenMouseMoved(pos, FullScreenMouseZone::WaitingForClick);
    return;
  }
  if (m_dragging) {
    // The distance is old minus new: dragging from (100, 50) to (110, 50) passes (-10, 0).
    m_target.OnFullScreenScroll(-1, false, 1, m_lastMouse - pos);
    m_target.OnFullScreenMouseMoved(pos, FullScreenMouseZone::Dragging);
    return;
  }
  m_target.OnFullScreenMouseMoved(
      pos, InCaptionStrip(pos, state) ? FullScreenMouseZone::CaptionStrip : FullScreenMouseZone::Picture);
}

bool FullScreenInput::Wheel(QWheelEvent *event) {
  const int delta = event->angleDelta().y();
  // A purely horizontal wheel movement has no vertical part and is left unused.
  if (delta == 0) return false;
  // Shift is tested first, so Shift with the wheel is consumed without effect even when Ctrl is
  // also held.
  if (event->modifiers() & Qt::ShiftModifier) return true;
  if (event->modifiers() & Qt::ControlModifier) {
    // Rotated toward the user the wheel reports a negative delta: the picture grows.
    m_target.OnFullScreenWheelZoom(delta < 0);
    return true;
  }
  if (m_target.InputState().stereoCursor != 0)
    m_target.OnFullScreenStereoWheel(delta);
  else
    m_target.OnFullScreenScroll(delta > 0 ? 1 : 2, false, 1);
  return true;
}
