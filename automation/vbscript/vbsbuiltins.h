// Helpers shared by the files of VBScript's built-in functions.
#pragma once

#include <span>

#include "automation/autoerror.h"
#include "automation/vbscript/vbsengine.h"

namespace vbs::builtins {

using Args = std::span<AutoVariant>;

[[noreturn]] inline void fail(int number) { throw AutoError(number); }
inline bool given(Args a, std::size_t i) { return a.size() > i && !a[i].isMissing(); }
// The argument as text; Null is "Invalid use of Null".
inline QString text(const AutoVariant &v) {
  if (v.isArray()) fail(autoerr::kTypeMismatch);
  return v.toString();
}
inline int whole(const AutoVariant &v) {
  if (v.isNull()) fail(autoerr::kInvalidUseOfNull);
  return v.toLong();
}
inline bool textCompare(Args a, std::size_t i) { return given(a, i) && whole(a[i]) == 1; }

// Tables of each group, ended by an entry with a null name.
extern const BuiltinDef kTextFunctions[];
extern const BuiltinDef kDateMathFunctions[];
extern const BuiltinDef kOtherFunctions[];

}  // namespace vbs::builtins
