// Ids of sheet layouts: the sheet-layout window's commands beyond those of its tool bar, the edit
// sheet layout and area property dialogs with their controls, and their texts.
#pragma once

namespace ids {

// Commands of the sheet-layout window (the others are in command_ids.h).
constexpr int ID_SAVE_LAYOUT_AS = 32887;
constexpr int ID_USE_PREPROCESSOR = 32951;
constexpr int ID_QUALITY_PREVIEW = 32952;
constexpr int ID_FILE_PRINT_DIRECT = 57608;

// Dialogs.
constexpr int IDD_EDIT_SHEET_LAYOUT = 187;
constexpr int IDD_AREA_PROPERTIES = 188;

// Controls of the two dialogs (one id may serve both).
constexpr int IDC_LAYOUT_ROWS = 1413;
constexpr int IDC_LAYOUT_COLUMNS = 1414;
constexpr int IDC_LAYOUT_BUILD = 1415;
constexpr int IDC_LAYOUT_TITLE = 1416;
constexpr int IDC_LAYOUT_FOOTER = 1417;
constexpr int IDC_LAYOUT_AUTO_ROTATE = 1418;
constexpr int IDC_LAYOUT_ROTATE_RIGHT = 1419;
constexpr int IDC_LAYOUT_PICTURE_INFO = 1420;
constexpr int IDC_LAYOUT_TITLE_DS = 1421;
constexpr int IDC_LAYOUT_TITLE_FONT = 1422;
constexpr int IDC_LAYOUT_FOOTER_DS = 1423;
constexpr int IDC_LAYOUT_FOOTER_FONT = 1424;
constexpr int IDC_LAYOUT_INFO_DS = 1425;    // also the area dialog's "&Display String..."
constexpr int IDC_LAYOUT_INFO_FONT = 1426;  // also the area dialog's "&Font..."
constexpr int IDC_LAYOUT_LEFT = 1047;
constexpr int IDC_LAYOUT_TOP = 1044;
constexpr int IDC_LAYOUT_BOTTOM = 1102;
constexpr int IDC_LAYOUT_RIGHT = 1049;
constexpr int IDC_LAYOUT_SPACE_X = 1103;
constexpr int IDC_LAYOUT_SPACE_Y = 1093;
constexpr int IDC_LAYOUT_SHEET_WIDTH = 1438;
constexpr int IDC_LAYOUT_SHEET_HEIGHT = 1439;
constexpr int IDC_LAYOUT_FILL = 1434;
constexpr int IDC_LAYOUT_SAME_PICTURE = 1435;
constexpr int IDC_LAYOUT_CROP = 1436;
constexpr int IDC_LAYOUT_MIN = 1444;
constexpr int IDC_LAYOUT_HELP = 1105;
constexpr int IDC_AREA_X = 1427;
constexpr int IDC_AREA_Y = 1428;
constexpr int IDC_AREA_WIDTH = 1429;
constexpr int IDC_AREA_HEIGHT = 1430;
constexpr int IDC_AREA_HORIZONTAL = 1431;
constexpr int IDC_AREA_VERTICAL = 1432;
constexpr int IDC_AREA_LINKED = 1433;
constexpr int IDC_AREA_STATIC_PICTURE = 1344;
constexpr int IDC_AREA_SELECT = 1315;
constexpr int IDC_AREA_SHAPE = 1451;
constexpr int IDC_AREA_FILLED = 1452;
constexpr int IDC_AREA_LINE_WIDTH = 1453;
constexpr int IDC_AREA_LINE_WIDTH_SPIN = 1454;
constexpr int IDC_AREA_MIRROR = 1467;
constexpr int IDC_AREA_FLIP = 1468;

// Texts.
constexpr int IDS_ALIGN_TOP = 523;
constexpr int IDS_ALIGN_BOTTOM = 524;
constexpr int IDS_SHAPE_LINE = 560;  // 560 + shape kind: "Line", "Rectangle", "Round rectangle", "Ellipse"
constexpr int IDS_SHEET_LAYOUT_TITLE = 40208;    // ":%d (Sheet layout template [%s])"
constexpr int IDS_SHEET_LAYOUT_FILTER = 40209;   // "Sheet layout (*.slt)|*.slt|All (*.*)|*.*|"
constexpr int IDS_SHEET_BUILD_ERASES = 40210;    // the question before Build replaces the areas
constexpr int IDS_SHEET_LAYOUT_MODIFIED = 40211; // the question before a modified layout goes
constexpr int IDS_SHEET_PAPER_MISMATCH = 40212;  // the paper differs from the sheet
constexpr int IDS_SHEET_LOAD_FAILED = 63650;     // "The sheet layout '%1' could not be read: %2 ..."
constexpr int IDS_SHEET_SAVE_FAILED = 63651;     // "The sheet layout could not be saved as '%1': %2"
constexpr int IDS_SHEET_NO_PICTURES = 63652;     // no selected picture for the picture areas
constexpr int IDS_SHEET_ENTER_NUMBER = 63653;    // "Please enter a number."
constexpr int IDS_SHEET_ENTER_RANGE = 63654;     // "Please enter an integer between %1 and %2."
constexpr int IDS_SHEET_NOT_A_LAYOUT = 63655;    // a well-formed document that is no sheet layout
constexpr int IDS_SHEET_NO_FOLDER = 63656;       // the folder of a layout file could not be made

// The context menu of the sheet-layout window: popup "SheetLayout" of menu 132, its fourth.
constexpr int kSheetLayoutPopupIndex = 3;

}  // namespace ids
