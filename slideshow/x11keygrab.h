// What the full-screen window asks of an X11 session: the PrintScreen key held by this program
// while a protected album is shown, so that the desktop's screenshot tools do not get it, and the
// window of another program that a script named as the owner of the show's window (and the
// screen saver's preview, the window it is drawn in).
//
// The key is grabbed on the root window for every combination of Shift, Ctrl, Alt and Super (and
// with Caps Lock and Num Lock on or off, since X11 matches modifiers exactly); its presses then come
// to this program, which does nothing with them. A grab that the X server refuses (another program
// holds the key) is reported. Other window systems (Wayland, no display at all) give no program
// such a grab: the guard is then inactive and says why.
#pragma once

#include <QtCore/QSize>
#include <QtCore/QString>
#include <cstdint>
#include <memory>
#include <optional>

struct xcb_connection_t;

class PrintScreenGuard {
 public:
  // Grabs through the program's own X11 connection, when it runs on X11.
  PrintScreenGuard();
  // Grabs through the given connection on the root window of its first screen (tests).
  explicit PrintScreenGuard(xcb_connection_t *connection);
  ~PrintScreenGuard();
  PrintScreenGuard(const PrintScreenGuard &) = delete;
  PrintScreenGuard &operator=(const PrintScreenGuard &) = delete;

  // Whether every combination of the key is held.
  bool Active() const { return m_active; }
  // Why the key is not (or not wholly) held; empty when it is.
  const QString &Reason() const { return m_reason; }

 private:
  void Grab(xcb_connection_t *connection);
  xcb_connection_t *m_connection = nullptr;
  std::uint32_t m_root = 0;
  std::uint8_t m_keycodes[4] = {};
  int m_keycodeCount = 0;
  bool m_active = false;
  QString m_reason;
};

// Whether a window of that id exists on the program's X11 display; false off X11.
bool X11WindowExists(std::uint32_t window);
// The size of a window of the program's X11 display (the inside, without its border); nothing
// when there is no such window or the program is not on X11.
std::optional<QSize> X11WindowSize(std::uint32_t window);
// Makes a window owned by another (WM_TRANSIENT_FOR, which X11 window managers keep above the
// owner and take along with it); false off X11.
bool X11SetOwner(std::uint32_t window, std::uint32_t owner);
// The owner of a window, 0 for none.
std::uint32_t X11OwnerOf(std::uint32_t window);
// Whether the program runs on X11 (the xcb platform).
bool OnX11();
