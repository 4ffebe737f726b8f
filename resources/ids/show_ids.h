// Ids of the shows: the full-screen window's commands (its context menu and the steps it posts to
// itself) and texts, and the texts of the album windows' show commands. Included by the files
// that use them (resources/ids.h holds the others).
#pragma once

#include "resources/ids/fullscreen_ids.h"

namespace ids {

constexpr int ID_PRELOAD_NEXT = 32784;        // (no menu) the next picture of the show is read ahead
constexpr int ID_PLAY_COMMAND = 32848;        // the shown picture's play command
constexpr int ID_PLAY_COMMAND_ALBUM = 32855;  // the album's play command
constexpr int ID_QUIT_SLIDESHOW2 = 32859;
constexpr int ID_START_PANNING = 32949;       // (no menu) the pan of the shown picture starts
constexpr int ID_STEREO_COMMENT = 32956;      // the comment a second time on the right half

constexpr int IDS_CANNOT_LOAD_FILE = 40159;     // "Cannot load '%1' file:\n%2"
constexpr int IDS_JOYSTICK_NOT_CAPTURED = 40190;  // "Couldn't capture the joystick"
constexpr int IDS_CANNOT_COPY_IMAGE = 44000;    // "Error: cannot copy image."
constexpr int IDS_FULLSCREEN_TITLE = 44001;     // "Quirvel"
constexpr int IDS_CROPPING_MODE = 44002;        // "Cropping mode"
constexpr int IDS_STEREO_DISPLAY_ERROR = 44003; // "Sharp3D Error!!!"
constexpr int IDS_OPEN_PICTURE_LINK = 44004;    // asks before a picture's link "%1" that is no web page or mail
constexpr int IDS_EDITOR_NOT_DEFINED = 40129;   // "The editor application is not defined !"

}  // namespace ids
