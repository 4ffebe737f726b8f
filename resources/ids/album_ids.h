// Ids of the album document, the album file and the picture list.
#pragma once

namespace ids {

// Strings.
constexpr int IDS_CF_TEMPLATE_FIRST = 40010;      // built-in custom-field templates 40010, 40011, ...
constexpr int IDS_ALBUM_SAVING = 40123;           // "Saving album..."
constexpr int IDS_ALBUM_LOADING = 40124;          // "Loading album..."
constexpr int IDS_ALBUM_LOADING_FILE = 40125;     // "Loading " + path
constexpr int IDS_ALBUM_PRESS_ESC = 40126;        // "Press Esc to stop"
constexpr int IDS_ALBUM_PICTURE_INFO = 40132;     // default status-bar picture information
constexpr int IDS_ALBUM_NOT_VALID = 40137;        // "This file is not a valid Quirvel file."
constexpr int IDS_ALBUM_MAYBE_NOT_VALID = 40138;  // question: load a file without header anyway?
constexpr int IDS_ALBUM_TOO_NEW = 40139;          // "This album needs a newer version of Quirvel"
constexpr int IDS_ALBUM_OPEN_FAILED = 41100;      // "Cannot open the album "%1".\n%2"
constexpr int IDS_ALBUM_SAVE_FAILED = 41101;      // "The album could not be saved ..."
constexpr int IDS_VIEWER_SAVES_NOTHING = 64917;  // "The album viewer saves no album."
constexpr int IDS_ALBUM_THUMBS_OPTIMIZED = 41102; // "%1 file(s) processed, %2 bytes saved"
constexpr int IDS_THUMBNAIL_DAMAGED = 41103;      // a stored thumbnail was damaged and is left out
constexpr int IDS_ALBUM_FILE_CHANGED = 41104;     // the album file was changed in place by another program

}  // namespace ids
