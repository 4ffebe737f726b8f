// The custom tools of the Tools menu: named entries that run a script file or a piece of script
// text, each with an optional hot key. The application keeps them in theApp.m_customTools in menu
// order; the profile keeps them in section "CustomTools" ("Count", then per tool n from 0
// "Caption_%d", "VirtualKeyCode_%d", "Modifiers_%d" and "Cmd_%d" = the type, "|", the command).
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <cstdint>

#include "resources/ids/command_ids.h"

// The tools' command ids run from 34001 to 34100: there are at most this many tools.
inline constexpr int kMaxCustomTools = ids::ID_CUSTOM_TOOL_LAST - ids::ID_CUSTOM_TOOL_FIRST + 1;

struct CustomTool {
  // Hot-key modifier bits. Bit kModExtended marks a key of the extended keyboard and is never
  // compared.
  enum : std::uint16_t { kModShift = 1, kModCtrl = 2, kModAlt = 4, kModExtended = 8 };

  std::int32_t nType = 0;      // 1: the command is a script file path; else the script language id
  std::int32_t nCmdId = 0;     // 34001 + the tool's position in the list
  std::int32_t nFlags = 0;
  QString sCaption;            // a caption that begins with ">" is a tool without a menu entry
  std::uint16_t nVirtKey = 0;  // hot key, 0 for none
  std::uint16_t nModifiers = 0;
  QString sCommand;            // the script file path or the script text

  bool IsHidden() const { return sCaption.startsWith(QLatin1Char('>')); }
  // Whether a key with these modifier bits held (Shift 1, Ctrl 2, Alt 4) is this tool's hot key.
  bool MatchesKey(int virtualKey, int heldModifiers) const {
    return nVirtKey != 0 && nVirtKey == virtualKey &&
           (nModifiers & ~kModExtended & 0xFFFF) == (heldModifiers & (kModShift | kModCtrl | kModAlt));
  }
};

// The tools of the profile, at most kMaxCustomTools; a "Cmd_%d" without "|" drops that tool. In
// script text (any type but 1) the character 127 stands for a line break and becomes CR LF.
QList<CustomTool> ReadCustomTools();
