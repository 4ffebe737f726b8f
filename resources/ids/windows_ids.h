// Ids of the album windows' dialog bases, property sheets and shared controls: the button ids
// every dialog shares, the window ids of the main frame's bars, and their texts.
#pragma once

namespace ids {

// Buttons every dialog and property sheet shares.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDHELP = 9;                // the help command a property page posts to its sheet
constexpr int IDC_HELP_BUTTON = 1105;    // the "&Help" button of the dialogs
constexpr int ID_APPLY_NOW = 0x3021;
constexpr int ID_WIZBACK = 0x3023;
constexpr int ID_WIZNEXT = 0x3024;
constexpr int ID_WIZFINISH = 0x3025;

// Controls.
constexpr int IDC_STATIC = -1;           // a control without an id of its own
constexpr int IDC_INLINE_EDIT = 11111;   // the in-place editor of thumbnails and picture fields
constexpr int IDC_QUICK_INFO = 1063;     // the picture status text of the main frame's dialog bar
constexpr int IDC_QUICK_INFO_BUTTON = 1064;

// Window ids of the main frame's bars.
constexpr int ID_INDICATOR_CAPS = 59137;
constexpr int ID_INDICATOR_NUM = 59138;
constexpr int ID_INDICATOR_SCRL = 59139;
constexpr int IDW_TOOLBAR = 59392;
constexpr int IDW_STATUS_BAR = 59393;
constexpr int IDW_REBAR = 59396;
constexpr int IDW_DIALOGBAR = 59397;
constexpr int IDW_DOCKBAR_FLOAT = 59423;

// Notification code of a splitter bar whose drag ended.
constexpr unsigned SPN_SPLITTERMOVED = 0x401;

// Strings.
constexpr int IDS_RENAME_FAILED = 40160;      // "Error: Cannot rename file !"
constexpr int IDS_NO_TOOLS = 40181;           // "No tools defined"
constexpr int IDS_CUSTOM_TOOL_PROMPT = 40182; // prompt of the first 51 custom tools
constexpr int IDS_TOOLBAR = 40213;
constexpr int IDS_QUICK_INFO = 40214;
constexpr int IDS_COMMAND_FAILED = 61705;     // "Command failed."
constexpr int IDS_NO_HELP = 41800;
constexpr int IDS_HELP_NOT_OPENED = 41801;
constexpr int IDS_NO_POPUP_HELP = 41802;
constexpr int IDS_NO_DISPLAY_STRING_BUILDER = 41803;
constexpr int IDS_FONT_COLOR = 41804;
constexpr int IDS_FONT_CAPTION = 41805;
constexpr int IDS_WIZ_BACK = 41806;
constexpr int IDS_WIZ_NEXT = 41807;
constexpr int IDS_WIZ_FINISH = 41808;
constexpr int IDS_SHEET_OK = 41809;
constexpr int IDS_SHEET_CANCEL = 41810;
constexpr int IDS_SHEET_APPLY = 41811;
constexpr int IDS_SHEET_HELP = 41812;

}  // namespace ids
