// Conversions of values and errors between the automation objects and the bus.
#include "automation/dbus/dbusvalues.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusSignature>
#include <QtDBus/QDBusVariant>
#include <limits>

#include "automation/autoerror.h"
#include "automation/dbus/dbusnames.h"

namespace {

// Throws a DBusFault rather than an AutoError, so the D-Bus error name is already settled and the
// fault needs no pass through DBusFaultFor. Because it never returns, the default case of
// VariantFromDBus can end with it and needs no value after it.
[[noreturn]] void refuse(const QString &what) {
  throw DBusFault{QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), what};
}

// Callers pass whole numbers only, so the cast to Long drops no fraction: 2147483647 becomes a
// Long, 2147483648 a Double. A double holds whole numbers exactly up to 2^53, so a larger 64-bit
// number arrives as the nearest double: 9007199254740993 as 9007199254740992.
AutoVariant fromWide(double value) {
  if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max())
    return AutoVariant::fromLong(std::int32_t(value));
  return AutoVariant::fromDouble(value);
}

AutoVariant arrayOf(std::vector<AutoVariant> items) {
  // A list without items becomes Empty, not an array of length zero. This mirrors natural(), which
  // sends Empty as an empty list, but it also means that an empty string list or byte array from a
  // client reads as Empty.
  if (items.empty()) return AutoVariant();
  return AutoVariant::fromArray(AutoArray::fromValues(std::move(items)));
}

// Takes the containers that Qt has not already turned into a list type of its own. An element can
// be a container again; VariantFromDBus then comes back here for it, so nested arrays work to any
// depth, and a structure inside an array is refused when its turn comes.
AutoVariant fromArgument(const QDBusArgument &arg, const DBusObjectMap &objects) {
  // A dictionary has a current type of its own, MapType, so this test stops it as well as a
  // structure.
  if (arg.currentType() != QDBusArgument::ArrayType)
    refuse(QStringLiteral("Structures and dictionaries (%1) are no automation values").arg(arg.currentSignature()));
  std::vector<AutoVariant> items;
  // The argument is read like a stream. Only after beginArray does atEnd speak of this array's
  // elements, and each asVariant moves on by one element, which is what ends the loop.
  arg.beginArray();
  while (!arg.atEnd()) items.push_back(VariantFromDBus(arg.asVariant(), objects));
  arg.endArray();
  return arrayOf(std::move(items));
}

// Exporting is more than a lookup: it gives the caller a reference on the object, so call this
// only for a value that is really sent. A null object becomes the path for Nothing and counts no
// reference. Unlike findObject, exportObject is called without a test and must be set.
QString pathOf(AutoDispatch *object, const DBusObjectMap &objects) {
  return object ? objects.exportObject(object) : QString::fromLatin1(dbusauto::kNothingPath);
}

// A variant value in its own D-Bus type.
QVariant natural(const AutoVariant &v, const DBusObjectMap &objects) {
  // Here the value's own type picks the D-Bus type; in VariantToDBus the declared type does. Each
  // explicit template argument matters, as Qt derives the signature from the C++ type: a short
  // goes out as "n", while the same number held as an int would go out as "i".
  switch (v.type()) {
    // D-Bus has no null value, so both travel as an empty list. Read back through arrayOf, a Null
    // therefore returns as Empty.
    case VarType::Empty:
    case VarType::Null:
      return QVariant::fromValue(QVariantList());
    case VarType::Integer: return QVariant::fromValue<short>(v.integerValue());
    case VarType::Long: return QVariant::fromValue<int>(v.longValue());
    // D-Bus has no single-precision number, so the value is widened to a double.
    case VarType::Single: return QVariant::fromValue<double>(v.singleValue());
    case VarType::Double: return QVariant::fromValue<double>(v.doubleValue());
    case VarType::Currency: return QVariant::fromValue<double>(v.toDouble());
    case VarType::Date: return QVariant::fromValue<double>(v.dateValue());
    case VarType::String: return QVariant::fromValue(v.stringValue());
    case VarType::Boolean: return QVariant::fromValue<bool>(v.boolValue());
    case VarType::Byte: return QVariant::fromValue<uchar>(v.byteValue());
    // The code travels as a plain number: a client that sends it back gives a Long, not an Error.
    case VarType::Error: return QVariant::fromValue<int>(v.errorValue());
    case VarType::Object:
      return QVariant::fromValue(QDBusObjectPath(pathOf(v.objectValue(), objects)));
    case VarType::Array: {
      const AutoArray *a = v.arrayValue();
      // The list carries elements only, with no bounds, so several dimensions would lose their
      // shape; such an array is refused as a whole.
      if (a->dimensions() != 1) throw AutoError(autoerr::kTypeMismatch);
      QVariantList list;
      list.reserve(qsizetype(a->size()));
      // The elements stay unwrapped, as Qt itself sends each item of a QVariantList as a variant,
      // which makes the "av". An inner array becomes a list within the list, and each object among
      // the elements is exported on its own.
      for (std::size_t i = 0; i < a->size(); ++i) list.append(natural(a->item(i), objects));
      return QVariant::fromValue(list);
    }
    // An AutoError, not a DBusFault: the value came from the program's side, and DBusFaultFor can
    // name the error for the client.
    default:
      throw AutoError(autoerr::kTypeMismatch);
  }
}

}  // namespace

// Must agree with the types VariantToDBus produces: a Short is "n" here and a short there, so
// change both together. Void is the exception, with no signature here but a "v" there. Double and
// Date share "d", so the signature alone does not tell them apart.
QString DBusSignatureOf(AutoType type) {
  switch (type) {
    case AutoType::Void: return QString();
    case AutoType::Bool: return QStringLiteral("b");
    case AutoType::Short: return QStringLiteral("n");
    case AutoType::Long: return QStringLiteral("i");
    case AutoType::Double:
    case AutoType::Date: return QStringLiteral("d");
    case AutoType::String: return QStringLiteral("s");
    case AutoType::Object: return QStringLiteral("o");
    case AutoType::Variant: return QStringLiteral("v");
  }
  // Reached only by a number outside the enumeration, which is then described as a Variant.
  return QStringLiteral("v");
}

// The D-Bus types get their type ids at run time, so they cannot be case labels and are compared
// first; the switch then deals with Qt's built-in types. Whatever neither part knows, such as a
// file descriptor, is refused at the end.
AutoVariant VariantFromDBus(const QVariant &value, const DBusObjectMap &objects) {
  const int id = value.metaType().id();
  // Unwraps one layer and starts again, so a variant within a variant gives the innermost value.
  if (id == qMetaTypeId<QDBusVariant>()) return VariantFromDBus(value.value<QDBusVariant>().variant(), objects);
  if (id == qMetaTypeId<QDBusObjectPath>()) {
    const QString path = value.value<QDBusObjectPath>().path();
    // Tested before the lookup, so Nothing gives a variant holding a null object and cannot fail
    // as an unknown path.
    if (path == QLatin1String(dbusauto::kNothingPath)) return AutoVariant(AutoObject());
    // A map without findObject acts as one that knows no objects: every path but the one for
    // Nothing is then answered with UnknownObject.
    AutoDispatch *object = objects.findObject ? objects.findObject(path) : nullptr;
    if (!object)
      throw DBusFault{QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                      QStringLiteral("No object at %1").arg(path)};
    return AutoVariant::fromObject(object);
  }
  if (id == qMetaTypeId<QDBusSignature>()) return AutoVariant(value.value<QDBusSignature>().signature());
  if (id == qMetaTypeId<QDBusArgument>()) return fromArgument(value.value<QDBusArgument>(), objects);
  switch (id) {
    case QMetaType::Bool: return AutoVariant(value.toBool());
    case QMetaType::UChar: return AutoVariant::fromByte(value.value<uchar>());
    case QMetaType::Short: return AutoVariant::fromInteger(value.value<short>());
    // An unsigned 16-bit number can exceed the 32767 that an Integer holds, so it always becomes a
    // Long: 40000 stays 40000.
    case QMetaType::UShort: return AutoVariant::fromLong(value.value<ushort>());
    case QMetaType::Int: return AutoVariant::fromLong(value.toInt());
    // The three wider types share fromWide, so the size of the number, not its D-Bus type, decides
    // between Long and Double: an unsigned 7 is a Long, 4000000000 a Double.
    case QMetaType::UInt: return fromWide(double(value.toUInt()));
    case QMetaType::LongLong: return fromWide(double(value.toLongLong()));
    case QMetaType::ULongLong: return fromWide(double(value.toULongLong()));
    case QMetaType::Double: return AutoVariant::fromDouble(value.toDouble());
    case QMetaType::QString: return AutoVariant(value.toString());
    case QMetaType::QStringList: {
      std::vector<AutoVariant> items;
      for (const QString &s : value.toStringList()) items.emplace_back(s);
      return arrayOf(std::move(items));
    }
    case QMetaType::QByteArray: {
      std::vector<AutoVariant> items;
      // char may be signed; without the cast the byte 0xFF could be taken as -1 instead of 255.
      for (char c : value.toByteArray()) items.push_back(AutoVariant::fromByte(std::uint8_t(c)));
      return arrayOf(std::move(items));
    }
    case QMetaType::QVariantList: {
      std::vector<AutoVariant> items;
      // Items go through the whole conversion again, so a list may mix numbers, objects and
      // further lists; one item that cannot be converted fails the whole argument.
      for (const QVariant &item : value.toList()) items.push_back(VariantFromDBus(item, objects));
      return arrayOf(std::move(items));
    }
    default:
      refuse(QStringLiteral("A value of type %1 is no automation value").arg(QString::fromLatin1(value.typeName())));
  }
}

// The declared type decides what is sent, whatever the variant holds, so a client gets the type
// that DBusSignatureOf names. The value's own conversion runs first, and its AutoError passes
// through to the caller.
QVariant VariantToDBus(const AutoVariant &value, AutoType declared, const DBusObjectMap &objects) {
  switch (declared) {
    case AutoType::Bool: return QVariant::fromValue<bool>(value.toBool());
    case AutoType::Short: return QVariant::fromValue<short>(value.toInteger());
    case AutoType::Long: return QVariant::fromValue<int>(value.toLong());
    case AutoType::Double: return QVariant::fromValue<double>(value.toDouble());
    case AutoType::Date: return QVariant::fromValue<double>(value.toDate());
    case AutoType::String: return QVariant::fromValue(value.toString());
    case AutoType::Object: {
      // Empty and Null are settled here and never reach toObject, so a member declared as an
      // object can answer with either to mean Nothing.
      if (value.isEmpty() || value.isNull()) return QVariant::fromValue(QDBusObjectPath(QString::fromLatin1(dbusauto::kNothingPath)));
      return QVariant::fromValue(QDBusObjectPath(pathOf(value.toObject().get(), objects)));
    }
    case AutoType::Variant:
    case AutoType::Void:
      // The wrapper makes the signature "v". Without it a Long in a Variant member would go out as
      // a bare "i", which does not match the declared type. A Void result takes the same way, so
      // an Empty one is a "v" around an empty list.
      return QVariant::fromValue(QDBusVariant(natural(value, objects)));
  }
  return QVariant();
}

DBusFault DBusFaultFor(const AutoError &error) {
  struct Kind {
    int number;
    const char *name;
  };
  // Two rows may share a name: the two object errors both become ObjectRequired, and the number in
  // the text still tells them apart.
  static const Kind kKinds[] = {
      {autoerr::kNoSuchMember, "MemberNotFound"},
      {autoerr::kWrongArgumentCount, "BadParamCount"},
      {autoerr::kTypeMismatch, "TypeMismatch"},
      {autoerr::kInvalidCall, "InvalidCall"},
      {autoerr::kOverflow, "Overflow"},
      {autoerr::kOutOfMemory, "OutOfMemory"},
      {autoerr::kObjectRequired, "ObjectRequired"},
      {autoerr::kObjectNotSet, "ObjectRequired"},
      {autoerr::kInvalidUseOfNull, "InvalidUseOfNull"},
      {autoerr::kReadOnlyProperty, "ReadOnlyProperty"},
      {autoerr::kCannotCreateObject, "CannotCreateObject"},
  };
  // Stays in place for a number that has no row in the table.
  QString kind = QStringLiteral("Failed");
  // The loop runs on after a match, so if two rows had the same number, the later one would give
  // the name.
  for (const Kind &k : kKinds)
    if (k.number == error.number()) kind = QString::fromLatin1(k.name);
  // Script runtime numbers come with their status code; other numbers are status codes.
  const QString code = QStringLiteral("0x%1").arg(error.statusCode(), 8, 16, QLatin1Char('0'));
  // Number 5009 with the status code 0x800a1391 shows as "5009 (0x800a1391)". Zero, a negative
  // number or one from 65536 up shows the code alone, padded to eight hexadecimal digits.
  const QString number = error.number() > 0 && error.number() < 65536
                             ? QStringLiteral("%1 (%2)").arg(error.number()).arg(code)
                             : code;
  // Both texts go in with a single arg call, so a "%1" or "%2" within the description is left as
  // it stands; two calls in a row could fill it in.
  return {QString::fromLatin1(dbusauto::kErrorPrefix) + kind,
          QStringLiteral("Error %1: %2").arg(number, error.description())};
}
