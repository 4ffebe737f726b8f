// Ids of the publish dialog (Publish on the Web and Build a self-running album): the dialog, its
// controls and its texts.
#pragma once

namespace ids {

constexpr int IDD_PUBLISH = 177;
// The dialog's help topic in the self-running mode.
constexpr int IDH_BUILD_SELF_RUNNING = 183;

// Controls.
constexpr int IDC_PUBLISH_PICTURES = 1328;        // radio "&Pictures"
constexpr int IDC_PUBLISH_HTML = 1329;            // radio "&HTML files and pictures"
constexpr int IDC_PUBLISH_FILES = 1330;           // the file list
constexpr int IDC_PUBLISH_REMOVE = 1332;
constexpr int IDC_PUBLISH_ALL = 1157;             // radio "All"
constexpr int IDC_PUBLISH_SELECTED = 1158;        // radio "Only selected"
constexpr int IDC_PUBLISH_VISIBLE = 1159;         // radio "Only visible"
constexpr int IDC_PUBLISH_PREEXTRACT = 1196;      // "Pre-e&xtract audio files"
constexpr int IDC_PUBLISH_START = 1222;
constexpr int IDC_PUBLISH_SUBFOLDERS = 1370;      // "Include sub-folders"
constexpr int IDC_PUBLISH_ADD = 1371;
constexpr int IDC_PUBLISH_ADD_EXTENSIONS = 1638;  // "Add QPX &extensions"

// Texts.
constexpr int IDS_WEB_PUBLISHING_MISSING = 40187;
constexpr int IDS_SRA_VIEWER_NOT_COPIED = 40199;
constexpr int IDS_SRA_WRITE_FAILED = 40200;
constexpr int IDS_SRA_READ_FAILED = 40201;
constexpr int IDS_BUILD_SELF_RUNNING = 40202;
constexpr int IDS_SRA_ALBUM_NOT_SAVED = 40203;
constexpr int IDS_SRA_BUILT = 40215;
constexpr int IDS_SRA_TOO_LARGE = 64900;
constexpr int IDS_SRA_PRE_EXTRACT = 64901;
constexpr int IDS_SRA_FILTER = 64902;
constexpr int IDS_PUBLISH_WEB_CAPTION = 64903;
constexpr int IDS_SRA_NOT_STARTED = 64904;
constexpr int IDS_SRA_NEVER_SAVED = 64905;

}  // namespace ids
