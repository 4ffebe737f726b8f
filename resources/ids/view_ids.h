// Ids of the thumbnail view: the texts of adding pictures, of the editing commands, of the keyword
// tab bar, the status text and the comment popup.
#pragma once

namespace ids {

// Adding pictures.
constexpr int IDS_ADD_FILES_TITLE = 40116;      // "Select the files to add to the album"
constexpr int IDS_ADD_FILES_FILTER = 40117;     // "All supported files|*.bmp;...|All files (*.*)|*.*||"
constexpr int IDS_LOADING = 40118;              // "Loading..."
constexpr int IDS_LOADING_DONE = 40119;         // "Loading done"
constexpr int IDS_ADD_FOLDER_TITLE = 40120;     // "Select the folder where the pictures are located"
constexpr int IDS_SEARCHING = 40121;            // "Searching..."
constexpr int IDS_SEARCHING_DONE = 40122;       // "Searching done"
constexpr int IDS_PASTE_FILTER = 40133;         // "Windows bitmap (*.bmp)|*.bmp|...||"
constexpr int IDS_PASTE_TITLE = 40134;          // "Enter the filename for the new picture"
constexpr int IDS_UPDATING_FILE = 41750;        // "Updating '%1'"
constexpr int IDS_DONE = 41751;                 // "Done"
constexpr int IDS_PASTE_STEREO_FILTER = 41752;  // "Stereo JPEG file (*.jps)|*.jps||"

// The view.
constexpr int IDS_TAB_ALL = 40135;              // "All"
constexpr int IDS_PICTURE_COUNTER = 40176;      // "%1 of %2"

// Editing.
constexpr int IDS_DELETE_FILES_QUESTION = 40127;  // "You are about to delete %1 file%2.\nProceed ?"
constexpr int IDS_RENAMING_FILE = 40128;          // "Renaming file... (Press 'Esc' ...)"
constexpr int IDS_CANNOT_DELETE_FILE = 40136;     // "Cannot delete file !"
constexpr int IDS_DESTINATION_FOLDER = 40144;     // "Select the destination folder"
constexpr int IDS_ROTATE_FAILED = 40205;          // "Cannot rotate picture '%1'.\n%2"
constexpr int IDS_ROTATE_BACKUP_FAILED = 40207;   // "Cannot rename old file '%1'.\n%2"
constexpr int IDS_DELETE_FILE_REASON = 41753;     // "%1\n%2": the file and why it could not be deleted

// The display modes by number from 350 ("Normal"); an empty text is no mode.
constexpr int IDS_DISPLAY_MODE_FIRST = 350;
constexpr int IDS_DISPLAY_MODE_LAST = 370;

// What a command that found little or nothing to do did, in the status bar.
constexpr int IDS_CLIPBOARD_NO_PICTURE = 41770;   // "The clipboard holds no picture that can be pasted."
constexpr int IDS_ROTATED_AND_LEFT = 41771;       // "%1 picture(s) turned; %2 left as they are: ..."
constexpr int IDS_THUMBNAILS_UPDATED = 41772;     // "%1 thumbnail(s) updated; %2 picture file(s) missing."
constexpr int IDS_MISSING_REMOVED = 41774;        // "%1 picture(s) whose files are missing were removed."
constexpr int IDS_THUMBNAILS_REDUCED = 41775;     // "%1 thumbnail(s) reduced to 16 bits per pixel."
constexpr int IDS_ALREADY_IN_ORDER = 41776;       // "The pictures are already in this order."
constexpr int IDS_HIDDEN_STILL_SHOWN = 41777;     // "The pictures are marked hidden; they stay in sight ..."

// The picture menu.
constexpr int IDS_NO_FILE_PROPERTIES = 41778;     // "No file manager of this desktop showed ... '%1'."

}  // namespace ids
