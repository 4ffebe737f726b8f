// Ids of the file operations under the album windows' commands: the trash, the folder walk, and
// copying and moving pictures' files.
#pragma once

namespace ids {

// Strings of the copy and move commands.
constexpr int IDS_MOVE_ERROR_ABORTING = 40195;    // "Error moving file: '%1'.\nAborting."
constexpr int IDS_COPY_ERROR_ABORTING = 40221;    // "Error copying file: '%1'.\nAborting."
constexpr int IDS_COPY_TARGET_EXISTS = 40222;     // "Target file already exists.\n%1\n\nOverwrite it ?"

// Reasons of failed file operations, carried to the user after the command's own message.
constexpr int IDS_FILEOP_NOT_FOUND = 41600;       // the source does not exist
constexpr int IDS_FILEOP_EXISTS = 41601;          // the target name is taken
constexpr int IDS_FILEOP_NOT_REGULAR = 41602;     // the source is a folder, device or pipe
constexpr int IDS_FILEOP_COPY_FAILED = 41603;     // "'%1' could not be copied to '%2': %3."
constexpr int IDS_FILEOP_CHANGED = 41604;         // the source changed while it was copied
constexpr int IDS_FILEOP_VERIFY_FAILED = 41605;   // the copy reads back different from the source
constexpr int IDS_FILEOP_SOURCE_KEPT = 41606;     // copied, but the source could not be removed
constexpr int IDS_FILEOP_BAD_NAME = 41607;        // no file name usable in the destination folder
constexpr int IDS_FILEOP_NO_SPACE = 41608;        // "There is not enough room in '%1' for '%2' ..."
constexpr int IDS_FILEOP_MOVE_FAILED = 41609;     // "'%1' could not be moved to '%2': %3."

// The trash.
constexpr int IDS_TRASH_FAILED = 41610;           // "'%1' could not be moved to the trash: %2 ..."
constexpr int IDS_TRASH_NO_HOME_TRASH = 41611;    // the home trash folder cannot be made
constexpr int IDS_TRASH_NO_TOPDIR_TRASH = 41612;  // another file system without a usable trash
constexpr int IDS_TRASH_NO_NAME = 41613;          // no free name in the trash
constexpr int IDS_TRASH_INFO_FAILED = 41614;      // the trash information file cannot be written
constexpr int IDS_TRASH_MOVE_FAILED = 41615;      // the move into the trash failed

// The folder walk.
constexpr int IDS_SCAN_UNREADABLE = 41620;        // "%1 folder(s) could not be read ...: %2"
constexpr int IDS_SCAN_TOO_DEEP = 41621;          // "%1 folder(s) lie deeper than %2 levels ..."
constexpr int IDS_SCAN_BAD_NAMES = 41622;         // names not in the system's character set

}  // namespace ids
