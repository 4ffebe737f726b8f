// Ids of the program's setup sheet: its pages (dialog ids, which key the language file's captions
// and control texts) and its strings.
#pragma once

namespace ids {

// Pages; the List view page (IDD_SETUP_LISTVIEW) is in settings_ids.h, as the album sheet shares it.
constexpr int IDD_SETUP_FILES = 134;
constexpr int IDD_SETUP_SLIDESHOW = 141;
constexpr int IDD_SETUP_PRINTER = 142;
constexpr int IDD_SETUP_COLORS = 147;
constexpr int IDD_SETUP_MONITORS = 189;
constexpr int IDD_SETUP_TRANSITIONS = 191;
constexpr int IDD_SETUP_QPX = 195;

// Strings.
constexpr int IDS_SETUP_CAPTION = 131;         // "Quirvel setup"
constexpr int IDS_ALIGN_LEFT = 520;            // column alignments, listed left, center, right
constexpr int IDS_ALIGN_RIGHT = 521;
constexpr int IDS_ALIGN_CENTER = 522;
constexpr int IDS_QPX_FILTER = 40162;          // the extension file filter
constexpr int IDS_QPX_CHOOSE = 40163;          // the title of the extension chooser
constexpr int IDS_QPX_ALREADY_LOADED = 40164;
constexpr int IDS_QPX_INVALID = 40165;
constexpr int IDS_EDITOR_FILTER = 40167;       // the external editor's file filter
constexpr int IDS_EDITOR_CHOOSE = 40168;       // the title of the editor chooser
constexpr int IDS_NO_FIELD_SET = 40169;        // "<None>"
constexpr int IDS_SETUP_RANGE = 45800;         // a whole number outside its field's range
constexpr int IDS_SETUP_RECTANGLE = 45801;     // a rectangle that does not read
constexpr int IDS_SETUP_DURATION = 45802;      // a test duration outside 0 to 20 seconds
constexpr int IDS_SETUP_BAD_PROFILE = 45803;   // settings that did not read, shown at their defaults
constexpr int IDS_SETUP_NO_JOYSTICK = 45804;   // tool tip of the joystick Setup button without the dialog
constexpr int IDS_SETUP_NO_QPX_LOADER = 45805; // tool tip of Add... without the extension loader
constexpr int IDS_SETUP_FAVORITE_FILTER = 45806;  // the album chooser of the favourites
constexpr int IDS_SETUP_NO_PRINTER = 45807;    // tool tip of Min without a printer

}  // namespace ids
