// Values and errors between the automation objects and the bus, without a bus: every variant
// subtype and declared type to its D-Bus form and back, what is refused, and the error names.
#include <gtest/gtest.h>

#include <QtCore/QPoint>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusSignature>
#include <QtDBus/QDBusVariant>

#include "automation/autoerror.h"
#include "automation/dbus/dbusvalues.h"
#include "tests/automation/dbus/dbustestobjects.h"

namespace {

// Objects travel through a one-entry map: the rectangle at /obj/1.
struct Map {
  dbustest::TestRect *rect = new dbustest::TestRect;
  // Declared after rect because members are initialised in declaration order and this one is built
  // from that pointer.
  AutoObject hold{rect};
  // Counts the requests for a path, including those for objects other than the rectangle.
  int exported = 0;
  // Both lambdas capture this, so a Map has to stay where it was built; a copy would still count
  // and look up in the original. An unknown path maps to null, which the refusal test below relies
  // on.
  DBusObjectMap map{[this](AutoDispatch *o) {
                      ++exported;
                      return o == rect ? QStringLiteral("/obj/1") : QStringLiteral("/other");
                    },
                    [this](const QString &p) -> AutoDispatch * { return p == QLatin1String("/obj/1") ? rect : nullptr; }};
};

// Takes off one QDBusVariant layer. A value that is not wrapped gives an invalid QVariant, so a
// missing wrapper fails the comparisons in the caller.
QVariant inner(const QVariant &v) { return v.value<QDBusVariant>().variant(); }

TEST(DBusValues, VariantsGoOutInTheirOwnTypes) {
  Map m;
  AutoArray *array = AutoArray::fromValues({AutoVariant(QStringLiteral("a")), AutoVariant::fromInteger(2)});
  // Currency is held in ten-thousandths, so 12345 leaves as 1.2345. Single, currency and date all
  // leave as double, and Empty and Null both leave as an empty list, so a receiver cannot tell
  // those subtypes apart. Array elements keep their own types: the integer 2 stays a short.
  struct Case {
    AutoVariant value;
    const char *typeName;  // the QVariant's type inside the D-Bus variant
    QVariant expected;
  } cases[] = {
      {AutoVariant::fromInteger(-7), "short", QVariant::fromValue<short>(-7)},
      {AutoVariant::fromLong(123456), "int", 123456},
      {AutoVariant::fromSingle(1.5f), "double", 1.5},
      {AutoVariant(2.25), "double", 2.25},
      {AutoVariant::fromCurrency(12345), "double", 1.2345},
      {AutoVariant::fromDate(45000.25), "double", 45000.25},
      {AutoVariant(QStringLiteral("text")), "QString", QStringLiteral("text")},
      {AutoVariant(true), "bool", true},
      {AutoVariant::fromByte(200), "uchar", QVariant::fromValue<uchar>(200)},
      {AutoVariant::fromError(-5), "int", -5},
      {AutoVariant(AutoObject(m.rect)), "QDBusObjectPath", QVariant::fromValue(QDBusObjectPath(QStringLiteral("/obj/1")))},
      {AutoVariant(), "QVariantList", QVariant::fromValue(QVariantList())},
      {AutoVariant::null(), "QVariantList", QVariant::fromValue(QVariantList())},
      {AutoVariant::fromArray(array), "QVariantList",
       QVariant::fromValue(QVariantList{QStringLiteral("a"), QVariant::fromValue<short>(2)})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value.typeName().toStdString());
    const QVariant out = inner(VariantToDBus(c.value, AutoType::Variant, m.map));
    // The type name is checked separately because QVariant equality converts between numeric
    // types: an int -7 would equal the expected short -7 and hide a wrong wire type.
    EXPECT_STREQ(out.typeName(), c.typeName);
    EXPECT_EQ(out, c.expected);
  }
  // The table has a single object row, so exactly one path may be requested; plain values and the
  // array must not touch the map.
  EXPECT_EQ(m.exported, 1);
}

TEST(DBusValues, DeclaredTypesConvertWithTheScriptingRules) {
  Map m;
  // Here the declared type decides the outcome, not the variant's own subtype: the long 1 leaves
  // as a bool and the text "12" as a short. D-Bus has no null object path, so an empty object and
  // an Empty variant both leave as "/".
  struct Case {
    AutoVariant value;
    AutoType type;
    QVariant expected;
  } cases[] = {
      {AutoVariant::fromLong(1), AutoType::Bool, true},
      {AutoVariant(QStringLiteral("12")), AutoType::Short, QVariant::fromValue<short>(12)},
      {AutoVariant(2.5), AutoType::Long, 2},  // half to even
      {AutoVariant(3.5), AutoType::Long, 4},
      {AutoVariant::fromLong(7), AutoType::String, QStringLiteral("7")},
      {AutoVariant::fromDate(1.5), AutoType::Date, 1.5},
      {AutoVariant(AutoObject()), AutoType::Object, QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))},
      {AutoVariant(), AutoType::Object, QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))},
  };
  // Compared without inner(), because a value with a concrete declared type goes out bare; only
  // AutoType::Variant adds the wrapper.
  for (const Case &c : cases) EXPECT_EQ(VariantToDBus(c.value, c.type, m.map), c.expected) << DBusSignatureOf(c.type).toStdString();
  // A value that does not fit the declared type is the object's error, with its number.
  try {
    // A short ends at 32767, so 70000 has to raise an error and not be cut down to its low 16
    // bits.
    VariantToDBus(AutoVariant::fromLong(70000), AutoType::Short, m.map);
    FAIL() << "no overflow";
  } catch (const AutoError &e) {
    EXPECT_EQ(e.number(), autoerr::kOverflow);
  }
  EXPECT_THROW(VariantToDBus(AutoVariant(QStringLiteral("abc")), AutoType::Long, m.map), AutoError);
  // Two dimensions are refused even where the declared type is Variant, unlike the one-dimensional
  // array in the test above, which becomes a list.
  AutoArray *grid = AutoArray::create({{0, 2}, {0, 2}});
  EXPECT_THROW(VariantToDBus(AutoVariant::fromArray(grid), AutoType::Variant, m.map), AutoError);
}

TEST(DBusValues, IncomingValuesBecomeVariants) {
  Map m;
  // Unsigned and 64-bit input takes a type that can hold the value. 65535 is too big for a signed
  // 16-bit Integer and becomes Long; 4000000000 is above 2147483647 and becomes Double. A 64-bit
  // -12 fits and becomes Long, while 1 << 40 becomes Double, which still holds it exactly. A
  // nested QDBusVariant is unwrapped to its content.
  struct Case {
    QVariant in;
    VarType type;
    QString text;  // the value as a script would print it
  } cases[] = {
      {true, VarType::Boolean, QStringLiteral("True")},
      {QVariant::fromValue<uchar>(9), VarType::Byte, QStringLiteral("9")},
      {QVariant::fromValue<short>(-3), VarType::Integer, QStringLiteral("-3")},
      {QVariant::fromValue<ushort>(65535), VarType::Long, QStringLiteral("65535")},
      {-40000, VarType::Long, QStringLiteral("-40000")},
      {QVariant::fromValue<uint>(4000000000u), VarType::Double, QStringLiteral("4000000000")},
      {QVariant::fromValue<qlonglong>(-12), VarType::Long, QStringLiteral("-12")},
      {QVariant::fromValue<qulonglong>(1ull << 40), VarType::Double, QStringLiteral("1099511627776")},
      {0.5, VarType::Double, QStringLiteral("0.5")},
      {QStringLiteral("x"), VarType::String, QStringLiteral("x")},
      {QVariant::fromValue(QDBusSignature(QStringLiteral("ai"))), VarType::String, QStringLiteral("ai")},
      {QVariant::fromValue(QDBusVariant(7)), VarType::Long, QStringLiteral("7")},
      {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))), VarType::Object, QString()},
      {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/obj/1"))), VarType::Object, QString()},
      {QVariant::fromValue(QVariantList()), VarType::Empty, QString()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in.typeName());
    const AutoVariant v = VariantFromDBus(c.in, m.map);
    EXPECT_EQ(v.type(), c.type);
    // Objects and Empty have no text to compare in the table; which object came back is checked
    // after the loop.
    if (c.type != VarType::Object && c.type != VarType::Empty) {
      EXPECT_EQ(v.toString(), c.text);
    }
  }
  EXPECT_EQ(VariantFromDBus(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/obj/1"))), m.map).objectValue(), m.rect);
  EXPECT_EQ(VariantFromDBus(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))), m.map).objectValue(), nullptr);

  // A string list arrives as its own Qt type, not as a QVariantList, and must still become an
  // array. Items count from 0, so item(1) is the second.
  const AutoVariant list = VariantFromDBus(QStringList{QStringLiteral("a"), QStringLiteral("b")}, m.map);
  ASSERT_TRUE(list.isArray());
  EXPECT_EQ(list.arrayValue()->item(1).toString(), QStringLiteral("b"));
  const AutoVariant bytes = VariantFromDBus(QByteArray("\x01\xff", 2), m.map);
  ASSERT_TRUE(bytes.isArray());
  EXPECT_EQ(bytes.arrayValue()->item(1).type(), VarType::Byte);
  // 0xff must come back as 255; reading it through a signed char would give -1.
  EXPECT_EQ(bytes.arrayValue()->item(1).byteValue(), 255);
}

TEST(DBusValues, WhatIsNoAutomationValueIsRefused) {
  Map m;
  // Two kinds of refusal stay distinct: a well-formed path that the map does not know is an
  // unknown object, while a map or a QPoint has no automation counterpart and is an invalid
  // argument.
  struct Case {
    QVariant in;
    const char *error;
  } cases[] = {
      {QVariant::fromValue(QDBusObjectPath(QStringLiteral("/obj/2"))), "org.freedesktop.DBus.Error.UnknownObject"},
      {QVariant::fromValue(QVariantMap{{QStringLiteral("k"), 1}}), "org.freedesktop.DBus.Error.InvalidArgs"},
      {QVariant::fromValue(QPoint(1, 2)), "org.freedesktop.DBus.Error.InvalidArgs"},
  };
  for (const Case &c : cases) {
    try {
      VariantFromDBus(c.in, m.map);
      // Records the failure without leaving the test, so the remaining rows still run.
      ADD_FAILURE() << c.in.typeName() << " was taken";
    } catch (const DBusFault &f) {
      EXPECT_EQ(f.name, QLatin1String(c.error));
    }
  }
}

TEST(DBusValues, ErrorsKeepTheirNumberAndText) {
  // The hex form is 0x800a0000 plus the number: 438 is 0x1b6, giving 0x800a01b6. The unspecified
  // error is already a full 32-bit code and is printed alone. A number without its own name, such
  // as 1234, shares the Failed name, so a client can tell it only from the message.
  struct Case {
    AutoError error;
    const char *name;
    const char *message;
  } cases[] = {
      {AutoError(autoerr::kNoSuchMember), "com.corvantis.Quirvel.Error.MemberNotFound",
       "Error 438 (0x800a01b6): Object doesn't support this property or method"},
      {AutoError(autoerr::kWrongArgumentCount), "com.corvantis.Quirvel.Error.BadParamCount", "Error 450 (0x800a01c2): "},
      {AutoError(autoerr::kTypeMismatch), "com.corvantis.Quirvel.Error.TypeMismatch", "Error 13 (0x800a000d): Type mismatch"},
      {AutoError(autoerr::kOverflow), "com.corvantis.Quirvel.Error.Overflow", "Error 6 (0x800a0006): Overflow"},
      {AutoError(autoerr::kReadOnlyProperty, QStringLiteral("Unable to write read-only property.")),
       "com.corvantis.Quirvel.Error.ReadOnlyProperty", "Error 383 (0x800a017f): Unable to write read-only property."},
      {AutoError(autoerr::kUnspecified, QStringLiteral("Cannot load the album")), "com.corvantis.Quirvel.Error.Failed",
       "Error 0x80004005: Cannot load the album"},
      {AutoError(1234, QStringLiteral("Own error")), "com.corvantis.Quirvel.Error.Failed", "Error 1234 (0x800a04d2): Own error"},
  };
  for (const Case &c : cases) {
    const DBusFault f = DBusFaultFor(c.error);
    EXPECT_EQ(f.name, QLatin1String(c.name));
    // Only the start is compared, because the row for error 450 stops after the colon and leaves
    // the description open.
    EXPECT_TRUE(f.message.startsWith(QLatin1String(c.message))) << f.message.toStdString();
  }
}

}  // namespace
