// VBScript's operators on variants: arithmetic with its result subtypes (Integer overflowing to
// Long and Double, Currency, Date arithmetic), string concatenation, the logical and bitwise
// operators with Null propagation, and comparison with the rules for numbers against strings.
// Operands are values (no references); objects are replaced by their default member's value.
#pragma once

#include "automation/autovariant.h"
#include "automation/vbscript/vbsast.h"

namespace vbs {

// Longer texts are refused with "Out of string space" rather than exhausting memory.
constexpr qsizetype kMaxStringLength = 32 * 1024 * 1024;
void checkStringLength(qsizetype length);

AutoVariant arithmetic(Op op, const AutoVariant &a, const AutoVariant &b);
AutoVariant concat(const AutoVariant &a, const AutoVariant &b);
AutoVariant negate(const AutoVariant &a);
AutoVariant logicalNot(const AutoVariant &a);
AutoVariant logical(Op op, const AutoVariant &a, const AutoVariant &b);

// -1, 0 or 1; nothing when either side is Null. aLiteral/bLiteral: that side was written as a
// constant in the script, which decides how a number compares with a string.
std::optional<int> compare(const AutoVariant &a, const AutoVariant &b, bool aLiteral, bool bLiteral,
                           bool textCompare = false);
// A comparison operator's result: Boolean, or Null.
AutoVariant comparison(Op op, const AutoVariant &a, const AutoVariant &b, bool aLiteral, bool bLiteral);
// "a Is b": both must be objects.
bool sameObject(const AutoVariant &a, const AutoVariant &b);

// Any binary operator.
AutoVariant binary(Op op, const AutoVariant &a, const AutoVariant &b, bool aLiteral, bool bLiteral);

}  // namespace vbs
