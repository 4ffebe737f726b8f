// Ids of the album exports: the Export album dialog, the HTML & contact sheet settings dialog, the
// Convert and resize dialog, and the texts of the writers behind them.
#pragma once

namespace ids {

// --- the Export album dialog ---
constexpr int IDD_EXPORT_ALBUM = 154;
constexpr int IDC_EXP_STATUS = 1076;        // status line, "-" at first
constexpr int IDC_EXP_BROWSE = 1035;
constexpr int IDC_EXP_START = 1222;
constexpr int IDC_EXP_MORE_HTML = 1160;     // "More HTML && contact sheet sett&ings..."
constexpr int IDC_EXP_OUTPUT_FOLDER = 1045;
constexpr int IDC_EXP_SUBFOLDER_LEVEL = 1092;
// Export kinds.
constexpr int IDC_EXP_KIND_LIST = 1037;
constexpr int IDC_EXP_KIND_THUMBNAILS = 1046;
constexpr int IDC_EXP_KIND_HTML = 1146;
constexpr int IDC_EXP_KIND_SHEET = 1048;
// Text list.
constexpr int IDC_EXP_OUTPUT_FILE = 1036;
constexpr int IDC_EXP_TEXT_BARE = 1054;
constexpr int IDC_EXP_TEXT_STANDARD = 1056;
constexpr int IDC_EXP_TEXT_VERBOSE = 1040;
constexpr int IDC_EXP_TEXT_CSV = 1052;
// Thumbnails.
constexpr int IDC_EXP_THUMB_FOLDER = 1464;
constexpr int IDC_EXP_AFFIX = 1151;
constexpr int IDC_EXP_AFFIX_APPEND = 1378;
constexpr int IDC_EXP_AFFIX_PREPEND = 1379;
constexpr int IDC_EXP_SAVE_TYPE = 1306;
// HTML forms.
constexpr int IDC_EXP_HTML_LIST = 1038;
constexpr int IDC_EXP_HTML_IMAGES = 1228;
constexpr int IDC_EXP_HTML_PAGES = 1039;
constexpr int IDC_EXP_HTML_FILMSTRIP = 1042;
// Scope.
constexpr int IDC_EXP_SCOPE_ALL = 1157;
constexpr int IDC_EXP_SCOPE_VISIBLE = 1159;
constexpr int IDC_EXP_SCOPE_SELECTED = 1158;
// Pages and sheets.
constexpr int IDC_EXP_COLUMNS = 1148;
constexpr int IDC_EXP_ROWS = 1149;
constexpr int IDC_EXP_SPACING = 1156;
constexpr int IDC_EXP_BACK_COLOR = 1190;
constexpr int IDC_EXP_TEXT_COLOR = 1191;
// Contact sheets.
constexpr int IDC_EXP_BASE_NAME = 1050;
constexpr int IDC_EXP_SHEET_THUMB_SIZE = 1200;
constexpr int IDC_EXP_SHEET_WIDTH = 1180;
constexpr int IDC_EXP_SHEET_HEIGHT = 1181;
constexpr int IDC_EXP_TITLE_FONT = 1172;
constexpr int IDC_EXP_CAPTION_FONT = 1173;
constexpr int IDC_EXP_USE_THUMBNAILS = 1174;
constexpr int IDC_EXP_BUILD_MAP = 1199;
constexpr int IDC_EXP_SHADOW_SIZE = 1382;
constexpr int IDC_EXP_SHADOW_COLOR = 1193;
// The hints of the export kinds (33000 + kind).
constexpr int IDS_EXP_HINT_LIST = 33000;     // "Export the album as a list text file"

// --- the HTML & contact sheet settings dialog ---
constexpr int IDD_HTML_SETTINGS = 157;
constexpr int IDC_HTML_BULLET_FILE = 1153;
constexpr int IDC_HTML_BULLET_DEFAULT = 1162;
constexpr int IDC_HTML_BULLET_SELECT = 1161;
constexpr int IDC_HTML_BACK_FILE = 1299;
constexpr int IDC_HTML_BACK_SELECT = 1163;
constexpr int IDC_HTML_FILM_BACK_FILE = 1154;
constexpr int IDC_HTML_FILM_BACK_DEFAULT = 1164;
constexpr int IDC_HTML_FILM_BACK_SELECT = 1298;
// The six display strings: their show boxes and Select buttons, in their order (title, sub-title,
// file name, info, tip, footer).
constexpr int IDC_HTML_SHOW_TITLE = 1250;
constexpr int IDC_HTML_SHOW_SUBTITLE = 1252;
constexpr int IDC_HTML_SHOW_FILENAME = 1268;
constexpr int IDC_HTML_SHOW_INFO = 1256;
constexpr int IDC_HTML_SHOW_TIP = 1260;
constexpr int IDC_HTML_SHOW_FOOTER = 1264;
constexpr int IDC_HTML_DS_TITLE = 1251;
constexpr int IDC_HTML_DS_SUBTITLE = 1254;
constexpr int IDC_HTML_DS_FILENAME = 1270;
constexpr int IDC_HTML_DS_INFO = 1258;
constexpr int IDC_HTML_DS_TIP = 1262;
constexpr int IDC_HTML_DS_FOOTER = 1266;
constexpr int IDC_HTML_FILM_LIMIT = 1168;
constexpr int IDC_HTML_SCALE = 1275;
constexpr int IDC_HTML_EXTENSION = 1506;
constexpr int IDC_HTML_ENCODING = 1463;
constexpr int IDC_HTML_USE_SCRIPT = 1369;
constexpr int IDC_HTML_START_BROWSER = 1169;

// --- the Convert and resize dialog ---
constexpr int IDD_CONVERT = 138;
constexpr int IDC_CONV_TYPE = 1066;
// The size choices in their order: 320 x 200 ... 1600 x 1200, custom, no resize.
constexpr int IDC_CONV_SIZE_320 = 1068;
constexpr int IDC_CONV_SIZE_640 = 1069;
constexpr int IDC_CONV_SIZE_800 = 1070;
constexpr int IDC_CONV_SIZE_1024 = 1071;
constexpr int IDC_CONV_SIZE_1152 = 1194;
constexpr int IDC_CONV_SIZE_1280 = 1077;
constexpr int IDC_CONV_SIZE_1600 = 1195;
constexpr int IDC_CONV_SIZE_CUSTOM = 1072;
constexpr int IDC_CONV_SIZE_NONE = 1073;
constexpr int IDC_CONV_WIDTH = 1074;
constexpr int IDC_CONV_HEIGHT = 1075;
constexpr int IDC_CONV_PORTRAIT = 1386;
constexpr int IDC_CONV_EXACT = 1392;
constexpr int IDC_CONV_FILL = 1393;
constexpr int IDC_CONV_USE_CROP = 1436;
constexpr int IDC_CONV_FOLDER = 1057;
constexpr int IDC_CONV_SUBFOLDER_LEVEL = 1092;
constexpr int IDC_CONV_SKIP_EXISTING = 1079;
constexpr int IDC_CONV_STAMP = 1307;
constexpr int IDC_CONV_STAMP_TEXT = 1311;
constexpr int IDC_CONV_STAMP_PICTURE = 1312;
constexpr int IDC_CONV_STAMP_X = 1308;
constexpr int IDC_CONV_STAMP_Y = 1309;
constexpr int IDC_CONV_STAMP_DS = 1310;
constexpr int IDC_CONV_STAMP_FONT = 1314;
constexpr int IDC_CONV_STAMP_FILE = 1313;
constexpr int IDC_CONV_STAMP_FILE_SELECT = 1315;
constexpr int IDC_CONV_STEREO = 1623;
constexpr int IDC_CONV_STEREO_OFFSET = 1624;
// The progress bar of a running conversion or export (the dialogs' own).
constexpr int IDC_EXP_PROGRESS = 1625;

// --- texts ---
constexpr int IDS_EXP_LIST_DONE = 40140;        // "Export complete: list file generated"
constexpr int IDS_EXP_HTML_DONE = 40141;        // "Export complete: HTML file generated"
constexpr int IDS_EXP_FILM_MESSAGE = 40142;     // "Click on one of the thumbnails on the left ..."
constexpr int IDS_EXP_THUMBS_DONE = 40143;      // "Export complete: %1 thumbnail processed (%2 error)"
constexpr int IDS_EXP_SAVING_SHEET = 40145;     // "Saving contact sheet '%1'..."
constexpr int IDS_EXP_OPEN_ERROR = 40146;       // "Error opening output file, aborting"
constexpr int IDS_EXP_SAVE_THUMBS_FIRST = 40147;
constexpr int IDS_EXP_NEXT = 40148;
constexpr int IDS_EXP_PREVIOUS = 40149;
constexpr int IDS_EXP_SHEETS_DONE = 40154;      // "Export complete: %1 contact sheet%2 created"
constexpr int IDS_CONV_FOLDER_TITLE = 40155;    // "Select the folder for the new files"
constexpr int IDS_CONV_LOADING = 40156;         // "Loading '%1'..."
constexpr int IDS_CONV_DONE = 40158;            // "Conversion done !"
constexpr int IDS_SELECT_PICTURE_FILTER = 40170;
constexpr int IDS_SELECT_PICTURE_FILE = 40171;  // "Select the picture file"
constexpr int IDS_EXP_LOCAL_LINKS = 40188;      // "There are %1 links ... local files ..."
constexpr int IDS_EXP_BULLET_FILE = 155;        // "Bullet.png"
constexpr int IDS_EXP_FILM_UNIT_FILE = 156;     // "FilmUnit.png"
// The film strip's client script (a text resource, the language file's first).
constexpr int IDR_FILMSTRIP_SCRIPT = 181;

constexpr int IDS_EXP_WRONG_PARAMETERS = 64820;   // "Wrong parameters"
constexpr int IDS_EXP_NO_GRID = 64821;            // a page size without columns or rows
constexpr int IDS_EXP_OUTSIDE_FOLDER = 64822;     // "'%1' would lie outside the output folder..."
constexpr int IDS_EXP_STOPPED = 64823;            // "Stopped: %1 of %2 done"
constexpr int IDS_CONV_PROGRESS = 64826;          // "%1 of %2 pictures converted"
constexpr int IDS_CONV_FAILED = 64827;            // "Error ! '%1': %2"
constexpr int IDS_EXP_WRITING_PAGES = 64828;      // "Writing HTML pages... %1 of %2"
constexpr int IDS_EXP_HTML_ENCODINGS = 64829;     // the encoding list's items, "|"-separated

}  // namespace ids
