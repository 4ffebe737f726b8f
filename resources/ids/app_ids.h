// Ids of the application object, start-up, settings and the shared helpers.
#pragma once

namespace ids {

// Resources: the main frame, the album templates (thumbnails and list), the sheet-layout template.
// The string of a template's id is its document string.
constexpr int IDR_MAINFRAME = 128;
constexpr int IDR_ALBUMTYPE = 129;
constexpr int IDR_LAYOUTTYPE = 162;

// Commands handled by the application object.
constexpr int ID_APP_ABOUT = 57664;
constexpr int ID_FILE_NEW = 57600;
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_FILE_PRINT_SETUP = 57606;
constexpr int ID_FILE_MRU_FILE1 = 57616;
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_FILE_NEW_WIZARD = 32833;
constexpr int ID_ALBUM_INFORMATION = 32783;
constexpr int ID_PLAY = 32813;
constexpr int ID_PLAY_RND = 32816;
constexpr int ID_QUIT_SLIDESHOW = 32794;
constexpr int ID_FAVORITE_ALBUMS = 34101;
constexpr int ID_HELP_ABOUT = 32877;

// Strings.
constexpr int IDS_OLE_INIT_FAILED = 100;
constexpr int IDS_SUPPORT_MAIL = 313;
constexpr int IDS_FILETYPE_FIRST = 200;  // 200 + picture kind
constexpr int IDS_LISTCOL_FIRST = 501;   // built-in list-window columns 501, 502, ...
constexpr int IDS_CAPTION_WAIT = 40150;
constexpr int IDS_CAPTION_ERROR = 40151;
constexpr int IDS_CAPTION_CAUTION = 40152;
constexpr int IDS_APP_NAME = 57344;
constexpr int IDS_UNTITLED = 61440;
constexpr int IDS_ASK_TO_SAVE = 61699;  // the question before a modified document closes
// Start-up reports (the error output and the log).
constexpr int IDS_UNKNOWN_SWITCH = 41000;
constexpr int IDS_EXTRA_ARGUMENT = 41001;
constexpr int IDS_CANNOT_OPEN_FILE = 41002;
constexpr int IDS_LANGFILE_REFUSED = 41003;
constexpr int IDS_LANGFILE_DAMAGED = 41004;
constexpr int IDS_PROFILE_DAMAGED = 41005;
constexpr int IDS_LOG_UNWRITABLE = 41006;
constexpr int IDS_ALL_FILES_FILTER = 41007;
constexpr int IDS_PROFILE_UNWRITABLE = 41008;
constexpr int IDS_FILE_NOT_TAKEN = 41020;  // a file named on the command line that opens as nothing

// Popup-title bases of the localised menus.
constexpr int MENU_BASE_MAIN = 5000;
constexpr int MENU_BASE_ALBUM = 5100;
constexpr int MENU_BASE_FULLSCREEN = 5120;
constexpr int MENU_BASE_LAYOUT = 5130;

// Command prompts and tool tips are the strings with the command id plus this.
constexpr int PROMPT_OFFSET = 5000;

}  // namespace ids
