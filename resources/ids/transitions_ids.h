// Ids of the per-picture transitions dialog: its template, its controls and its texts, with the
// display-mode names that the dialog offers.
#pragma once

namespace ids {

constexpr int IDD_PICTURE_TRANSITIONS = 193;  // caption "Transitions"

// Controls of the dialog.
constexpr int IDC_TR_DELAY_LABEL = 1501;        // "&Picture delay:"
constexpr int IDC_TR_DELAY = 1495;              // delay in seconds; empty = the album's delay
constexpr int IDC_TR_APPLY_DELAY = 1502;        // several pictures: apply the delay
constexpr int IDC_TR_POSITION = 1006;           // position of the current picture
constexpr int IDC_TR_COUNT = 1007;              // "of %d", or the number of selected pictures
constexpr int IDC_TR_SPIN = 1005;               // moves through the pictures
constexpr int IDC_TR_MODE_LABEL = 1557;         // "Display &mode:"
constexpr int IDC_TR_MODE = 1012;               // display-mode list
constexpr int IDC_TR_APPLY_MODE = 1558;         // several pictures: apply the display mode
constexpr int IDC_TR_USE = 1496;                // "&Use a transition before displaying the picture"
constexpr int IDC_TR_LIST_LABEL = 1498;         // "&Available transitions:"
constexpr int IDC_TR_LIST = 1488;               // transition choice
constexpr int IDC_TR_APPLY_TRANSITION = 1503;   // several pictures: apply the transition choice
constexpr int IDC_TR_TEST_FORWARD = 1490;       // "&Test >>>"
constexpr int IDC_TR_TEST_BACKWARD = 1492;      // "<<< T&est"
constexpr int IDC_TR_PREVIEW = 1489;            // the preview surface
constexpr int IDC_TR_DURATION_LABEL = 1499;     // "&Duration:"
constexpr int IDC_TR_DURATION = 1491;           // duration in seconds, 0 to 20
constexpr int IDC_TR_DEFAULT_DURATION = 1497;   // "Default du&ration"
constexpr int IDC_TR_APPLY_DURATION = 1504;     // several pictures: apply the duration
constexpr int IDC_TR_BACKWARDS = 1494;          // "Play transition &backwards"

// Texts.
constexpr int IDS_OF_COUNT = 40166;              // "of %1"
constexpr int IDS_RANDOM_TRANSITION = 40217;     // "<random transition>"
constexpr int IDS_USE_ALBUM_SETTING = 40218;     // "<use album setting>"
constexpr int IDS_TRANSITIONS_NOTHING = 41840;   // why the command cannot run: nothing selected
constexpr int IDS_DURATION_RANGE = 41841;        // "Please enter a number between %1 and %2."
constexpr int IDS_DELAY_INVALID = 41842;         // a delay that is no number of seconds

}  // namespace ids
