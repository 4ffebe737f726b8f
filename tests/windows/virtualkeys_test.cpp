// Virtual-key codes of keys and the names menus show for them.
#include <gtest/gtest.h>

#include <QtGui/QKeyEvent>

#include "windows/virtualkeys.h"

namespace {

// Runs each table row through the three lookups: Qt key to code, code to menu name, and the same
// key wrapped in a key-press event, which must give the same code. The keypad flag alone separates
// 7 (0x37, "7") from keypad 7 (0x67, "Num 7"), while Return and keypad Enter share 0x0D. Keys
// without a code give 0, whose name is empty.
TEST(VirtualKeys, CodesAndNames) {
  struct Case {
    int qtKey;
    bool keypad;
    int code;
    const char *name;
  } cases[] = {
      {Qt::Key_A, false, 0x41, "A"},        {Qt::Key_Z, false, 0x5A, "Z"},
      {Qt::Key_7, false, 0x37, "7"},        {Qt::Key_7, true, 0x67, "Num 7"},
      {Qt::Key_F1, false, 0x70, "F1"},      {Qt::Key_F12, false, 0x7B, "F12"},
      {Qt::Key_Return, false, 0x0D, "Enter"}, {Qt::Key_Enter, true, 0x0D, "Enter"},
      {Qt::Key_PageDown, false, 0x22, "Page Down"}, {Qt::Key_Delete, false, 0x2E, "Delete"},
      {Qt::Key_Asterisk, true, 0x6A, "Num *"}, {Qt::Key_Minus, false, 0xBD, "-"},
      {Qt::Key_Menu, false, 0x5D, "Application"}, {Qt::Key_unknown, false, 0, ""},
      {Qt::Key_VolumeUp, false, 0, ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(VirtualKeyFromQtKey(c.qtKey, c.keypad), c.code) << c.name;
    EXPECT_EQ(VirtualKeyName(c.code), QString::fromLatin1(c.name)) << c.code;
    // An event has no separate keypad argument, so the flag travels as a modifier.
    const QKeyEvent event(QEvent::KeyPress, c.qtKey, c.keypad ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_EQ(VirtualKeyFromEvent(event), c.code) << c.name;
  }
  // Codes outside the table have no name.
  for (int code : {0x07, 0xFF, 70000, -1}) EXPECT_TRUE(VirtualKeyName(code).isEmpty()) << code;
}

}  // namespace
