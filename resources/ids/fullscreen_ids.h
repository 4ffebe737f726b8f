// Ids of the full-screen window's own commands and input actions. The commands of its context menu
// and navigation bar that the album windows share are in command_ids.h and app_ids.h.
#pragma once

namespace ids {

// Commands of the full-screen window's context menu.
constexpr int ID_NORMAL_SIZE = 32791;
constexpr int ID_MAXIMIZED = 32792;
constexpr int ID_SHOW_COMMENT = 32793;
constexpr int ID_SMART_SIZING = 32820;
constexpr int ID_SET_WALLPAPER = 32823;
constexpr int ID_GO_BACK = 32860;
constexpr int ID_CROP_CLEAR = 32872;
constexpr int ID_FIT_WINDOW = 32955;

// The context menu (resource 132, popup "FullScreen") and the navigation bar (control 182, its five
// images bitmap 182).
constexpr int IDR_FULLSCREEN_MENU = 132;
constexpr int IDC_NAVBAR = 182;

// What the keys, the mouse and the joystick ask of the full-screen window where no program command
// says it. The window runs them; they are no commands of the program, so neither menus nor scripts
// reach them.
constexpr int ID_FS_CANCEL_CLICK_WAIT = 44300;  // Esc, right press: a script's click wait ends unanswered
constexpr int ID_FS_CLICK_WAIT_DONE = 44301;    // left press: the wait ends with the pressed point
constexpr int ID_FS_FIT_HEIGHT = 44302;         // H: display mode 8
constexpr int ID_FS_FIT_WIDTH = 44303;          // V: display mode 9
constexpr int ID_FS_ZOOM_IN_STEP = 44304;       // Z: one zoom step from the current zoom
constexpr int ID_FS_ZOOM_OUT_STEP = 44305;      // Shift+Z
constexpr int ID_FS_SMART_DEFAULT = 44306;      // M: smart sizing, kept as the default rule
constexpr int ID_FS_TOGGLE_COLOR_MATCHING = 44307;  // Shift+I in the debug mode
constexpr int ID_FS_INFO_POPUP_TOGGLE = 44308;  // Shift+C: close the information popup, or open it (state 1)
constexpr int ID_FS_INFO_POPUP = 44309;         // open the information popup with state word 1
constexpr int ID_FS_INFO_POPUP_STRIP = 44310;   // a click in the caption strip: the popup with state word 0
constexpr int ID_FS_CROP_CYCLE = 44311;         // K: cropping mode 0 -> 1 -> 2 -> 0
constexpr int ID_FS_TOGGLE_ANIMATION = 44312;   // Q: pause a video, or animation on/off
constexpr int ID_FS_RESTART_PLAY = 44313;       // A: the shown picture's play command again
constexpr int ID_FS_FRAME_BACK = 44314;         // Ctrl+Left: previous frame, a video 1 s back
constexpr int ID_FS_FRAME_FORWARD = 44315;      // Ctrl+Right
constexpr int ID_FS_RELOAD_PAN = 44316;         // Num *: reload when a picture is shown; panning runs again
constexpr int ID_FS_RELOAD = 44317;             // Browser Refresh: reload when a picture is shown
constexpr int ID_FS_JOY_ZOOM_IN = 44318;        // joystick: mode 2 relative, no smart sizing
constexpr int ID_FS_JOY_ZOOM_OUT = 44319;       // joystick: mode 4 relative, no smart sizing
constexpr int ID_FS_JOY_NORMAL = 44320;         // joystick: mode 0 without reset, no smart sizing
constexpr int ID_FS_JOY_SMART = 44321;          // joystick: smart sizing as 32820, not kept as default
constexpr int ID_FS_OPEN_URL = 44322;           // the shown picture's URL with its program (a failure beeps)
constexpr int ID_FS_STEREO_CURSOR = 44323;      // Shift+middle click: the second cursor (mode 1)
constexpr int ID_FS_STEREO_CURSOR_ANAGLYPH = 44324;  // Shift+Ctrl+middle click: the red and cyan pair (mode 3)
constexpr int ID_FS_STEREO_CURSOR_OFF = 44325;  // Shift+middle click while a stereo cursor is on
constexpr int ID_FS_PAN_AGAIN = 44326;          // Num * with Shift, Ctrl or Alt: panning runs again

// Strings: the names of the 17 joystick commands (600 + index) and the joystick set-up dialog.
constexpr int IDS_JOYCMD_FIRST = 600;
constexpr int IDS_NO_JOYSTICK = 40189;
constexpr int IDS_PRESS_JOY_BUTTONS = 40191;
constexpr int IDS_BUTTON_ASSIGNED = 40192;
constexpr int IDS_JOY_BUTTON = 40193;
constexpr int IDS_CANCELED_BY_USER = 40194;
// The joystick set-up dialog and its controls.
constexpr int IDD_JOYSTICK_SETUP = 178;
constexpr int IDC_JOY_STATUS = 1076;
constexpr int IDC_JOY_NUMBER_SPIN = 1336;
constexpr int IDC_JOY_NUMBER = 1337;
constexpr int IDC_JOY_COMMANDS = 1339;
constexpr int IDC_JOY_ASSIGN = 1340;
constexpr int IDC_JOY_CLEAR = 1341;

}  // namespace ids
