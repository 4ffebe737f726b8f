// Ids of the plug-in host's texts: why a plug-in library did not load, as the setup sheet's QPX
// page and the log tell it.
#pragma once

namespace ids {

constexpr int IDS_QPX_OUTSIDE_FOLDER = 46000;  // "It is not in the plug-in folder %1 ..."
constexpr int IDS_QPX_NOT_A_FILE = 46001;      // the path names no regular file
constexpr int IDS_QPX_CANNOT_LOAD = 46002;     // the system's loader refused it: %1 its reason
constexpr int IDS_QPX_NO_STRINGS = 46003;      // no QPX_GetString entry
constexpr int IDS_QPX_BAD_SIGNATURE = 46004;   // string 1 is %1
constexpr int IDS_QPX_NEEDS_NEWER = 46005;     // needs version %1, this is %2
constexpr int IDS_QPX_NOT_FLAGGED = 46006;     // the flag word %1 lacks 0x1000
constexpr int IDS_QPX_NOT_LOADED = 46007;      // "Plug-in %1 was not loaded: %2" (log and error output)
constexpr int IDS_QPX_FAILED_LIST = 46008;     // "Not loaded:" (label of the QPX page's second list)
constexpr int IDS_QPX_NO_FOLDER = 46009;       // the program has no plug-in folder

}  // namespace ids
