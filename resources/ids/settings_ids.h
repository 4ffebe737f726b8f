// Ids of the settings layer: the album information sheet and the new-album wizard (dialog (page)
// ids, control ids and strings) and the credentials prompt that web requests show.
#pragma once

namespace ids {

// Pages (dialog ids; the language file's captions and control texts are keyed by them).
constexpr int IDD_ALBUMINFO_COLOR = 149;
constexpr int IDD_ALBUMINFO_WELCOME = 150;
constexpr int IDD_ALBUMINFO_ADDPICTURES = 152;
constexpr int IDD_ALBUMINFO_GENERAL = 158;
constexpr int IDD_ALBUMINFO_CUSTOMFIELDS = 159;
constexpr int IDD_ALBUMINFO_KEYWORDS = 164;
constexpr int IDD_SETUP_LISTVIEW = 180;
constexpr int IDD_ALBUMINFO_VIEWER = 185;

// Strings.
constexpr int IDS_ALBUM_INFORMATION = 161;        // "Album information"
constexpr int IDS_COMMENT_POSITION_FIRST = 550;   // comment positions 550..558
constexpr int IDS_FIELD_TYPE_FIRST = 40000;       // custom-field type names 40000..40006
constexpr int IDS_SLIDE_SMALLER_THAN_THUMB = 40161;
constexpr int IDS_WIZARD_INTRO = 40197;           // text after "I've read the above text"
constexpr int IDS_WIZARD_CAUTION = 40198;         // the caution the welcome page flashes
constexpr int IDS_REBUILD_THUMBNAILS = 40216;
constexpr int IDS_PICTURE_COUNT = 40219;          // "%1 (visible:%2)"
constexpr int IDS_ENTER_NUMBER = 41900;           // a field that must hold a number
constexpr int IDS_ENTER_INTEGER = 41901;          // a field that must hold a whole number
constexpr int IDS_DELAY_RANGE = 41902;            // the delay outside what the album holds
constexpr int IDS_SIZE_RANGE = 41903;             // thumbnail or slide size outside its range
constexpr int IDS_TOO_MANY_KEYWORDS = 41904;      // no keyword id left
constexpr int IDS_TOO_MANY_FIELDS = 41905;        // no custom-field id left
constexpr int IDS_TOO_MANY_VALUES = 41906;        // a list field full
constexpr int IDS_MUSIC_FILTER = 41907;           // the background music file filter
constexpr int IDS_BAD_TEMPLATE = 41908;           // a template text that does not read
constexpr int IDS_MUSIC_NOT_PLAYABLE = 41909;     // a dropped or chosen file gives no play line

// The Picture information dialog (help id 163 when it edits the selected pictures).
constexpr int IDD_PICTURE_INFO = 130;             // caption "Picture information"
constexpr int IDH_PICTURE_INFO_SELECTION = 163;
constexpr int IDC_PI_SIZE = 1000;                 // "%d x %d"
constexpr int IDC_PI_DEPTH = 1001;                // colour depth, or the duration of sound and video
constexpr int IDC_PI_FILE = 1002;
constexpr int IDC_PI_COMMENT = 1003;
constexpr int IDC_PI_FILESIZE = 1004;
constexpr int IDC_PI_SPIN = 1005;                 // the up-down control moving through the pictures
constexpr int IDC_PI_INDEX = 1006;
constexpr int IDC_PI_COUNT = 1007;                // "of %1"
constexpr int IDC_PI_HIDDEN = 1020;
constexpr int IDC_PI_URL = 1082;
constexpr int IDC_PI_FLAGGED = 1141;
constexpr int IDC_PI_DATE = 1152;
constexpr int IDC_PI_PLAY = 1165;
constexpr int IDC_PI_KEYWORDS = 1188;
constexpr int IDC_PI_FIELDS = 1209;
constexpr int IDC_PI_SPLITTER = 1479;
constexpr int IDC_PI_APPLY_COMMENT = 1480;
constexpr int IDC_PI_APPLY_URL = 1481;
constexpr int IDC_PI_APPLY_PLAY = 1482;
constexpr int IDC_PI_FILE_LABEL = 45500;
constexpr int IDC_PI_SIZE_LABEL = 45501;
constexpr int IDC_PI_DEPTH_LABEL = 45502;
constexpr int IDC_PI_DATE_LABEL = 45503;
constexpr int IDC_PI_FILESIZE_LABEL = 45504;
constexpr int IDC_PI_COMMENT_LABEL = 45505;
constexpr int IDC_PI_URL_LABEL = 45506;
constexpr int IDC_PI_PLAY_LABEL = 45507;
constexpr int IDC_PI_FIELDS_LABEL = 45508;
constexpr int IDC_PI_KEYWORDS_LABEL = 45509;
constexpr int IDS_PI_TOTAL_SIZE_LABEL = 13004;    // the file-size label in selection mode
constexpr int IDS_PI_NOT_PLAYABLE = 45600;        // a dropped file that makes no play command

// The credentials prompt of web requests.
constexpr int IDS_HTTP_AUTH_CAPTION = 43500;  // "Authentication"
constexpr int IDS_HTTP_AUTH_SERVER = 43501;   // "The server %1 asks for a user name and a password (%2)."
constexpr int IDS_HTTP_AUTH_PROXY = 43502;    // "The proxy %1 asks for a user name and a password (%2)."
constexpr int IDS_HTTP_AUTH_USER = 43503;     // "&User name:"
constexpr int IDS_HTTP_AUTH_PASSWORD = 43504; // "&Password:"

}  // namespace ids
