// Ids of the list window's own texts.
#pragma once

namespace ids {

constexpr int IDS_LIST_PRINT_FAILED = 63000;  // "The list could not be printed on '%1'."

}  // namespace ids
