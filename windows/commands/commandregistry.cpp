// The table of the program's commands.
#include "windows/commands/commandregistry.h"

#include <algorithm>
#include <iterator>

#include "resources/ids.h"

namespace {

using namespace ids;
using namespace CommandFlag;

// One command, named as its id is in resources/ids; a run of ids under one name.
#define COMMAND(id, flags) CommandInfo{id, id, #id, flags}
constexpr CommandInfo Run(int first, int last, const char *name, unsigned flags) { return {first, last, name, flags}; }

// The flags every command a user gives has; the others are added where they apply.
constexpr unsigned User = Automation;
constexpr unsigned kNoFlags = 0;

// By ascending id. Where only some cases of a command wait for the user (Save of an album never
// saved, Close of a modified album), the entry says so all the same: a caller must expect it.
constexpr CommandInfo kCommands[] = {
    COMMAND(IDC_QUICK_INFO_BUTTON, User | OpensDialog),  // the dialog bar's picture information
    COMMAND(ID_ADD_FILES, User | AsksForFile),
    COMMAND(ID_DELETE, User),
    COMMAND(ID_NEXT_PICTURE, User),
    COMMAND(ID_PREVIOUS_PICTURE, User),
    COMMAND(ID_ROW_DOWN, User),
    COMMAND(ID_ROW_UP, User),
    COMMAND(ID_ADD_FOLDER, User | AsksForFile),
    COMMAND(ID_VIEW_PICTURE, User),
    COMMAND(ID_SLIDESHOW, User),
    COMMAND(ID_FIRST_PICTURE, User),
    COMMAND(ID_LAST_PICTURE, User),
    COMMAND(ID_PICTURE_INFORMATION, User | OpensDialog),
    COMMAND(ID_ALBUM_INFORMATION, User | OpensDialog),
    COMMAND(ID_UPDATE_THUMBNAILS, User),
    COMMAND(ID_REMOVE_ORPHANS, User),
    COMMAND(ID_DELETE_FILE, User | OpensDialog),  // asks before the files go
    COMMAND(ID_FILE_PROPERTIES, User | OpensDialog),
    COMMAND(ID_PICTURE_SIZE_INFO, User),
    COMMAND(ID_UPDATE_THUMBNAIL, User),
    COMMAND(ID_NORMAL_SIZE, User),
    COMMAND(ID_MAXIMIZED, User),
    COMMAND(ID_SHOW_COMMENT, User),
    COMMAND(ID_QUIT_SLIDESHOW, User),
    COMMAND(ID_AUTOMATIC_SLIDESHOW, User),
    COMMAND(ID_DISPLAY_ALL, User),
    COMMAND(ID_HIDE_SELECTED, User),
    COMMAND(ID_SHOW_SELECTED, User),
    COMMAND(ID_HIDE_TOGGLE, User),
    COMMAND(ID_EDIT_PICTURE, User),
    COMMAND(ID_FIND, User | OpensDialog),
    COMMAND(ID_FIND_NEXT, User | OpensDialog),  // the Find dialog when nothing is set to search
    COMMAND(ID_INVERT_SELECTION, User),
    COMMAND(ID_TOGGLE_VISIBILITY, User),
    COMMAND(ID_SETUP, User | OpensDialog),
    COMMAND(ID_SLIDESHOW_SELECTED, User),
    COMMAND(ID_ADD_SELECTED_KEYWORD, User),
    COMMAND(ID_RANDOM_SLIDESHOW, User),
    COMMAND(ID_ZOOM, User),
    COMMAND(ID_PLAY, User),
    COMMAND(ID_DRIVE_AND_FOLDER, User | OpensDialog),
    COMMAND(ID_PRINT_POSTER, User | OpensDialog),
    COMMAND(ID_PLAY_RND, User),
    COMMAND(ID_OPEN_ASSOCIATED, User),
    COMMAND(ID_PRINT_ALBUM, User | OpensDialog),
    COMMAND(ID_UNZOOM, User),
    COMMAND(ID_SMART_SIZING, User),
    COMMAND(ID_CONVERT_RESIZE, User | OpensDialog),
    COMMAND(ID_COPY_PICTURE, User),
    COMMAND(ID_SET_WALLPAPER, User),
    COMMAND(ID_DIAGNOSTIC, User | OpensDialog),
    COMMAND(ID_MULTIPLE_SLIDESHOW, User),
    Run(ID_MULTI_SUBMODE1, ID_MULTI_SUBMODE3, "ID_MULTI_SUBMODE", User),
    COMMAND(ID_RENAME, User),
    COMMAND(ID_FIND_SIMILAR, User),
    COMMAND(ID_AUTOMATIC_SLIDESHOW2, User),
    COMMAND(ID_MULTIPLE_SLIDESHOW2, User),
    COMMAND(ID_FILE_NEW_WIZARD, User | Application | OpensDialog),
    COMMAND(ID_EXPORT_ALBUM, User | OpensDialog),
    COMMAND(ID_SORT_FILENAME, User),
    COMMAND(ID_SORT_DATE, User),
    COMMAND(ID_SORT_ASCENDING, User),
    COMMAND(ID_SORT_DESCENDING, User),
    COMMAND(ID_SORT_SIZE, User),
    COMMAND(ID_SORT_COLOR_DEPTH, User),
    COMMAND(ID_SORT_COMMENT, User),
    COMMAND(ID_SORT_KEYWORD, User),
    COMMAND(ID_SORT_PATHNAME, User),
    COMMAND(ID_PASTE_IMAGE, User | AsksForFile),  // the name of the new picture's file
    COMMAND(ID_INLINE_EDIT_END, kNoFlags),        // an in-place editor tells its owner it lost the focus
    COMMAND(ID_NEXT_PICTURE2, User),
    COMMAND(ID_PREVIOUS_PICTURE2, User),
    COMMAND(ID_BATCH_RENAME, User | OpensDialog),
    COMMAND(ID_RUN_SCRIPT, User),
    COMMAND(ID_SELECT_ALL, User),
    COMMAND(ID_CUSTOMIZE_TOOLS, User | OpensDialog),
    COMMAND(ID_NO_TOOLS, kNoFlags),  // the menu's "No tools defined", never enabled
    COMMAND(ID_NEW_LIST_WINDOW, User),
    COMMAND(ID_TOGGLE_FLAG, User),
    COMMAND(ID_SELECT_FLAGGED, User),
    COMMAND(ID_GO_BACK, User),
    COMMAND(ID_PUBLISH_WEB, User | OpensDialog),
    COMMAND(ID_REDUCE_THUMBNAIL_COLOR, User),
    COMMAND(ID_MOVE_PICTURES, User | AsksForFile),
    COMMAND(ID_SELECTED_PICTURES_INFO, User | OpensDialog),
    COMMAND(ID_ROTATE_LEFT, User),
    COMMAND(ID_ROTATE_RIGHT, User),
    COMMAND(ID_ROTATE_180, User),
    COMMAND(ID_CROP_NORMAL, User),
    COMMAND(ID_CROP_DEFINE, User),
    COMMAND(ID_CROP_ACTIVATE, User),
    COMMAND(ID_CROP_CLEAR, User),
    COMMAND(ID_BUILD_SELF_RUNNING, User | OpensDialog),
    COMMAND(ID_SHARE_PICTURES, kNoFlags),  // links the program with other computers: the user's to open
    COMMAND(ID_HELP_ABOUT, User | Application | OpensDialog),
    COMMAND(ID_PRINT_SELECTED, User),
    COMMAND(ID_LOAD_LAYOUT, User | AsksForFile),
    COMMAND(ID_SAVE_LAYOUT, User | AsksForFile),
    COMMAND(ID_LAYOUT_PROPERTIES, User | OpensDialog),
    COMMAND(ID_TEXT_AREA, User),
    COMMAND(ID_PICTURE_AREA, User),
    COMMAND(ID_AREA_PROPERTIES, User | OpensDialog),
    COMMAND(ID_DELETE_AREA, User),
    COMMAND(ID_SAVE_LAYOUT_AS, User | AsksForFile),
    COMMAND(ID_MOVE_UP, User),
    COMMAND(ID_MOVE_DOWN, User),
    COMMAND(ID_INSTALL_SCREENSAVER, User),
    Run(ID_RECENT_LAYOUTS, ID_RECENT_LAYOUTS_LAST, "ID_RECENT_LAYOUTS", User),
    COMMAND(ID_SETUP_SCREENSAVER, User),
    COMMAND(ID_TEST_SCREENSAVER, User),
    COMMAND(ID_SEARCH_FOLDER, User | AsksForFile),
    COMMAND(ID_SHAPE_AREA, User),
    COMMAND(ID_UPDATE_ALL_THUMBNAILS, User),
    COMMAND(ID_LIST_THUMBNAIL_VIEW, User),
    COMMAND(ID_SHUFFLE_SLIDESHOW, User),
    COMMAND(ID_PICTURE_TRANSITIONS, User | OpensDialog),
    COMMAND(ID_NEXT_KEYWORD_TAB, User),
    COMMAND(ID_PREVIOUS_KEYWORD_TAB, User),
    COMMAND(ID_CURRENT_PICTURE_TRANSITIONS, User | OpensDialog),
    COMMAND(ID_USE_PREPROCESSOR, User),
    COMMAND(ID_QUALITY_PREVIEW, User),
    COMMAND(ID_SLIDESHOW_SYNC, User | OpensDialog),
    COMMAND(ID_OPEN_CONTAINING_FOLDER, User),
    COMMAND(ID_FIT_WINDOW, User),
    COMMAND(ID_COPY_PICTURES, User | AsksForFile),
    Run(ID_CUSTOM_TOOL_FIRST, ID_CUSTOM_TOOL_LAST, "ID_CUSTOM_TOOL", User),
    // The first entry of a list stands for the list in the menus: the application says whether the
    // list is there.
    COMMAND(ID_FAVORITE_ALBUMS, User | Application),
    Run(ID_FAVORITE_ALBUMS + 1, ID_FAVORITE_ALBUMS_LAST, "ID_FAVORITE_ALBUM_N", User),
    COMMAND(ID_FILE_NEW, User | Application | OpensDialog),  // the new-album wizard unless turned off
    COMMAND(ID_FILE_OPEN, User | Application | AsksForFile),
    COMMAND(ID_FILE_CLOSE, User | OpensDialog),   // asks to save a modified album
    COMMAND(ID_FILE_SAVE, User | AsksForFile),    // asks for a name for an album never saved
    COMMAND(ID_FILE_SAVE_AS, User | AsksForFile),
    COMMAND(ID_FILE_PRINT_SETUP, User | Application | OpensDialog),
    COMMAND(ID_FILE_PRINT, User | OpensDialog),
    COMMAND(ID_FILE_PRINT_DIRECT, User | OpensDialog),  // asks when the paper and the sheet differ
    COMMAND(ID_FILE_PRINT_PREVIEW, User),
    COMMAND(ID_FILE_MRU_FILE1, User | Application),
    Run(ID_FILE_MRU_FILE1 + 1, ID_FILE_MRU_LAST, "ID_FILE_MRU_FILE_N", User),
    COMMAND(ID_EDIT_COPY, User),
    COMMAND(ID_EDIT_CUT, User),
    COMMAND(ID_EDIT_PASTE, User),
    COMMAND(ID_EDIT_SELECT_ALL, User),
    COMMAND(ID_WINDOW_NEW, User),
    COMMAND(ID_WINDOW_CASCADE, User),
    COMMAND(ID_WINDOW_TILE_HORZ, User),
    COMMAND(ID_APP_ABOUT, User | Application | OpensDialog),
    COMMAND(ID_APP_EXIT, User | Application | EndsProgram | OpensDialog),  // asks to save modified albums
    COMMAND(ID_HELP_INDEX, User),
    COMMAND(ID_HELP_FINDER, User),
    COMMAND(ID_CONTEXT_HELP, User),
    COMMAND(ID_HELP, User),
    COMMAND(ID_DEFAULT_HELP, User),
    COMMAND(ID_VIEW_TOOLBAR, User),
    COMMAND(ID_VIEW_STATUS_BAR, User),
};

#undef COMMAND

}  // namespace

std::span<const CommandInfo> AllCommands() { return kCommands; }

const CommandInfo *FindCommand(int id) {
  // The first entry that does not end before the id.
  const auto *it = std::lower_bound(std::begin(kCommands), std::end(kCommands), id,
                                    [](const CommandInfo &c, int value) { return c.last < value; });
  return it != std::end(kCommands) && it->first <= id ? it : nullptr;
}

const CommandInfo *FindCommandNamed(std::string_view name) {
  for (const CommandInfo &c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

bool CommandHasFlag(int id, unsigned flag) {
  const CommandInfo *info = FindCommand(id);
  return info && (info->flags & flag) != 0;
}
