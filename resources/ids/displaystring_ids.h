// Ids of the display-string language and of the permission to run an album's scripts.
#pragma once

namespace ids {

// Strings.
// The code table the Build display string dialog shows: "description|Lcc", L the list (F file,
// P picture, A album, M miscellaneous) and cc the code.
constexpr int IDS_DSCODE_FIRST = 401;
constexpr int IDS_DSCODE_LAST = 456;
constexpr int IDS_SCRIPT_PERMISSION_QUESTION = 41300;  // asks to allow the scripts of album "%1"
constexpr int IDS_SCRIPT_PERMISSION_CHANGED = 41301;   // put before it when the scripts changed since allowed

}  // namespace ids
