// Virtual-key codes: the numbers by which the profile, scripts and plug-ins name keys (custom-tool
// hot keys, the last-key word). A Qt key event maps to one of these codes, and each code has the
// key name that menus show beside a hot key.
#pragma once

#include <QtCore/QString>

class QKeyEvent;

namespace vk {
constexpr int kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10, kControl = 0x11, kMenu = 0x12,
              kPause = 0x13, kCapital = 0x14, kEscape = 0x1B, kSpace = 0x20, kPrior = 0x21, kNext = 0x22,
              kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28,
              kSnapshot = 0x2C, kInsert = 0x2D, kDelete = 0x2E, kApps = 0x5D, kNumpad0 = 0x60,
              kMultiply = 0x6A, kAdd = 0x6B, kSubtract = 0x6D, kDecimal = 0x6E, kDivide = 0x6F, kF1 = 0x70,
              kF24 = 0x87, kNumLock = 0x90, kScroll = 0x91, kBrowserBack = 0xA6, kBrowserRefresh = 0xA8,
              kBrowserStop = 0xA9;
}  // namespace vk

// The virtual-key code of a Qt key (Qt::Key), keypad keys told apart by the keypad flag; 0 when the
// key has none.
int VirtualKeyFromQtKey(int qtKey, bool keypad = false);
int VirtualKeyFromEvent(const QKeyEvent &event);
// The key's name ("A", "F5", "Page Down", "Num 3"); empty when the code names no key.
QString VirtualKeyName(int virtualKey);
// A hot key as menus show it: "Sh+", "Ctrl+", "Alt+" for the modifier bits 1, 2 and 4, in that
// order, then the key's name; empty when the code names no key.
QString HotKeyText(int virtualKey, int modifiers);
// The position in theApp.m_customTools of the tool whose hot key the key event is (its modifiers
// exactly those held), -1 when none is.
int CustomToolForKey(const QKeyEvent &event);
