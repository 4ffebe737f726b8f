// Ids of the main frame and its child frames: the framework commands of the window menu and the
// recent lists, the status bar's panes, the keyword tab bar, and the texts that go with them.
#pragma once

namespace ids {

// Framework commands.
constexpr int ID_FILE_CLOSE = 57602;
constexpr int ID_FILE_MRU_LAST = 57631;     // the recent-file entries are 57616 .. 57631
constexpr int ID_WINDOW_CASCADE = 57650;
constexpr int ID_WINDOW_TILE_HORZ = 57651;
constexpr int ID_RECENT_LAYOUTS_LAST = 32906;  // the recent sheet layouts are 32891 .. 32906
// Show or hide the tool bar and the status bar (the ids of the bars themselves).
constexpr int ID_VIEW_TOOLBAR = 59392;
constexpr int ID_VIEW_STATUS_BAR = 59393;

// The keyword tab bar of an album window.
constexpr int IDC_KEYWORD_TABBAR = 1084;

// Strings.
constexpr int IDS_IDLE_MESSAGE = 57345;     // "Ready"
constexpr int IDS_QUICK_INFO_BUTTON = 41830;

}  // namespace ids
