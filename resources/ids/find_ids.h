// Ids of the search commands of the album windows: the Find dialog, the Find similar dialog, their
// controls and texts.
#pragma once

namespace ids {

// Dialogs.
constexpr int IDD_FIND = 133;          // caption "Find"
constexpr int IDD_FIND_SIMILAR = 146;  // caption "Find similar picture"

// Texts.
constexpr int IDS_FOUND_PICTURES = 40130;     // "%1 picture%2 found"
constexpr int IDS_NO_PICTURE_FOUND = 40131;   // "No picture found"
constexpr int IDS_NO_SIMILAR_FOUND = 40172;   // "No similar picture found"
constexpr int IDS_SIMILAR_FOUND = 40173;      // "%1 pictures found (%2 selected)"
constexpr int IDS_FIND_RESULT_TITLE = 40175;  // ":%d (Find result window)"
constexpr int IDS_CANNOT_CREATE_SCRIPT = 63400;   // "Cannot create script file '%1'"
constexpr int IDS_SEARCH_ENGINE_MISSING = 63401;  // the VBScript engine is not there
constexpr int IDS_FINDING_SIMILAR = 63402;        // "Looking for similar pictures... (Esc stops)"
constexpr int IDS_FIND_BUILD_EXAMPLE = 63403;     // the example of "Build..."
constexpr int IDS_SCRIPT_ERROR_CAPTION = 63404;   // "Error"

// Find dialog controls.
constexpr int IDC_FIND_FILENAME = 1025;
constexpr int IDC_FIND_COMMENT = 1003;
constexpr int IDC_FIND_MATCH_CASE = 1026;
constexpr int IDC_FIND_MODE_FIRST = 1184;  // "Select only &first match"
constexpr int IDC_FIND_MODE_ALL = 1185;    // "Select &all matching pictures"
constexpr int IDC_FIND_MODE_WINDOW = 1186; // "Open new &window"
constexpr int IDC_FIND_MODE_LIST = 1197;   // "Open new &list window"
constexpr int IDC_FIND_ONLY = 1295;
constexpr int IDC_FIND_AND = 1053;
constexpr int IDC_FIND_OR = 1051;
constexpr int IDC_FIND_KIND_NAME = 1021;
constexpr int IDC_FIND_KIND_COMMENT = 1022;
constexpr int IDC_FIND_KIND_KEYWORD = 1023;
constexpr int IDC_FIND_KIND_FIELDS = 1229;
constexpr int IDC_FIND_KIND_ANIMATION = 1101;
constexpr int IDC_FIND_KIND_ADVANCED = 1407;
constexpr int IDC_FIND_EXPRESSION = 1442;
constexpr int IDC_FIND_BUILD = 1408;
constexpr int IDC_FIND_FIELDS = 1230;
constexpr int IDC_FIND_KEYWORDS = 1187;

// Find similar dialog controls.
constexpr int IDC_SIMILAR_REFERENCE = 1120;
constexpr int IDC_SIMILAR_COPY = 1121;
constexpr int IDC_SIMILAR_THRESHOLD = 1123;
constexpr int IDC_SIMILAR_MAXDIFF = 1124;
constexpr int IDC_SIMILAR_THRESHOLD_VALUE = 1125;
constexpr int IDC_SIMILAR_MAXDIFF_VALUE = 1126;
constexpr int IDC_SIMILAR_RESULT = 1127;
constexpr int IDC_SIMILAR_FIND = 1142;

}  // namespace ids
