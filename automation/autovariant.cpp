// Variant storage, references, arrays and the conversions between subtypes.
#include "automation/autovariant.h"

#include <cmath>
#include <limits>

#include "automation/autodate.h"
#include "automation/autoerror.h"

namespace {
constexpr std::int32_t kParamNotFound = std::int32_t(0x80020004u);
[[noreturn]] void fail(int number) { throw AutoError(number); }
}  // namespace

// Adds a reference of its own, which destroy gives back; a null object is kept as Nothing.
AutoVariant::AutoVariant(const AutoObject &object) : m_type(VarType::Object) {
  m_u.i64 = 0;
  m_u.obj = object.get();
  if (m_u.obj) m_u.obj->addRef();
}

AutoVariant AutoVariant::null() {
  AutoVariant v;
  v.m_type = VarType::Null;
  return v;
}
AutoVariant AutoVariant::fromInteger(std::int16_t value) {
  AutoVariant v;
  v.m_type = VarType::Integer;
  v.m_u.i16 = value;
  return v;
}
AutoVariant AutoVariant::fromLong(std::int32_t value) { return AutoVariant(int(value)); }
AutoVariant AutoVariant::fromSingle(float value) {
  AutoVariant v;
  v.m_type = VarType::Single;
  v.m_u.f = value;
  return v;
}
// Currency is an integer count of ten-thousandths, so 12500 stands for 1.25.
AutoVariant AutoVariant::fromCurrency(std::int64_t tenThousandths) {
  AutoVariant v;
  v.m_type = VarType::Currency;
  v.m_u.i64 = tenThousandths;
  return v;
}
AutoVariant AutoVariant::fromDate(double serial) {
  AutoVariant v;
  v.m_type = VarType::Date;
  v.m_u.d = serial;
  return v;
}
AutoVariant AutoVariant::fromByte(std::uint8_t value) {
  AutoVariant v;
  v.m_type = VarType::Byte;
  v.m_u.u8 = value;
  return v;
}
AutoVariant AutoVariant::fromError(std::int32_t code) {
  AutoVariant v;
  v.m_type = VarType::Error;
  v.m_u.i32 = code;
  return v;
}
AutoVariant AutoVariant::fromObject(AutoDispatch *object) {
  AutoVariant v;
  v.m_type = VarType::Object;
  v.m_u.obj = object;
  if (object) object->addRef();
  return v;
}
// Takes a counted reference; unlike fromObject it needs a non-null array.
AutoVariant AutoVariant::fromArray(AutoArray *array) {
  AutoVariant v;
  v.m_type = VarType::Array;
  v.m_u.arr = array;
  array->addRef();
  return v;
}
// A reference to a reference is collapsed to the final target, so one step is enough to reach the
// value. The target is neither owned nor counted and must outlive the reference.
AutoVariant AutoVariant::reference(AutoVariant *target) {
  if (target->m_type == kByRef) target = target->m_u.ref;
  AutoVariant v;
  v.m_type = kByRef;
  v.m_u.ref = target;
  return v;
}
// An omitted argument travels as an Error value with a reserved code, which keeps it distinct from
// Empty and Null. An Error built elsewhere with that same code also counts as missing.
AutoVariant AutoVariant::missing() { return fromError(kParamNotFound); }

bool AutoVariant::isMissing() const { return type() == VarType::Error && errorValue() == kParamNotFound; }

bool AutoVariant::isNumber() const {
  switch (type()) {
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Byte:
      return true;
    default:
      return false;
  }
}

// The caller must have set m_type to the other's type and released the old content, because the
// storage is overwritten without being destroyed.
void AutoVariant::copyFrom(const AutoVariant &other) {
  switch (m_type) {
    case VarType::String:
      // The union's storage holds no live QString yet, so it is constructed in place; assigning
      // would read garbage as a string.
      new (&m_u.str) QString(other.m_u.str);
      break;
    case VarType::Object:
      m_u.obj = other.m_u.obj;
      if (m_u.obj) m_u.obj->addRef();
      break;
    case VarType::Array:
      m_u.arr = other.m_u.arr;
      m_u.arr->addRef();
      break;
    default:
      m_u.i64 = other.m_u.i64;
  }
}

// As with copyFrom, m_type must already be that of the other value. Object and array pointers move
// with the reference they carry, so no count changes, and the source is left Empty so that its
// destructor releases nothing.
void AutoVariant::moveFrom(AutoVariant &other) noexcept {
  switch (m_type) {
    case VarType::String:
      new (&m_u.str) QString(std::move(other.m_u.str));
      other.m_u.str.~QString();
      break;
    default:
      m_u.i64 = other.m_u.i64;
  }
  other.m_type = VarType::Empty;
  other.m_u.i64 = 0;
}

void AutoVariant::destroy() noexcept {
  switch (m_type) {
    case VarType::String:
      m_u.str.~QString();
      break;
    case VarType::Object:
      if (m_u.obj) {
        AutoDispatch *o = m_u.obj;
        // Cleared before the release, since dropping the last reference may run code that comes
        // back to this variant; it then finds Nothing and not a dying object.
        m_u.obj = nullptr;
        o->release();
      }
      break;
    case VarType::Array:
      m_u.arr->release();
      break;
    default:
      break;
  }
  m_type = VarType::Empty;
}

// Each side's type is set before its storage is filled because moveFrom reads the destination's
// type. No reference count changes and no text is copied.
void AutoVariant::swap(AutoVariant &other) noexcept {
  if (this == &other) return;
  AutoVariant tmp;
  // Move through a temporary with the raw storage moves that keep QString valid.
  tmp.m_type = m_type;
  if (isTrivial(m_type)) tmp.m_u.i64 = m_u.i64;
  else tmp.moveFrom(*this);
  m_type = other.m_type;
  if (isTrivial(m_type)) m_u.i64 = other.m_u.i64;
  else moveFrom(other);
  other.m_type = tmp.m_type;
  if (isTrivial(other.m_type)) other.m_u.i64 = tmp.m_u.i64;
  else other.moveFrom(tmp);
}

// Call this before writing to elements. If another variant shares the array, this one switches to
// a copy and the others keep the old contents. The copy is made before the old reference is
// dropped, so a failed clone leaves the variant as it was. The variant must hold an array.
AutoArray &AutoVariant::mutableArray() {
  AutoVariant &v = value();
  if (v.m_u.arr->refCount() > 1) {
    AutoArray *copy = v.m_u.arr->clone();
    copy->addRef();
    v.m_u.arr->release();
    v.m_u.arr = copy;
  }
  return *v.m_u.arr;
}

// ---- numbers as text ------------------------------------------------------------------------

std::optional<double> AutoVariant::parseNumber(QStringView text) {
  // Blanks and tabs around the number are ignored; text with nothing else in it is no number.
  qsizetype i = 0, n = text.size();
  while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
  while (n > i && (text[n - 1] == u' ' || text[n - 1] == u'\t')) --n;
  if (i >= n) return std::nullopt;
  bool negative = false;
  if (text[i] == u'+' || text[i] == u'-') {
    negative = text[i] == u'-';
    ++i;
    while (i < n && text[i] == u' ') ++i;
  }
  // Hex and octal follow the sign: "&H1F" gives 31, "&O17" gives 15 and "-&H10" gives -16.
  if (i + 1 < n && text[i] == u'&' && (text[i + 1] == u'H' || text[i + 1] == u'h' || text[i + 1] == u'O' ||
                                       text[i + 1] == u'o')) {
    const int base = (text[i + 1] == u'H' || text[i + 1] == u'h') ? 16 : 8;
    i += 2;
    if (i >= n) return std::nullopt;
    std::uint64_t v = 0;
    for (; i < n; ++i) {
      const int d = text[i].isDigit() ? text[i].digitValue()
                    : (base == 16 && text[i].toLower() >= u'a' && text[i].toLower() <= u'f')
                        ? text[i].toLower().unicode() - 'a' + 10
                        : -1;
      if (d < 0 || d >= base) return std::nullopt;
      v = v * base + d;
      // Checked after each digit, so v cannot overflow its 64 bits however long the text is.
      // &HFFFF becomes -1, &H10000 becomes 65536.
      if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    // Four hex digits or fewer make a 16-bit value, more a 32-bit one.
    double r = v <= 0xFFFF ? double(std::int16_t(std::uint16_t(v))) : double(std::int32_t(std::uint32_t(v)));
    return negative ? -r : r;
  }
  QByteArray digits;
  bool any = false, dot = false;
  for (; i < n; ++i) {
    const QChar c = text[i];
    if (c.isDigit() && c.unicode() < 128) {
      digits += char(c.unicode());
      any = true;
    } else if (c == u',' && !dot && any) {
      continue;  // thousands separator
    } else if (c == u'.' && !dot) {
      digits += '.';
      dot = true;
    } else {
      break;
    }
  }
  // At least one digit is required: ".5" and "5." pass, "." does not.
  if (!any) return std::nullopt;
  // Both e and d introduce an exponent, and either is written as e. One without digits, as in
  // "1e", makes the whole text invalid.
  if (i < n && (text[i] == u'e' || text[i] == u'E' || text[i] == u'd' || text[i] == u'D')) {
    ++i;
    QByteArray exponent = "e";
    if (i < n && (text[i] == u'+' || text[i] == u'-')) exponent += char(text[i++].unicode());
    bool expDigits = false;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
      exponent += char(text[i++].unicode());
      expDigits = true;
    }
    if (!expDigits) return std::nullopt;
    digits += exponent;
  }
  // Text left over after the number rejects it all, so "12abc" is not read as 12.
  if (i != n) return std::nullopt;
  bool ok = false;
  double v = digits.toDouble(&ok);
  // A number too large for a double, such as "1e400", is refused and not returned as infinity.
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return negative ? -v : v;
}

namespace {
// Negative zero prints as "-0"; scripts are shown "0".
QString cleanExponent(QString s) {
  if (s == u"-0") return QStringLiteral("0");
  return s;
}
}  // namespace

// Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 prints as 0.3. From 1E+15
// upwards the exponent form is used.
QString AutoVariant::formatDouble(double value) { return cleanExponent(QString::asprintf("%.15G", value)); }
// Seven digits are what a float can carry: 0.1 held as a float would show as 0.100000001490116
// with fifteen.
QString AutoVariant::formatSingle(float value) { return cleanExponent(QString::asprintf("%.7G", double(value))); }

QString AutoVariant::formatCurrency(std::int64_t v) {
  const bool negative = v < 0;
  // Negating the smallest 64-bit value directly would overflow, so one is added first and put back
  // after the change to unsigned.
  const std::uint64_t a = negative ? std::uint64_t(-(v + 1)) + 1 : std::uint64_t(v);
  QString s = QString::number(a / 10000);
  std::uint64_t frac = a % 10000;
  if (frac) {
    // Padded to four digits before trailing zeros go: -12500 gives "-1.25", and 5 gives "0.0005".
    QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
    while (f.endsWith(u'0')) f.chop(1);
    s += u'.' + f;
  }
  return negative ? u'-' + s : s;
}

double AutoVariant::roundHalfEven(double value) {
  const double r = std::round(value);
  // An exact half goes to the even neighbour: 2.5 becomes 2 * round(1.25) = 2, and 3.5 becomes 2 *
  // round(1.75) = 4. Other values use the ordinary rounding above.
  if (std::fabs(value - std::trunc(value)) == 0.5) return 2.0 * std::round(value / 2.0);
  return r;
}

// ---- conversions ----------------------------------------------------------------------------

AutoVariant AutoVariant::scalar() const {
  const AutoVariant &v = value();
  if (v.m_type != VarType::Object) return v;
  if (!v.m_u.obj) fail(autoerr::kObjectNotSet);
  AutoVariant r = v.m_u.obj->invoke(AutoDispatch::kDefaultMember, autoinvoke::kPropertyGet | autoinvoke::kMethod, {});
  // A default member may itself return an object, so the search goes on until a plain value comes
  // back. Callers can therefore convert the result without meeting an object again.
  if (r.isObject()) return r.scalar();
  return r;
}

double AutoVariant::toDouble() const {
  const AutoVariant &v = value();
  switch (v.m_type) {
    case VarType::Empty:
      return 0;
    case VarType::Null:
      fail(autoerr::kInvalidUseOfNull);
    case VarType::Boolean:
      // True is -1 as a number, not 1.
      return v.m_u.b ? -1 : 0;
    case VarType::Byte:
      return v.m_u.u8;
    case VarType::Integer:
      return v.m_u.i16;
    case VarType::Long:
      return v.m_u.i32;
    case VarType::Single:
      return v.m_u.f;
    case VarType::Double:
    case VarType::Date:
      return v.m_u.d;
    case VarType::Currency:
      return double(v.m_u.i64) / 10000.0;
    case VarType::String: {
      // A text is tried as a number first and as a date second; toDate asks in the opposite order,
      // so text valid as both may differ between the two.
      if (auto n = parseNumber(v.m_u.str)) return *n;
      if (auto d = autodate::parse(v.m_u.str)) return *d;
      fail(autoerr::kTypeMismatch);
    }
    case VarType::Object:
      return v.scalar().toDouble();
    // Errors, including a missing argument, and arrays have no numeric value.
    default:
      fail(autoerr::kTypeMismatch);
  }
}

namespace {
double wholeNumber(const AutoVariant &v) {
  return AutoVariant::roundHalfEven(v.toDouble());
}
}  // namespace

bool AutoVariant::toBool() const {
  const AutoVariant &v = value();
  switch (v.m_type) {
    case VarType::Boolean:
      return v.m_u.b;
    case VarType::Empty:
      return false;
    case VarType::String: {
      const QString t = v.m_u.str.trimmed();
      if (t.compare(u"true", Qt::CaseInsensitive) == 0 || t.compare(u"#true#", Qt::CaseInsensitive) == 0) return true;
      if (t.compare(u"false", Qt::CaseInsensitive) == 0 || t.compare(u"#false#", Qt::CaseInsensitive) == 0)
        return false;
      if (auto n = parseNumber(t)) return *n != 0;
      fail(autoerr::kTypeMismatch);
    }
    default:
      return v.toDouble() != 0;
  }
}

std::uint8_t AutoVariant::toByte() const {
  const double d = wholeNumber(*this);
  // The range is tested after rounding: 255.5 rounds to 256 and overflows, while -0.5 rounds to
  // zero and is accepted.
  if (d < 0 || d > 255) fail(autoerr::kOverflow);
  return std::uint8_t(d);
}

std::int16_t AutoVariant::toInteger() const {
  const AutoVariant &v = value();
  if (v.m_type == VarType::Integer) return v.m_u.i16;
  const double d = wholeNumber(v);
  // 32767.4 still fits, but 32767.5 rounds to 32768 and overflows.
  if (d < -32768 || d > 32767) fail(autoerr::kOverflow);
  return std::int16_t(d);
}

std::int32_t AutoVariant::toLong() const {
  const AutoVariant &v = value();
  // Long and Integer values already fit, so they skip the trip through double and its rounding.
  if (v.m_type == VarType::Long) return v.m_u.i32;
  if (v.m_type == VarType::Integer) return v.m_u.i16;
  const double d = wholeNumber(v);
  if (d < -2147483648.0 || d > 2147483647.0) fail(autoerr::kOverflow);
  return std::int32_t(d);
}

float AutoVariant::toSingle() const {
  const double d = toDouble();
  // Compared as doubles before narrowing, so a value too large for a float is an overflow error
  // and not an infinity.
  if (std::fabs(d) > double(std::numeric_limits<float>::max())) fail(autoerr::kOverflow);
  return float(d);
}

std::int64_t AutoVariant::toCurrency() const {
  const AutoVariant &v = value();
  if (v.m_type == VarType::Currency) return v.m_u.i64;
  // Scales to ten-thousandths and then rounds, so 1.5 is stored as 15000 and digits past the
  // fourth decimal are rounded away.
  const double d = roundHalfEven(v.toDouble() * 10000.0);
  // The limit lies just below the largest 64-bit integer, which keeps the cast that follows within
  // range.
  if (std::fabs(d) >= 9.2233720368547e18) fail(autoerr::kOverflow);
  return std::int64_t(d);
}

double AutoVariant::toDate() const {
  const AutoVariant &v = value();
  double d;
  if (v.m_type == VarType::String) {
    // The date reading wins here; plain numeric text is the fallback and is taken as a serial.
    if (auto parsed = autodate::parse(v.m_u.str)) {
      d = *parsed;
    } else if (auto n = parseNumber(v.m_u.str)) {
      d = *n;
    } else {
      fail(autoerr::kTypeMismatch);
    }
  } else {
    d = v.toDouble();
  }
  // Applies to each source alike, so a number or a Date outside the calendar's range also
  // overflows.
  if (!autodate::inRange(d)) fail(autoerr::kOverflow);
  return d;
}

QString AutoVariant::toString() const {
  const AutoVariant &v = value();
  switch (v.m_type) {
    case VarType::String:
      return v.m_u.str;
    case VarType::Empty:
      return QString();
    case VarType::Null:
      fail(autoerr::kInvalidUseOfNull);
    case VarType::Boolean:
      return v.m_u.b ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::Byte:
      return QString::number(v.m_u.u8);
    case VarType::Integer:
      return QString::number(v.m_u.i16);
    case VarType::Long:
      return QString::number(v.m_u.i32);
    case VarType::Single:
      return formatSingle(v.m_u.f);
    case VarType::Double:
      return formatDouble(v.m_u.d);
    case VarType::Currency:
      return formatCurrency(v.m_u.i64);
    case VarType::Date:
      return autodate::toText(v.m_u.d);
    case VarType::Error:
      return QStringLiteral("Error %1").arg(v.m_u.i32);
    case VarType::Object:
      return v.scalar().toString();
    default:
      fail(autoerr::kTypeMismatch);
  }
}

AutoObject AutoVariant::toObject() const {
  const AutoVariant &v = value();
  // The value must already be an object. Nothing passes and gives a null AutoObject, so callers
  // have to test the result before using it.
  if (v.m_type != VarType::Object) fail(autoerr::kObjectRequired);
  return AutoObject(v.m_u.obj);
}

AutoVariant AutoVariant::convertedTo(VarType target) const {
  switch (target) {
    case VarType::Boolean:
      return AutoVariant(toBool());
    case VarType::Byte:
      return fromByte(toByte());
    case VarType::Integer:
      return fromInteger(toInteger());
    case VarType::Long:
      return fromLong(toLong());
    case VarType::Single:
      return fromSingle(toSingle());
    case VarType::Double:
      return fromDouble(toDouble());
    case VarType::Currency:
      return fromCurrency(toCurrency());
    case VarType::Date:
      return fromDate(toDate());
    case VarType::String:
      return AutoVariant(toString());
    case VarType::Object:
      return AutoVariant(toObject());
    // Targets with no conversion, such as Empty, Null or Array, hand back the value unchanged,
    // with a reference resolved to its target.
    default:
      return value();
  }
}

QString AutoVariant::typeName() const {
  switch (type()) {
    case VarType::Empty: return QStringLiteral("Empty");
    case VarType::Null: return QStringLiteral("Null");
    case VarType::Integer: return QStringLiteral("Integer");
    case VarType::Long: return QStringLiteral("Long");
    case VarType::Single: return QStringLiteral("Single");
    case VarType::Double: return QStringLiteral("Double");
    case VarType::Currency: return QStringLiteral("Currency");
    case VarType::Date: return QStringLiteral("Date");
    case VarType::String: return QStringLiteral("String");
    // An object reports its own class name, so scripts see that and not the word Object.
    case VarType::Object: return objectValue() ? objectValue()->typeName() : QStringLiteral("Nothing");
    case VarType::Error: return QStringLiteral("Error");
    case VarType::Boolean: return QStringLiteral("Boolean");
    case VarType::Byte: return QStringLiteral("Byte");
    case VarType::Array: return QStringLiteral("Variant()");
    default: return QStringLiteral("Unknown");
  }
}

// ---- arrays ---------------------------------------------------------------------------------

AutoArray *AutoArray::create(const std::vector<Bound> &bounds) {
  if (int(bounds.size()) > kMaxDimensions) throw AutoError(autoerr::kSubscriptOutOfRange);
  // No bounds means an array without elements; otherwise the total is the product of the counts,
  // and one count of 0 makes it 0.
  std::int64_t total = bounds.empty() ? 0 : 1;
  for (const Bound &b : bounds) {
    if (b.count < 0) throw AutoError(autoerr::kSubscriptOutOfRange);
    total *= b.count;
    // Tested after each dimension, so an oversized product is refused before it grows further and
    // before memory is requested.
    if (total > kMaxElements) throw AutoError(autoerr::kOutOfMemory);
  }
  auto *a = new AutoArray;
  a->m_bounds = bounds;
  a->m_items.resize(std::size_t(total));
  return a;
}

AutoArray *AutoArray::fromValues(std::vector<AutoVariant> values) {
  auto *a = new AutoArray;
  // One dimension with a lower bound of 0, so n values have the indices 0 to n - 1.
  a->m_bounds = {Bound{0, int(values.size())}};
  a->m_items = std::move(values);
  return a;
}

// Deletes nested arrays from a list instead of by recursion, so deep nesting cannot exhaust the
// stack. The outermost call on a thread does the draining; calls made while it deletes only add to
// the list and return.
void AutoArray::destroy(AutoArray *array) noexcept {
  thread_local std::vector<AutoArray *> pending;
  thread_local bool draining = false;
  pending.push_back(array);
  if (draining) return;
  draining = true;
  while (!pending.empty()) {
    AutoArray *a = pending.back();
    pending.pop_back();
    delete a;  // releases the items; nested arrays join the list
  }
  draining = false;
}

AutoArray *AutoArray::clone() const {
  auto *a = new AutoArray;
  a->m_bounds = m_bounds;
  // Copies elements as variants: text is duplicated by value, while objects and nested arrays are
  // shared through their counts until written.
  a->m_items = m_items;
  a->fixedSize = fixedSize;
  return a;
}

AutoVariant *AutoArray::at(std::span<const int> indices) {
  if (indices.size() != m_bounds.size()) return nullptr;
  // The first index varies fastest. With counts 3 and 2 and lower bounds of 0, element (1, 1) is
  // at 1 + 1 * 3 = 4.
  std::size_t offset = 0, stride = 1;
  for (std::size_t d = 0; d < indices.size(); ++d) {
    const int i = indices[d] - m_bounds[d].lower;
    // An index outside its bounds gives null, as does a wrong number of indices, and the caller
    // has to report it.
    if (i < 0 || i >= m_bounds[d].count) return nullptr;
    offset += std::size_t(i) * stride;
    stride *= std::size_t(m_bounds[d].count);
  }
  return &m_items[offset];
}

void AutoArray::resize(const std::vector<Bound> &bounds, bool preserve) {
  // All checks come before the first change, so a refused resize leaves bounds and elements
  // intact.
  std::int64_t total = 1;
  for (const Bound &b : bounds) {
    if (b.count < 0) throw AutoError(autoerr::kSubscriptOutOfRange);
    total *= b.count;
    if (total > kMaxElements) throw AutoError(autoerr::kOutOfMemory);
  }
  if (int(bounds.size()) > kMaxDimensions) throw AutoError(autoerr::kSubscriptOutOfRange);
  if (preserve) {
    if (bounds.size() != m_bounds.size()) throw AutoError(autoerr::kSubscriptOutOfRange);
    // Only the last dimension may change when contents are kept. It varies slowest, so growing 3
    // by 2 to 3 by 4 adds elements at the end and every old offset stays valid; changing an
    // earlier one would shift them.
    for (std::size_t d = 0; d + 1 < bounds.size(); ++d)
      if (bounds[d].count != m_bounds[d].count || bounds[d].lower != m_bounds[d].lower)
        throw AutoError(autoerr::kSubscriptOutOfRange);
    m_items.resize(std::size_t(total));
  } else {
    // Clearing first makes every element Empty; a resize alone would keep the old values at the
    // front.
    m_items.clear();
    m_items.resize(std::size_t(total));
  }
  m_bounds = bounds;
}
