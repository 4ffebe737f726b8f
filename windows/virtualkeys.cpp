// Virtual-key codes of Qt keys and their names.
#include "windows/virtualkeys.h"

#include <QtGui/QKeyEvent>
#include <array>

#include "core/app.h"

namespace {

// Translates between Qt keys, virtual-key codes and displayed names, and finds the custom tool
// that a key press starts. Letters, digits and function keys are computed from their ranges; the
// rest are looked up in two tables of these rows, one of them for the keypad. Several Qt keys may
// share a code, so the way back from code to name takes the first matching row. CustomToolForKey
// goes from event to code to tool, while HotKeyText builds on the name lookup.
struct KeyRow {
  int qtKey;
  int virtualKey;
  const char *name;
};

// Keys whose code is not a letter, digit or function key, with the names menus show for them.
constexpr std::array kKeys{
    KeyRow{Qt::Key_Backspace, vk::kBack, "Backspace"},   KeyRow{Qt::Key_Tab, vk::kTab, "Tab"},
    KeyRow{Qt::Key_Return, vk::kReturn, "Enter"},        KeyRow{Qt::Key_Enter, vk::kReturn, "Enter"},
    KeyRow{Qt::Key_Shift, vk::kShift, "Shift"},          KeyRow{Qt::Key_Control, vk::kControl, "Ctrl"},
    KeyRow{Qt::Key_Alt, vk::kMenu, "Alt"},               KeyRow{Qt::Key_Pause, vk::kPause, "Pause"},
    KeyRow{Qt::Key_CapsLock, vk::kCapital, "Caps Lock"}, KeyRow{Qt::Key_Escape, vk::kEscape, "Esc"},
    KeyRow{Qt::Key_Space, vk::kSpace, "Space"},          KeyRow{Qt::Key_PageUp, vk::kPrior, "Page Up"},
    KeyRow{Qt::Key_PageDown, vk::kNext, "Page Down"},    KeyRow{Qt::Key_End, vk::kEnd, "End"},
    KeyRow{Qt::Key_Home, vk::kHome, "Home"},             KeyRow{Qt::Key_Left, vk::kLeft, "Left"},
    KeyRow{Qt::Key_Up, vk::kUp, "Up"},                   KeyRow{Qt::Key_Right, vk::kRight, "Right"},
    KeyRow{Qt::Key_Down, vk::kDown, "Down"},             KeyRow{Qt::Key_Print, vk::kSnapshot, "Print Screen"},
    KeyRow{Qt::Key_Insert, vk::kInsert, "Insert"},       KeyRow{Qt::Key_Delete, vk::kDelete, "Delete"},
    KeyRow{Qt::Key_Menu, vk::kApps, "Application"},      KeyRow{Qt::Key_NumLock, vk::kNumLock, "Num Lock"},
    KeyRow{Qt::Key_ScrollLock, vk::kScroll, "Scroll Lock"},
    KeyRow{Qt::Key_Back, vk::kBrowserBack, "Browser Back"},
    KeyRow{Qt::Key_Refresh, vk::kBrowserRefresh, "Browser Refresh"},
    KeyRow{Qt::Key_Stop, vk::kBrowserStop, "Browser Stop"},
    KeyRow{Qt::Key_Semicolon, 0xBA, ";"},                KeyRow{Qt::Key_Equal, 0xBB, "="},
    KeyRow{Qt::Key_Plus, 0xBB, "="},                     KeyRow{Qt::Key_Comma, 0xBC, ","},
    KeyRow{Qt::Key_Minus, 0xBD, "-"},                    KeyRow{Qt::Key_Period, 0xBE, "."},
    KeyRow{Qt::Key_Slash, 0xBF, "/"},                    KeyRow{Qt::Key_QuoteLeft, 0xC0, "`"},
    KeyRow{Qt::Key_BracketLeft, 0xDB, "["},              KeyRow{Qt::Key_Backslash, 0xDC, "\\"},
    KeyRow{Qt::Key_BracketRight, 0xDD, "]"},             KeyRow{Qt::Key_Apostrophe, 0xDE, "'"},
};

// Keys of the numeric keypad other than its digits.
constexpr std::array kKeypadKeys{
    KeyRow{Qt::Key_Asterisk, vk::kMultiply, "Num *"}, KeyRow{Qt::Key_Plus, vk::kAdd, "Num +"},
    KeyRow{Qt::Key_Minus, vk::kSubtract, "Num -"},    KeyRow{Qt::Key_Period, vk::kDecimal, "Num Del"},
    KeyRow{Qt::Key_Comma, vk::kDecimal, "Num Del"},   KeyRow{Qt::Key_Slash, vk::kDivide, "Num /"},
    KeyRow{Qt::Key_Enter, vk::kReturn, "Enter"},
};

}  // namespace

// The keypad is tried first because the same Qt key has another code there: Key_Plus gives 0x6B
// with the flag and 0xBB without it. A keypad key missing from the keypad table, such as Home,
// falls through to the general lookup and gets 0x24.
int VirtualKeyFromQtKey(int qtKey, bool keypad) {
  if (keypad) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return vk::kNumpad0 + (qtKey - Qt::Key_0);
    for (const KeyRow &row : kKeypadKeys)
      if (row.qtKey == qtKey) return row.virtualKey;
  }
  // Qt numbers these keys consecutively, as the codes are, so an offset is enough: Key_C is 2 past
  // Key_A and gives 0x43, and Key_F5 is 4 past Key_F1 and gives 0x74.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 0x41 + (qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x30 + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return vk::kF1 + (qtKey - Qt::Key_F1);
  for (const KeyRow &row : kKeys)
    if (row.qtKey == qtKey) return row.virtualKey;
  return 0;
}

int VirtualKeyFromEvent(const QKeyEvent &event) {
  return VirtualKeyFromQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

QString VirtualKeyName(int virtualKey) {
  // In these two ranges the code equals the character's own code, so 0x41 becomes "A" and 0x37
  // becomes "7".
  if ((virtualKey >= 0x41 && virtualKey <= 0x5A) || (virtualKey >= 0x30 && virtualKey <= 0x39))
    return QString(QChar(virtualKey));
  // Names count from 1, hence the added one: 0x74 - 0x70 + 1 gives "F5".
  if (virtualKey >= vk::kF1 && virtualKey <= vk::kF24) return QStringLiteral("F%1").arg(virtualKey - vk::kF1 + 1);
  if (virtualKey >= vk::kNumpad0 && virtualKey <= vk::kNumpad0 + 9)
    return QStringLiteral("Num %1").arg(virtualKey - vk::kNumpad0);
  // Enter has the same code on the keypad and the main keys, so it is passed over here and named
  // by the general table.
  for (const KeyRow &row : kKeypadKeys)
    if (row.virtualKey == virtualKey && row.virtualKey != vk::kReturn) return QString::fromLatin1(row.name);
  for (const KeyRow &row : kKeys)
    if (row.virtualKey == virtualKey) return QString::fromLatin1(row.name);
  return QString();
}

QString HotKeyText(int virtualKey, int modifiers) {
  // The name comes first, so that a code without one gives an empty text and not a lone "Ctrl+".
  // With code 0x74 and modifiers 3 the result is "Sh+Ctrl+F5".
  const QString name = VirtualKeyName(virtualKey);
  if (name.isEmpty()) return QString();
  QString text;
  if (modifiers & CustomTool::kModShift) text += QStringLiteral("Sh+");
  if (modifiers & CustomTool::kModCtrl) text += QStringLiteral("Ctrl+");
  if (modifiers & CustomTool::kModAlt) text += QStringLiteral("Alt+");
  return text + name;
}

int CustomToolForKey(const QKeyEvent &event) {
  const int key = VirtualKeyFromEvent(event);
  // A key without a code ends the search here, so 0 is never compared with a tool's hot key.
  if (key == 0) return -1;
  // Just these three modifiers are translated; the keypad flag has already played its part in
  // choosing the code.
  int held = 0;
  if (event.modifiers() & Qt::ShiftModifier) held |= CustomTool::kModShift;
  if (event.modifiers() & Qt::ControlModifier) held |= CustomTool::kModCtrl;
  if (event.modifiers() & Qt::AltModifier) held |= CustomTool::kModAlt;
  // Tools are asked in list order, so when two share a hot key the earlier one wins.
  for (qsizetype i = 0; i < theApp.m_customTools.size(); ++i)
    if (theApp.m_customTools[i].MatchesKey(key, held)) return int(i);
  return -1;
}
