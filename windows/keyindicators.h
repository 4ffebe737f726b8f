// The state of the lock keys that the status bar's indicator panes show (CAP, NUM, SCRL). The
// toolkit does not report lock states, so they are read from the keyboard LEDs the kernel lists
// under /sys/class/leds; a machine without such LEDs reports the state as unknown. Tests install
// a reader of their own.
#pragma once

#include <functional>
#include <optional>

enum class LockKey { Caps, Num, Scroll };

// On, off, or unknown.
std::optional<bool> LockKeyState(LockKey key);

using LockKeyReader = std::function<std::optional<bool>(LockKey)>;
// Installs a reader (an empty one restores the LED reader); returns the one it replaces.
LockKeyReader SetLockKeyReader(LockKeyReader reader);
