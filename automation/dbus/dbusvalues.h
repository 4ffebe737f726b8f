// Values between the automation objects and the bus: the D-Bus type of each declared member type,
// the conversion of incoming arguments to variants and of results to D-Bus values, objects as
// object paths both ways ("/" for Nothing), and automation errors as D-Bus errors whose name
// says the kind and whose text carries the error number, its status code and its description.
//
// Variant values travel as "v": Integer "n", Long "i", Single, Double, Currency and Date "d",
// String "s", Boolean "b", Byte "y", Error "i" (its code), Object "o", a one-dimensional array
// "av"; Empty and Null as an empty "av". Incoming, every basic D-Bus type is taken (unsigned and
// 64-bit numbers as Long when they fit, else as Double) and arrays become arrays; structures,
// dictionaries and file descriptors are refused.
#pragma once

#include <QtCore/QString>
#include <QtCore/QVariant>
#include <functional>

#include "automation/automembertable.h"

class AutoError;

// A call the bus side refuses before or after the object saw it: a D-Bus error name and text.
struct DBusFault {
  QString name;
  QString message;
};

// How the conversions reach the objects that travel as paths.
struct DBusObjectMap {
  // The path of an object handed to the caller, who gets a reference on it.
  std::function<QString(AutoDispatch *)> exportObject;
  // The object at a path a caller passed, or null when no object lives there.
  std::function<AutoDispatch *(const QString &)> findObject;
};

// The D-Bus signature of a declared type; empty for Void.
QString DBusSignatureOf(AutoType type);

// An incoming argument as a variant; throws DBusFault for what is no automation value or names
// no object.
AutoVariant VariantFromDBus(const QVariant &value, const DBusObjectMap &objects);
// A result or property value for the bus, in the D-Bus type of the declared type (Variant and
// Void: a "v"); throws AutoError when the value does not convert to the declared type.
QVariant VariantToDBus(const AutoVariant &value, AutoType declared, const DBusObjectMap &objects);

// The D-Bus error that stands for an automation error.
DBusFault DBusFaultFor(const AutoError &error);
