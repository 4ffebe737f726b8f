// Ids of the script host's texts: the Run button's two states, the engine and file failures.
#pragma once

namespace ids {

constexpr int IDS_SCRIPT_RUN = 33010;               // "&Run"
constexpr int IDS_SCRIPT_STOP = 33011;              // "&Stop"
constexpr int IDS_SCRIPT_ENGINE_FAILED = 33012;     // the engine could not be created
constexpr int IDS_SCRIPT_FILE_UNREADABLE = 33017;   // "Cannot open script file '%s'"
constexpr int IDS_SCRIPT_UNKNOWN_TYPE = 45200;      // "Unknown script type "
constexpr int IDS_SCRIPT_WARNING = 45201;           // caption "Warning"
constexpr int IDS_SCRIPT_STOP_FAILED = 45202;       // the engine did not stop
constexpr int IDS_SCRIPT_LANGUAGE_VBSCRIPT = 45203; // the language list's names
constexpr int IDS_SCRIPT_LANGUAGE_JSCRIPT = 45204;

}  // namespace ids
