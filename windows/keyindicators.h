// The state of the lock keys that the status bar's indicator panes show (CAP, NUM, SCRL), those
// panes, and the idle message pane beside them. The toolkit does not report lock states, so they
// are read from the keyboard LEDs the kernel lists under /sys/class/leds; a machine without such
// LEDs reports the state as unknown. Tests install a reader of their own.
#pragma once

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QStatusBar;

enum class LockKey { Caps, Num, Scroll };

// On, off, or unknown.
std::optional<bool> LockKeyState(LockKey key);

using LockKeyReader = std::function<std::optional<bool>(LockKey)>;
// Installs a reader (an empty one restores the LED reader); returns the one it replaces.
LockKeyReader SetLockKeyReader(LockKeyReader reader);

// The status bar's message pane, added at its left end: the idle text, hidden while a message
// stands in the pane.
QLabel *AddIdleMessagePane(QStatusBar *bar);
// The status bar's three indicator panes (CAP, NUM, SCRL), added at its right end.
std::array<QLabel *, 3> AddKeyIndicatorPanes(QStatusBar *bar);
// The panes show the lock keys' current state: a lock that is off, or whose state the system does
// not tell, shows greyed.
void UpdateKeyIndicatorPanes(const std::array<QLabel *, 3> &panes);
