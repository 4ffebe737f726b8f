// Command ids of the album windows: menus, tool bars, keys, scripts, plug-ins and other programs
// trigger a command by one of these numbers. The ids that the application object handles itself
// are in app_ids.h. The menu text of a command is the string with the command's id; its status-bar
// prompt and tool tip ("prompt\ntip") the string with the id plus ids::PROMPT_OFFSET.
#pragma once

#include "resources/ids/app_ids.h"

namespace ids {

// Framework commands (file, edit, window and help).
constexpr int ID_FILE_SAVE = 57603;
constexpr int ID_FILE_SAVE_AS = 57604;
constexpr int ID_FILE_PRINT = 57607;
constexpr int ID_FILE_PRINT_PREVIEW = 57609;
constexpr int ID_EDIT_COPY = 57634;
constexpr int ID_EDIT_CUT = 57635;
constexpr int ID_EDIT_PASTE = 57637;
constexpr int ID_EDIT_SELECT_ALL = 57642;
constexpr int ID_WINDOW_NEW = 57648;
constexpr int ID_HELP_INDEX = 57666;
constexpr int ID_HELP_FINDER = 57667;
constexpr int ID_CONTEXT_HELP = 57669;
constexpr int ID_HELP = 57670;
constexpr int ID_DEFAULT_HELP = 57671;

// Adding pictures.
constexpr int ID_ADD_FILES = 32771;
constexpr int ID_ADD_FOLDER = 32777;
constexpr int ID_SEARCH_FOLDER = 32913;
constexpr int ID_PASTE_IMAGE = 32844;
constexpr int ID_UPDATE_THUMBNAILS = 32785;
constexpr int ID_UPDATE_ALL_THUMBNAILS = 32915;
constexpr int ID_UPDATE_THUMBNAIL = 32790;
constexpr int ID_REMOVE_ORPHANS = 32786;

// Viewing and slideshows.
constexpr int ID_VIEW_PICTURE = 32778;
constexpr int ID_SLIDESHOW = 32779;
constexpr int ID_SLIDESHOW_SELECTED = 32809;
constexpr int ID_RANDOM_SLIDESHOW = 32811;
constexpr int ID_SHUFFLE_SLIDESHOW = 32919;
constexpr int ID_AUTOMATIC_SLIDESHOW = 32795;
constexpr int ID_AUTOMATIC_SLIDESHOW2 = 32831;
constexpr int ID_MULTIPLE_SLIDESHOW = 32825;
constexpr int ID_MULTIPLE_SLIDESHOW2 = 32832;
constexpr int ID_MULTI_SUBMODE1 = 32826;
constexpr int ID_MULTI_SUBMODE2 = 32827;
constexpr int ID_MULTI_SUBMODE3 = 32828;
// Copies the picture shown full screen to the clipboard.
constexpr int ID_COPY_PICTURE = 32822;

// Information, editing and the other commands of the thumbnail view.
constexpr int ID_PICTURE_INFORMATION = 32782;
constexpr int ID_SELECTED_PICTURES_INFO = 32865;
constexpr int ID_EDIT_PICTURE = 32803;
constexpr int ID_OPEN_ASSOCIATED = 32817;
constexpr int ID_FILE_PROPERTIES = 32788;
constexpr int ID_PICTURE_SIZE_INFO = 32789;
constexpr int ID_OPEN_CONTAINING_FOLDER = 32954;
constexpr int ID_EXPORT_ALBUM = 32834;
constexpr int ID_CONVERT_RESIZE = 32821;
constexpr int ID_BATCH_RENAME = 32849;
constexpr int ID_DRIVE_AND_FOLDER = 32814;
constexpr int ID_SLIDESHOW_SYNC = 32953;
constexpr int ID_PICTURE_TRANSITIONS = 32946;
constexpr int ID_CURRENT_PICTURE_TRANSITIONS = 32950;
constexpr int ID_PUBLISH_WEB = 32861;
constexpr int ID_BUILD_SELF_RUNNING = 32874;
constexpr int ID_DIAGNOSTIC = 32824;
constexpr int ID_TEST_SCREENSAVER = 32912;
constexpr int ID_LIST_THUMBNAIL_VIEW = 32916;
constexpr int ID_NEXT_KEYWORD_TAB = 32947;
constexpr int ID_PREVIOUS_KEYWORD_TAB = 32948;

// Navigation and selection.
constexpr int ID_FIRST_PICTURE = 32780;
constexpr int ID_LAST_PICTURE = 32781;
constexpr int ID_NEXT_PICTURE = 32773;
constexpr int ID_NEXT_PICTURE2 = 32846;
constexpr int ID_PREVIOUS_PICTURE = 32774;
constexpr int ID_PREVIOUS_PICTURE2 = 32847;
constexpr int ID_ROW_DOWN = 32775;
constexpr int ID_ROW_UP = 32776;
constexpr int ID_SELECT_ALL = 32851;
constexpr int ID_INVERT_SELECTION = 32806;
constexpr int ID_SELECT_FLAGGED = 32858;

// Editing the album.
constexpr int ID_DELETE = 32772;
constexpr int ID_DELETE_FILE = 32787;
constexpr int ID_RENAME = 32829;
constexpr int ID_DISPLAY_ALL = 32796;
constexpr int ID_SHOW_SELECTED = 32798;
constexpr int ID_HIDE_SELECTED = 32797;
constexpr int ID_HIDE_TOGGLE = 32799;
constexpr int ID_TOGGLE_VISIBILITY = 32807;
constexpr int ID_TOGGLE_FLAG = 32857;
constexpr int ID_SORT_FILENAME = 32835;
constexpr int ID_SORT_PATHNAME = 32843;
constexpr int ID_SORT_DATE = 32836;
constexpr int ID_SORT_SIZE = 32839;
constexpr int ID_SORT_COLOR_DEPTH = 32840;
constexpr int ID_SORT_COMMENT = 32841;
constexpr int ID_SORT_KEYWORD = 32842;
constexpr int ID_SORT_ASCENDING = 32837;
constexpr int ID_SORT_DESCENDING = 32838;
constexpr int ID_COPY_PICTURES = 33018;
constexpr int ID_MOVE_PICTURES = 32864;
constexpr int ID_ROTATE_LEFT = 32866;
constexpr int ID_ROTATE_RIGHT = 32867;
constexpr int ID_ROTATE_180 = 32868;
constexpr int ID_CROP_NORMAL = 32869;
constexpr int ID_CROP_DEFINE = 32870;
constexpr int ID_CROP_ACTIVATE = 32871;
constexpr int ID_REDUCE_THUMBNAIL_COLOR = 32863;
// Sent by an in-place edit to its owner when it loses the focus (the owner removes the edit).
constexpr int ID_INLINE_EDIT_END = 32845;

// Searching.
constexpr int ID_FIND = 32804;
constexpr int ID_FIND_NEXT = 32805;
constexpr int ID_ADD_SELECTED_KEYWORD = 32810;
constexpr int ID_FIND_SIMILAR = 32830;

// Printing.
constexpr int ID_PRINT_ALBUM = 32818;
constexpr int ID_PRINT_POSTER = 32815;
constexpr int ID_PRINT_SELECTED = 32878;

// Main frame.
constexpr int ID_SETUP = 32808;
constexpr int ID_RUN_SCRIPT = 32850;
constexpr int ID_CUSTOMIZE_TOOLS = 32852;
constexpr int ID_NO_TOOLS = 32853;
constexpr int ID_NEW_LIST_WINDOW = 32856;
constexpr int ID_SHARE_PICTURES = 32875;
constexpr int ID_RECENT_LAYOUTS = 32891;
constexpr int ID_INSTALL_SCREENSAVER = 32890;
constexpr int ID_SETUP_SCREENSAVER = 32911;
constexpr int ID_CUSTOM_TOOL_FIRST = 34001;
constexpr int ID_CUSTOM_TOOL_LAST = 34100;
constexpr int ID_FAVORITE_ALBUMS_LAST = 34110;

// Sheet layouts (their tool-bar button set).
constexpr int ID_LOAD_LAYOUT = 32880;
constexpr int ID_SAVE_LAYOUT = 32881;
constexpr int ID_LAYOUT_PROPERTIES = 32882;
constexpr int ID_TEXT_AREA = 32883;
constexpr int ID_PICTURE_AREA = 32884;
constexpr int ID_AREA_PROPERTIES = 32885;
constexpr int ID_DELETE_AREA = 32886;
constexpr int ID_MOVE_UP = 32888;
constexpr int ID_MOVE_DOWN = 32889;
constexpr int ID_ZOOM = 32812;
constexpr int ID_UNZOOM = 32819;
constexpr int ID_SHAPE_AREA = 32914;

}  // namespace ids
