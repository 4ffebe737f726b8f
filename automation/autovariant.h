// The value that scripts and the program exchange: a variant with the subtypes scripts know
// (Empty, Null, Integer, Long, Single, Double, Currency, Date, String, Object, Error, Boolean,
// Byte and arrays of variants), references to script variables for arguments passed by
// reference, and the conversions between subtypes with the scripting rules (banker's rounding,
// Overflow, Type mismatch, Invalid use of Null), which throw AutoError.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "automation/autodispatch.h"

// Subtype numbers as VarType reports them.
enum class VarType : std::uint16_t {
  Empty = 0,
  Null = 1,
  Integer = 2,
  Long = 3,
  Single = 4,
  Double = 5,
  Currency = 6,
  Date = 7,
  String = 8,
  Object = 9,
  Error = 10,
  Boolean = 11,
  Variant = 12,
  Byte = 17,
  Array = 0x200C,
};

class AutoArray;

class AutoVariant {
 public:
  AutoVariant() noexcept { m_u.i64 = 0; }
  AutoVariant(const QString &text) : m_type(VarType::String) { new (&m_u.str) QString(text); }  // NOLINT
  AutoVariant(QString &&text) : m_type(VarType::String) { new (&m_u.str) QString(std::move(text)); }  // NOLINT
  explicit AutoVariant(bool value) : m_type(VarType::Boolean) { m_u.i64 = 0, m_u.b = value; }
  explicit AutoVariant(int value) : m_type(VarType::Long) { m_u.i64 = 0, m_u.i32 = value; }
  explicit AutoVariant(double value) : m_type(VarType::Double) { m_u.d = value; }
  AutoVariant(const AutoObject &object);  // NOLINT: Object (Nothing when null)

  static AutoVariant null();
  static AutoVariant fromInteger(std::int16_t value);
  static AutoVariant fromLong(std::int32_t value);
  static AutoVariant fromSingle(float value);
  static AutoVariant fromDouble(double value) { return AutoVariant(value); }
  static AutoVariant fromCurrency(std::int64_t tenThousandths);
  static AutoVariant fromDate(double serial);
  static AutoVariant fromByte(std::uint8_t value);
  static AutoVariant fromError(std::int32_t code);
  static AutoVariant fromObject(AutoDispatch *object);
  static AutoVariant fromArray(AutoArray *array);  // takes a reference
  // A reference to a variable, as an argument passed by reference; valid while the variable is.
  static AutoVariant reference(AutoVariant *target);
  // The error value standing for an optional argument that was left out.
  static AutoVariant missing();

  AutoVariant(const AutoVariant &other) : m_type(other.m_type) {
    if (isTrivial(m_type)) m_u.i64 = other.m_u.i64;
    else copyFrom(other);
  }
  AutoVariant(AutoVariant &&other) noexcept : m_type(other.m_type) {
    if (isTrivial(m_type)) m_u.i64 = other.m_u.i64;
    else moveFrom(other);
  }
  AutoVariant &operator=(const AutoVariant &other) {
    if (this != &other) {
      if (isTrivial(m_type) && isTrivial(other.m_type)) {
        m_type = other.m_type;
        m_u.i64 = other.m_u.i64;
      } else {
        AutoVariant copy(other);
        swap(copy);
      }
    }
    return *this;
  }
  AutoVariant &operator=(AutoVariant &&other) noexcept {
    swap(other);
    return *this;
  }
  ~AutoVariant() {
    if (!isTrivial(m_type)) destroy();
  }
  void swap(AutoVariant &other) noexcept;
  void clear() { *this = AutoVariant(); }

  // The subtype of the value (of the referenced variable for a reference).
  VarType type() const { return m_type == kByRef ? m_u.ref->m_type : m_type; }
  bool isByRef() const { return m_type == kByRef; }
  // The value itself, following a reference.
  const AutoVariant &value() const { return m_type == kByRef ? *m_u.ref : *this; }
  AutoVariant &value() { return m_type == kByRef ? *m_u.ref : *this; }

  bool isEmpty() const { return type() == VarType::Empty; }
  bool isNull() const { return type() == VarType::Null; }
  bool isObject() const { return type() == VarType::Object; }
  bool isArray() const { return type() == VarType::Array; }
  bool isString() const { return type() == VarType::String; }
  // An optional argument that was left out.
  bool isMissing() const;
  // Integer, Long, Single, Double, Currency, Byte (not Boolean, Date or Empty).
  bool isNumber() const;

  // Raw access; the subtype must match.
  bool boolValue() const { return value().m_u.b; }
  std::int16_t integerValue() const { return value().m_u.i16; }
  std::int32_t longValue() const { return value().m_u.i32; }
  float singleValue() const { return value().m_u.f; }
  double doubleValue() const { return value().m_u.d; }
  std::int64_t currencyValue() const { return value().m_u.i64; }
  double dateValue() const { return value().m_u.d; }
  std::uint8_t byteValue() const { return value().m_u.u8; }
  std::int32_t errorValue() const { return value().m_u.i32; }
  const QString &stringValue() const { return value().m_u.str; }
  AutoDispatch *objectValue() const { return value().m_u.obj; }
  AutoArray *arrayValue() const { return value().m_u.arr; }
  // The array for changing it: copied first when another variant shares it.
  AutoArray &mutableArray();

  // Conversions with the scripting rules. An object converts through its default member.
  bool toBool() const;
  std::uint8_t toByte() const;
  std::int16_t toInteger() const;
  std::int32_t toLong() const;
  float toSingle() const;
  double toDouble() const;
  std::int64_t toCurrency() const;
  double toDate() const;
  QString toString() const;
  // The object, Nothing giving a null object; anything else throws Object required.
  AutoObject toObject() const;
  // The value converted to the given subtype (one of the scalar ones, String or Variant).
  AutoVariant convertedTo(VarType target) const;
  // The subtype's name as TypeName gives it ("Integer", "Nothing", "Variant()"; an object's own).
  QString typeName() const;
  // Objects replaced by their default member's value; other values as they are.
  AutoVariant scalar() const;

  // Reading and writing numbers as scripts do: "12", " -1.5e3 ", "1,000.25", "&HFF", "&O17".
  static std::optional<double> parseNumber(QStringView text);
  static QString formatDouble(double value);
  static QString formatSingle(float value);
  static QString formatCurrency(std::int64_t tenThousandths);
  // Rounds half to even, as the conversions to whole numbers do.
  static double roundHalfEven(double value);

 private:
  static constexpr VarType kByRef = VarType(0x4000);
  static bool isTrivial(VarType t) {
    return t != VarType::String && t != VarType::Object && t != VarType::Array;
  }
  void copyFrom(const AutoVariant &other);
  void moveFrom(AutoVariant &other) noexcept;
  void destroy() noexcept;

  VarType m_type = VarType::Empty;
  union Storage {
    Storage() {}
    ~Storage() {}
    bool b;
    std::int16_t i16;
    std::int32_t i32;
    std::uint8_t u8;
    float f;
    double d;
    std::int64_t i64;
    QString str;
    AutoDispatch *obj;
    AutoArray *arr;
    AutoVariant *ref;
  } m_u;
};

// An array of variants with one or more dimensions, each with its lower bound and element count.
// The first index runs fastest, so that changing the last dimension keeps the elements in place.
class AutoArray {
 public:
  struct Bound {
    int lower = 0;
    int count = 0;
  };
  // Arrays of more elements than this are refused (Out of memory).
  static constexpr std::int64_t kMaxElements = 16 * 1024 * 1024;
  static constexpr int kMaxDimensions = 60;

  // A new array (reference count zero) of Empty elements; throws AutoError when too large.
  static AutoArray *create(const std::vector<Bound> &bounds);
  // A one-dimensional array with lower bound 0 holding the values.
  static AutoArray *fromValues(std::vector<AutoVariant> values);

  void addRef() noexcept { ++m_refs; }
  void release() noexcept {
    if (--m_refs == 0) destroy(this);
  }
  int refCount() const { return m_refs; }
  AutoArray *clone() const;

  int dimensions() const { return int(m_bounds.size()); }
  const Bound &bound(int dimension) const { return m_bounds[dimension]; }
  const std::vector<Bound> &bounds() const { return m_bounds; }
  std::size_t size() const { return m_items.size(); }
  AutoVariant &item(std::size_t i) { return m_items[i]; }
  const AutoVariant &item(std::size_t i) const { return m_items[i]; }
  std::vector<AutoVariant> &items() { return m_items; }
  // The element at the indices, or null when they are out of range or of the wrong number.
  AutoVariant *at(std::span<const int> indices);
  // Changes the bounds; with preserve only the last dimension may change and elements are kept.
  void resize(const std::vector<Bound> &bounds, bool preserve);

  // A fixed array (declared with its size) cannot be resized; a locked one is being walked.
  bool fixedSize = false;
  int locks = 0;

 private:
  AutoArray() = default;
  // Deletes without recursion: arrays nested a million deep free in a loop, not on the stack.
  static void destroy(AutoArray *array) noexcept;
  int m_refs = 0;
  std::vector<Bound> m_bounds;
  std::vector<AutoVariant> m_items;
};
