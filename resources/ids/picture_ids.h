// Ids of picture loading, thumbnails, rendering and picture edits.
#pragma once

namespace ids {

// Bitmaps the program draws itself.
constexpr int IDB_NO_PICTURE = 148;  // 200 x 160, 24 bits: a file without a picture of its own, an album
constexpr int IDB_VIDEO = 176;       // 32 x 32, 4 bits: a video

// Strings.
constexpr int IDS_PROCESSING_FILE = 40153;         // "Processing '%1'..."
constexpr int IDS_SAVING_FILE = 40157;             // "Saving '%1'..."
constexpr int IDS_WALLPAPER_UNSUPPORTED = 41200;   // no desktop whose wallpaper setting is known
constexpr int IDS_WALLPAPER_FAILED = 41201;        // "The desktop wallpaper could not be set: %1"
constexpr int IDS_RENAME_TARGET_EXISTS = 41202;    // a file of the new name exists
constexpr int IDS_RENAME_BAD_NAME = 41203;         // the new name leaves the folder or is empty
constexpr int IDS_RENAME_SYSTEM_ERROR = 41204;     // "... cannot be renamed to ...: %3"
constexpr int IDS_WALLPAPER_SAVE_FAILED = 41205;   // the wallpaper file could not be written

}  // namespace ids
