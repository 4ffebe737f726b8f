// Ids of the screen saver: its settings dialog (whose texts the main program's language file
// holds under these numbers) and its images.
#pragma once

namespace ids {

constexpr int IDD_SAVER_CONFIG = 179;

// Settings dialog: controls. Labels without an id of their own take the strings 17901, 17902, ...
// in the order the dialog holds them.
constexpr int IDC_SAVER_ALBUM = 1348;
constexpr int IDC_SAVER_BROWSE = 1035;
constexpr int IDC_SAVER_DELAY = 1009;
constexpr int IDC_SAVER_DELAY_SPIN = 1349;
constexpr int IDC_SAVER_WHOLE_SCREEN = 1446;
constexpr int IDC_SAVER_COMMENTS = 1350;
constexpr int IDC_SAVER_RANDOM = 1351;
constexpr int IDC_SAVER_MULTI = 1352;
constexpr int IDC_SAVER_SKIP_NON_GRAPHIC = 1353;
constexpr int IDC_SAVER_SKIP_VIDEO = 1354;
constexpr int IDC_SAVER_KEYWORD = 1355;
constexpr int IDC_SAVER_SHUFFLE = 1356;
constexpr int IDC_SAVER_SEQUENTIAL = 1117;
constexpr int IDC_SAVER_RANDOM_ARRANGEMENT = 1118;
constexpr int IDC_SAVER_FLOATING = 1119;
constexpr int IDC_SAVER_COLUMNS = 1087;
constexpr int IDC_SAVER_ROWS = 1088;
constexpr int IDC_SAVER_COLUMNS_SPIN = 1089;
constexpr int IDC_SAVER_ROWS_SPIN = 1090;
constexpr int IDC_SAVER_SILENT = 1372;
constexpr int IDC_SAVER_WALLPAPER = 1471;
constexpr int IDC_SAVER_VERSION = 1061;

// Strings.
constexpr int IDS_SAVER_NOT_SAVED = 46200;      // the settings could not be written to the profile
constexpr int IDS_SAVER_NOT_INSTALLED = 46201;  // the autostart entry could not be written

}  // namespace ids
