// The language's built-in regular expression object, made by New RegExp.
#pragma once

#include "automation/autodispatch.h"

namespace vbs {

// A new RegExp object: empty pattern, case and global and multiline flags clear.
AutoObject newRegExp();

}  // namespace vbs
