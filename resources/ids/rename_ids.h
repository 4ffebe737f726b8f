// Ids of the renaming and path dialogs of the album windows (Batch rename, Change drive and
// folder) and of the Build display string dialog: their templates, controls and texts.
#pragma once

namespace ids {

constexpr int IDD_DRIVE_FOLDER = 136;          // caption "Change drive and folder"
constexpr int IDD_BATCH_RENAME = 165;          // caption "Batch rename"
constexpr int IDD_BUILD_DISPLAY_STRING = 166;  // caption "Build display string"

// Batch rename.
constexpr int IDC_BR_BASE_NAME = 1224;  // "&Base name:" (the display string in advanced mode)
constexpr int IDC_BR_START = 1225;      // "&Start counter at:"
constexpr int IDC_BR_DIGITS = 1226;     // "&Number of digits:" with its arrows
constexpr int IDC_BR_ADVANCED = 1455;   // "&Advanced mode"
constexpr int IDC_BR_EDIT = 1456;       // "&Edit...": the Build display string dialog

// Change drive and folder.
constexpr int IDC_DF_CHANGE = 1055;    // "C&hange:"
constexpr int IDC_DF_TO = 1183;        // "&To:"
constexpr int IDC_DF_CURRENT = 1058;   // "&Current"
constexpr int IDC_DF_SELECTED = 1059;  // "&Selected"
constexpr int IDC_DF_MATCHING = 1060;  // "&Matching"
constexpr int IDC_DF_BROWSE = 1035;    // "&Browse..."

// Build display string.
constexpr int IDC_BDS_TEMPLATE = 1232;    // "&Display string:"
constexpr int IDC_BDS_RESULT = 1244;      // the test expansion
constexpr int IDC_BDS_CODE = 1249;        // the selected code, "%cc"
constexpr int IDC_BDS_ALBUM = 1245;       // "Album:"
constexpr int IDC_BDS_FILENAME = 1147;    // "Picture &Filename:"
constexpr int IDC_BDS_PICTURE = 1247;     // "&Picture:"
constexpr int IDC_BDS_MISC = 1248;        // "&Custom fields && misc.:"
constexpr int IDC_BDS_ADD = 1243;         // "&Add"
constexpr int IDC_BDS_TEST = 1246;        // "&Test"

// Texts.
constexpr int IDS_DF_BROWSE_TITLE = 40174;      // "Select the correct folder (where the picture is located):"
constexpr int IDS_BR_PROGRESS = 63600;          // "Renaming files..."
constexpr int IDS_BR_FAILED = 63601;            // "%1 of %2 files could not be renamed:\n\n%3"
constexpr int IDS_BR_CANCELLED = 63602;         // "Renaming stopped: %1 of %2 files renamed."
constexpr int IDS_BR_BAD_NAME = 63603;          // "%1: the new name \"%2\" is not a plain file name"
constexpr int IDS_BR_GONE = 63604;              // "a picture left the album while the files were renamed"
constexpr int IDS_BR_DONE = 63605;              // "%1 files renamed."
constexpr int IDS_BDS_SEPARATOR = 63606;        // "----------------------"
constexpr int IDS_FW_RESCAN = 63607;            // "The album's folder changed: adding the new pictures..."

}  // namespace ids
