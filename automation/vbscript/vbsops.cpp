// Operator semantics of VBScript variants.
#include "automation/vbscript/vbsops.h"

#include <cmath>
#include <limits>

#include "automation/autodate.h"
#include "automation/autoerror.h"

namespace vbs {

namespace {

// Computes the results of the script operators on variants. binary sends each operator to concat,
// comparison, sameObject, logical or arithmetic, which settle Null, arrays and objects in their
// own order before looking at the values. The result subtype follows from the operand subtypes and
// widens when the value does not fit. Comparison also depends on which operands were literals in
// the script. Errors leave as a thrown AutoError, and the operands are not changed.
[[noreturn]] void fail(int number) { throw AutoError(number); }

// Numeric ranks for the result subtype of + - *.
enum Rank { RByte = 1, RInteger, RLong, RSingle, RDouble, RCurrency, RDate };

// The ranks are ordered so that the larger of two is the starting subtype of the result. A String
// ranks as Double, so "2" + 3 is the Double 5. Empty and Boolean count as Integer.
Rank rankOf(const AutoVariant &v) {
  switch (v.type()) {
    case VarType::Byte: return RByte;
    case VarType::Empty:
    case VarType::Boolean:
    case VarType::Integer: return RInteger;
    case VarType::Long: return RLong;
    case VarType::Single: return RSingle;
    case VarType::Currency: return RCurrency;
    case VarType::Date: return RDate;
    case VarType::String:
    case VarType::Double: return RDouble;
    case VarType::Null: return RInteger;
    default: fail(autoerr::kTypeMismatch);
  }
}

// A whole-number result in the narrowest of Byte, Integer, Long (from the starting rank), else Double.
AutoVariant wholeResult(long long r, Rank rank) {
  // The rank is a lower bound: each test is skipped if the operands were already wider, so a small
  // Long sum stays Long. 40000 from Integer operands fails the second test and becomes a Long.
  if (rank <= RByte && r >= 0 && r <= 255) return AutoVariant::fromByte(std::uint8_t(r));
  if (rank <= RInteger && r >= -32768 && r <= 32767) return AutoVariant::fromInteger(std::int16_t(r));
  if (rank <= RLong && r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())
    return AutoVariant::fromLong(std::int32_t(r));
  return AutoVariant::fromDouble(double(r));
}

// Infinity and NaN are reported as overflow instead of being stored in a variant.
AutoVariant checkedDouble(double d) {
  if (!std::isfinite(d)) fail(autoerr::kOverflow);
  return AutoVariant::fromDouble(d);
}

AutoVariant checkedDate(double d) {
  if (!std::isfinite(d) || !autodate::inRange(d)) fail(autoerr::kOverflow);
  return AutoVariant::fromDate(d);
}

// Takes the amount already multiplied by 10000, so 1.5 comes in as 15000. The limit lies just
// under 2^63, which keeps the cast to 64 bits defined.
AutoVariant checkedCurrency(double tenThousandths) {
  if (!std::isfinite(tenThousandths) || std::fabs(tenThousandths) >= 9.2233720368547e18) fail(autoerr::kOverflow);
  return AutoVariant::fromCurrency(std::int64_t(AutoVariant::roundHalfEven(tenThousandths)));
}

// True counts as -1, with all bits set, which lets the bitwise operators below work for Booleans
// too.
long long wholeValue(const AutoVariant &v) {
  switch (v.type()) {
    case VarType::Byte: return v.byteValue();
    case VarType::Integer: return v.integerValue();
    case VarType::Long: return v.longValue();
    case VarType::Boolean: return v.boolValue() ? -1 : 0;
    case VarType::Empty: return 0;
    default: return (long long)v.toDouble();
  }
}

// Operand of an integer operator (\ Mod And Or ...): rounded to a Long, overflow beyond it.
long long integerOperand(const AutoVariant &v) {
  switch (v.type()) {
    case VarType::Byte:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Boolean:
    case VarType::Empty:
      return wholeValue(v);
    default:
      return v.toLong();
  }
}

// Subtypes whose values fit in an Integer. Callers use it to decide whether a result may be
// narrower than Long, or stay Single in a division.
bool smallInteger(const AutoVariant &v) {
  const VarType t = v.type();
  return t == VarType::Byte || t == VarType::Integer || t == VarType::Boolean || t == VarType::Empty;
}

// Replaces an object by its scalar(), so that the operators work on plain values.
AutoVariant scalarOf(const AutoVariant &v) { return v.isObject() ? v.scalar() : v; }

}  // namespace

AutoVariant arithmetic(Op op, const AutoVariant &a0, const AutoVariant &b0) {
  // Starts over with the objects resolved, so the code below deals with plain values only.
  if (a0.isObject() || b0.isObject()) return arithmetic(op, scalarOf(a0), scalarOf(b0));
  const AutoVariant &a = a0.value();
  const AutoVariant &b = b0.value();
  // Comes before the Null test, so an array combined with Null is a type mismatch and not Null.
  if (a.isArray() || b.isArray()) fail(autoerr::kTypeMismatch);
  if (a.isNull() || b.isNull()) return AutoVariant::null();
  if (op == Op::Add) {
    // "+" joins only when both sides are strings or one of them is Empty: "1" + "2" is "12", but
    // "1" + 2 goes on to the numeric code and gives 3.
    if (a.isString() && (b.isString() || b.isEmpty())) {
      checkStringLength(a.stringValue().size() + b.toString().size());
      return AutoVariant(a.stringValue() + b.toString());
    }
    if (b.isString() && a.isEmpty()) return b;
  }
  switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul: {
      Rank ra = rankOf(a), rb = rankOf(b);
      Rank rank = std::max(ra, rb);
      // The product of a date and a number is no date, so it becomes a Double.
      if (rank == RDate && op == Op::Mul) rank = RDouble;
      // A Single has 24 significant bits and cannot hold every Long exactly, so this pair moves up
      // to Double.
      if ((ra == RSingle && rb == RLong) || (ra == RLong && rb == RSingle)) rank = RDouble;
      if (rank <= RLong) {
        // The product of two Longs is at most 2^62, so 64-bit arithmetic is exact here and the
        // subtype can be chosen afterwards: 32767 + 1 becomes the Long 32768, and two Bytes 200 +
        // 100 the Integer 300.
        const long long x = wholeValue(a), y = wholeValue(b);
        const long long r = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
        if (rank == RByte && (r < 0 || r > 255)) return wholeResult(r, RInteger);
        return wholeResult(r, rank);
      }
      if (rank == RCurrency) {
        if (op == Op::Mul) {
          // Currency is stored in ten-thousandths. Multiplying two stored counts would apply the
          // factor twice, so both are first turned into plain amounts: 1.5 * 2 gives 3, passed on
          // as 30000.
          const double x = a.type() == VarType::Currency ? double(a.currencyValue()) / 10000.0 : a.toDouble();
          const double y = b.type() == VarType::Currency ? double(b.currencyValue()) / 10000.0 : b.toDouble();
          return checkedCurrency(x * y * 10000.0);
        }
        // Both counts are already in ten-thousandths, so a sum or difference needs no rescaling.
        const double x = double(a.toCurrency()), y = double(b.toCurrency());
        return checkedCurrency(op == Op::Add ? x + y : x - y);
      }
      const double x = a.toDouble(), y = b.toDouble();
      const double r = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
      if (rank == RDate) {
        // The difference of two dates is a plain number; other sums and differences with a date
        // are dates and must lie in the date range.
        if (op == Op::Sub && a.type() == VarType::Date && b.type() == VarType::Date) return checkedDouble(r);
        return checkedDate(r);
      }
      if (rank == RSingle) {
        // The result is computed as a Double and narrowed only if it fits. Beyond the Single range
        // it stays a Double.
        if (std::fabs(r) <= double(std::numeric_limits<float>::max())) return AutoVariant::fromSingle(float(r));
        return checkedDouble(r);
      }
      return checkedDouble(r);
    }
    case Op::Div: {
      const double x = a.toDouble(), y = b.toDouble();
      // 0 / 0 is reported as overflow, and any other number over zero as division by zero.
      if (y == 0) fail(x == 0 ? autoerr::kOverflow : autoerr::kDivisionByZero);
      const double r = x / y;
      // The quotient is a Single only if one operand is a Single and the other is a Single or a
      // small integer. Otherwise it is a Double, even for 4 / 2.
      const bool single = (a.type() == VarType::Single || b.type() == VarType::Single) &&
                          (a.type() == VarType::Single || smallInteger(a)) && (b.type() == VarType::Single || smallInteger(b));
      if (single && std::fabs(r) <= double(std::numeric_limits<float>::max())) return AutoVariant::fromSingle(float(r));
      return checkedDouble(r);
    }
    case Op::IntDiv:
    case Op::Mod: {
      const long long x = integerOperand(a), y = integerOperand(b);
      if (y == 0) fail(autoerr::kDivisionByZero);
      const long long r = op == Op::IntDiv ? x / y : x % y;
      if (a.type() == VarType::Byte && b.type() == VarType::Byte) return wholeResult(r, RByte);
      if (smallInteger(a) && smallInteger(b)) return wholeResult(r, RInteger);
      return wholeResult(r, RLong);
    }
    case Op::Pow: {
      const double x = a.toDouble(), y = b.toDouble();
      const double r = std::pow(x, y);
      // NaN comes from a negative base with a fractional exponent, as in (-8) ^ 0.5.
      if (std::isnan(r)) fail(autoerr::kInvalidCall);
      // Zero to a negative power also gives infinity, but that is an invalid call; a result that
      // is merely too large, such as 2 ^ 1024, is overflow.
      if (std::isinf(r)) fail(x == 0 ? autoerr::kInvalidCall : autoerr::kOverflow);
      return AutoVariant::fromDouble(r);
    }
    default:
      fail(autoerr::kTypeMismatch);
  }
}

// A string of exactly the maximum length passes. Callers test the combined size before joining, so
// an oversized string is not built first.
void checkStringLength(qsizetype length) {
  if (length > kMaxStringLength) fail(autoerr::kOutOfStringSpace);
}

AutoVariant concat(const AutoVariant &a0, const AutoVariant &b0) {
  const AutoVariant &a = a0.value();
  const AutoVariant &b = b0.value();
  // Only two Nulls give Null. A single Null counts as an empty string, so Null & "a" is "a".
  if (a.isNull() && b.isNull()) return AutoVariant::null();
  if (a.isArray() || b.isArray()) fail(autoerr::kTypeMismatch);
  QString s = a.isNull() ? QString() : a.toString();
  if (!b.isNull()) {
    const QString t = b.toString();
    checkStringLength(s.size() + t.size());
    s += t;
  }
  return AutoVariant(std::move(s));
}

// The result may need a wider subtype than the operand, because signed ranges hold one more
// negative value: -(-32768) becomes a Long, and the lowest Long becomes a Double. A Byte turns
// into an Integer since it has no sign.
AutoVariant negate(const AutoVariant &a0) {
  const AutoVariant a = scalarOf(a0.value());
  switch (a.type()) {
    case VarType::Null:
      return a;
    case VarType::Empty:
      return AutoVariant::fromInteger(0);
    case VarType::Boolean:
      // True is -1 as a number, so its negation is the Integer 1.
      return AutoVariant::fromInteger(a.boolValue() ? 1 : 0);
    case VarType::Byte:
      return AutoVariant::fromInteger(std::int16_t(-int(a.byteValue())));
    case VarType::Integer:
      return wholeResult(-(long long)a.integerValue(), RInteger);
    case VarType::Long:
      return wholeResult(-(long long)a.longValue(), RLong);
    case VarType::Single:
      return AutoVariant::fromSingle(-a.singleValue());
    case VarType::Currency:
      return AutoVariant::fromCurrency(-a.currencyValue());
    case VarType::Date:
      return checkedDate(-a.dateValue());
    case VarType::Double:
    case VarType::String:
      return AutoVariant::fromDouble(-a.toDouble());
    default:
      fail(autoerr::kTypeMismatch);
  }
}

namespace {

// A string operand of a logical operator: "True"/"False" as Boolean, else a number.
AutoVariant logicalOperand(const AutoVariant &v0) {
  const AutoVariant v = scalarOf(v0.value());
  if (v.isString()) {
    const QString t = v.stringValue().trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0) return AutoVariant(true);
    if (t.compare(u"false", Qt::CaseInsensitive) == 0) return AutoVariant(false);
    return AutoVariant::fromLong(v.toLong());
  }
  if (v.isArray()) fail(autoerr::kTypeMismatch);
  return v;
}

// The operands were sign-extended to 64 bits, so cutting the result to their common width loses
// nothing. Two Bytes keep the low eight bits: 5 Eqv 3 is -7 in 64 bits and 249 as a Byte.
AutoVariant integerResult(long long r, const AutoVariant &a, const AutoVariant &b) {
  if (a.type() == VarType::Boolean && b.type() == VarType::Boolean) return AutoVariant(r != 0);
  if (a.type() == VarType::Byte && b.type() == VarType::Byte) return AutoVariant::fromByte(std::uint8_t(r));
  if (smallInteger(a) && smallInteger(b)) return AutoVariant::fromInteger(std::int16_t(r));
  return AutoVariant::fromLong(std::int32_t(r));
}

}  // namespace

// Flips the bits within the operand's own width: Not 5 is -6 for an Integer and 250 for a Byte.
// Booleans are inverted as truth values, and Empty acts as 0 and gives -1.
AutoVariant logicalNot(const AutoVariant &a0) {
  const AutoVariant a = logicalOperand(a0);
  switch (a.type()) {
    case VarType::Null:
      return a;
    case VarType::Boolean:
      return AutoVariant(!a.boolValue());
    case VarType::Byte:
      return AutoVariant::fromByte(std::uint8_t(~a.byteValue()));
    case VarType::Empty:
    case VarType::Integer:
      return AutoVariant::fromInteger(std::int16_t(~wholeValue(a)));
    default:
      return AutoVariant::fromLong(~integerOperand(a));
  }
}

AutoVariant logical(Op op, const AutoVariant &a0, const AutoVariant &b0) {
  const AutoVariant a = logicalOperand(a0);
  const AutoVariant b = logicalOperand(b0);
  // With one Null, the result is known only if the other operand settles every bit by itself;
  // otherwise it is Null.
  if (a.isNull() || b.isNull()) {
    if (a.isNull() && b.isNull()) return AutoVariant::null();
    const AutoVariant &other = a.isNull() ? b : a;
    const long long v = integerOperand(other);
    const bool otherIsBool = other.type() == VarType::Boolean;
    // The result subtype comes from the operand that is not Null, so False And Null is the Boolean
    // False.
    auto typed = [&](long long r) {
      if (otherIsBool) return AutoVariant(r != 0);
      return smallInteger(other) ? AutoVariant::fromInteger(std::int16_t(r)) : AutoVariant::fromLong(std::int32_t(r));
    };
    switch (op) {
      case Op::And:
        return v == 0 ? typed(0) : AutoVariant::null();
      case Op::Or:
        // -1 has all bits set, so Or gives -1 whatever the unknown side holds.
        return v == -1 ? typed(-1) : AutoVariant::null();
      case Op::Imp:
        // Imp is (Not a) Or b, so it is settled by a right side of -1 or a left side of 0.
        if (a.isNull()) return v == -1 ? typed(-1) : AutoVariant::null();
        return v == 0 ? typed(-1) : AutoVariant::null();
      // For Xor and Eqv each result bit depends on both sides, so a Null operand leaves the result
      // unknown.
      default:
        return AutoVariant::null();
    }
  }
  const long long x = integerOperand(a), y = integerOperand(b);
  long long r = 0;
  switch (op) {
    case Op::And: r = x & y; break;
    case Op::Or: r = x | y; break;
    case Op::Xor: r = x ^ y; break;
    case Op::Eqv: r = ~(x ^ y); break;
    case Op::Imp: r = ~x | y; break;
    default: fail(autoerr::kTypeMismatch);
  }
  return integerResult(r, a, b);
}

namespace {
bool numberLike(const AutoVariant &v) {
  switch (v.type()) {
    case VarType::Byte: case VarType::Integer: case VarType::Long: case VarType::Single: case VarType::Double:
    case VarType::Currency: case VarType::Date: case VarType::Boolean:
      return true;
    default:
      return false;
  }
}
int sign(double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }
// QString::compare promises only the sign of its result. It is reduced to -1, 0 or 1 here, like
// the other results of compare.
int compareText(const QString &a, const QString &b, bool textCompare) {
  const int c = QString::compare(a, b, textCompare ? Qt::CaseInsensitive : Qt::CaseSensitive);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}
}  // namespace

// Returns -1, 0 or 1 for a against b, or nothing if either is Null. The literal flags matter only
// when a number meets a string.
std::optional<int> compare(const AutoVariant &a0, const AutoVariant &b0, bool aLiteral, bool bLiteral,
                           bool textCompare) {
  const AutoVariant a = scalarOf(a0.value());
  const AutoVariant b = scalarOf(b0.value());
  // Comes before the array test, so Null against an array gives no result instead of a type
  // mismatch.
  if (a.isNull() || b.isNull()) return std::nullopt;
  if (a.isArray() || b.isArray() || a.type() == VarType::Error || b.type() == VarType::Error)
    fail(autoerr::kTypeMismatch);
  if (a.isEmpty() && b.isEmpty()) return 0;
  if (a.isString() && b.isString()) return compareText(a.stringValue(), b.stringValue(), textCompare);
  if (a.isString() && b.isEmpty()) return compareText(a.stringValue(), QString(), textCompare);
  if (a.isEmpty() && b.isString()) return compareText(QString(), b.stringValue(), textCompare);
  if (!a.isString() && !b.isString()) {
    // Two Currency values are compared as 64-bit integers, since a Double cannot tell large
    // neighbouring amounts apart.
    if (a.type() == VarType::Currency && b.type() == VarType::Currency)
      return a.currencyValue() < b.currencyValue() ? -1 : a.currencyValue() > b.currencyValue() ? 1 : 0;
    return sign(a.toDouble() - b.toDouble()) == 0 ? 0 : (a.toDouble() < b.toDouble() ? -1 : 1);
  }
  // A number against a string.
  const bool aIsNumber = numberLike(a);
  const AutoVariant &number = aIsNumber ? a : b;
  const AutoVariant &text = aIsNumber ? b : a;
  const bool numberLiteral = aIsNumber ? aLiteral : bLiteral;
  const bool textLiteral = aIsNumber ? bLiteral : aLiteral;
  int r;
  // A literal number makes the string count as a number: the literal 9 is less than a variable
  // holding "10". This test comes first, so it also decides when both sides are literals.
  if (numberLiteral) {
    // A string that is no number stays greater than any number.
    const auto n = AutoVariant::parseNumber(text.stringValue());
    const double x = number.toDouble();
    r = !n ? -1 : x < *n ? -1 : x > *n ? 1 : 0;
  } else if (textLiteral) {
    // A literal string makes the number count as text: a variable holding 10 is less than the
    // literal "9", because "1" sorts before "9".
    r = compareText(number.toString(), text.stringValue(), textCompare);
  } else {
    // With two variables the subtypes alone decide, so 5 and "5" are not equal.
    r = -1;  // a number is less than a string
  }
  // r describes the number against the string, so the sign is turned when the string was on the
  // left.
  return aIsNumber ? r : -r;
}

AutoVariant comparison(Op op, const AutoVariant &a, const AutoVariant &b, bool aLiteral, bool bLiteral) {
  const auto c = compare(a, b, aLiteral, bLiteral);
  // A Null operand makes the outcome Null for each of the six operators, including = and <>.
  if (!c) return AutoVariant::null();
  switch (op) {
    case Op::Eq: return AutoVariant(*c == 0);
    case Op::Ne: return AutoVariant(*c != 0);
    case Op::Lt: return AutoVariant(*c < 0);
    case Op::Gt: return AutoVariant(*c > 0);
    case Op::Le: return AutoVariant(*c <= 0);
    case Op::Ge: return AutoVariant(*c >= 0);
    default: fail(autoerr::kTypeMismatch);
  }
}

// Compares identity, not content: both sides must refer to the same object. A side that is not an
// object is an error, not False.
bool sameObject(const AutoVariant &a, const AutoVariant &b) {
  if (!a.isObject() || !b.isObject()) fail(autoerr::kObjectRequired);
  return a.objectValue() == b.objectValue();
}

AutoVariant binary(Op op, const AutoVariant &a, const AutoVariant &b, bool aLiteral, bool bLiteral) {
  switch (op) {
    case Op::Concat:
      return concat(a, b);
    case Op::Eq: case Op::Ne: case Op::Lt: case Op::Gt: case Op::Le: case Op::Ge:
      return comparison(op, a, b, aLiteral, bLiteral);
    case Op::Is:
      return AutoVariant(sameObject(a, b));
    case Op::And: case Op::Or: case Op::Xor: case Op::Eqv: case Op::Imp:
      return logical(op, a, b);
    // The remaining operators go to arithmetic, whose own switch rejects those it does not know.
    default:
      return arithmetic(op, a, b);
  }
}

}  // namespace vbs
