// Ids of the Run script window and the Customize dialog of the Tools menu: their dialogs, their
// messages, the command that tells a Run script window of new settings, and the file filters of
// their script choosers.
#pragma once

namespace ids {
constexpr int IDD_RUN_SCRIPT = 167;
constexpr int IDD_CUSTOMIZE_TOOLS = 168;
// Posted to the open Run script windows once the setup sheet stored new script colours and font.
constexpr int ID_SCRIPT_SETTINGS_CHANGED = 32918;
constexpr int IDS_SCRIPT_SAVE_FAILED = 33013;        // the script could not be written
constexpr int IDS_SCRIPT_TRACE_SAVE_FAILED = 33014;  // the trace could not be written
constexpr int IDS_SCRIPT_FILTER = 40177;             // "Supported scripts|*.vbs;*.js|..."
constexpr int IDS_SCRIPT_LOAD_TITLE = 40178;         // "Select the script to load"
constexpr int IDS_SCRIPT_SAVE_TITLE = 40179;         // "Enter the filename for the new script"
constexpr int IDS_SCRIPT_MODIFIED = 40180;           // "Script modified, do you want to save it ?"
constexpr int IDS_RUN_SCRIPT_CAPTION = 63800;        // "Run script"
constexpr int IDS_CUSTOMIZE_TOOLS_CAPTION = 63801;   // "Customize the Tool menu"
}  // namespace ids
