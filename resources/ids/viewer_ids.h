// Ids of the album viewer (QuirvelViewer): its document templates, menu, set-up and About dialogs
// with their controls, and its texts.
#pragma once

namespace ids {

// Document templates: albums and self-running albums.
constexpr int IDR_VIEWER_ALBUMS = 101;
constexpr int IDR_VIEWER_PACKAGES = 102;
// The first string id of the main menu's popup titles in the language file.
constexpr int MENU_BASE_VIEWER = 5200;

// Dialogs.
constexpr int IDD_VIEWER_SETUP = 134;
constexpr int IDD_VIEWER_ABOUT = 186;

// Controls of the set-up dialog.
constexpr int IDC_VSETUP_MONITOR_COUNT = 1445;
constexpr int IDC_VSETUP_WHOLE_SCREEN = 1446;
constexpr int IDC_VSETUP_THESE_MONITORS = 1447;
constexpr int IDC_VSETUP_MONITOR_LIST = 1448;
constexpr int IDC_VSETUP_REFRESH = 1635;
constexpr int IDC_VSETUP_STRETCH = 1389;
constexpr int IDC_VSETUP_PLUGINS = 1189;
constexpr int IDC_VSETUP_PLUGIN_SETUP = 1217;
constexpr int IDC_VSETUP_PLUGIN_REMOVE = 1213;
constexpr int IDC_VSETUP_PLUGIN_PATH = 1294;
constexpr int IDC_VSETUP_PLUGIN_DESCRIPTION = 1214;
constexpr int IDC_VSETUP_HIDDEN = 1561;
constexpr int IDC_VSETUP_MONITORS_GROUP = 2001;
constexpr int IDC_VSETUP_ALBUM_GROUP = 2002;

// Controls of the About dialog.
constexpr int IDC_VABOUT_VERSION = 1061;
constexpr int IDC_VABOUT_INFORMATION = 1067;
constexpr int IDC_VABOUT_SITES = 1367;
constexpr int IDC_VABOUT_GO = 1368;

// Texts.
constexpr int IDS_VIEWER_SETUP_TITLE = 131;
constexpr int IDS_VIEWER_MONITORS_GROUP = 16002;
constexpr int IDS_VIEWER_ALBUM_GROUP = 18901;
constexpr int IDS_VIEWER_HIDDEN_BUTTON = 189;
constexpr int IDS_VIEWER_SITE_FIRST = 300;
constexpr int IDS_VIEWER_SITE_HOME = 310;
constexpr int IDS_VIEWER_NAME = 64910;
constexpr int IDS_VIEWER_START_SLIDESHOW = 64911;
constexpr int IDS_VIEWER_RUN_SCRIPT = 64912;
constexpr int IDS_VIEWER_ABOUT = 64913;
constexpr int IDS_VIEWER_MENU_FILE = 64914;
constexpr int IDS_VIEWER_MENU_VIEW = 64915;
constexpr int IDS_VIEWER_MENU_HELP = 64916;
constexpr int IDS_VIEWER_RUN_PACKED_CODE = 64918;
constexpr int IDS_VIEWER_PACKAGE_UNREADABLE = 64919;
constexpr int IDS_VIEWER_MONITOR_LINE = 64920;
constexpr int IDS_VIEWER_PLUGIN_LINE = 64921;
constexpr int IDS_VIEWER_VERSION_SUFFIX = 64922;

}  // namespace ids
