// Introspection XML of the automation objects, generated from their member tables.
#include "automation/dbus/dbusintrospection.h"

#include <QtCore/QSet>

#include "automation/automembertable.h"
#include "automation/dbus/dbusnames.h"
#include "automation/dbus/dbusvalues.h"

namespace {

// Builds introspection XML as plain text, from a class's member table or from fixed strings. The
// functions that return XML give whole interface elements, indented to stand inside a node element
// that the caller writes around them. For a table, the members are walked by number; their names
// are checked against the D-Bus naming rule and listed once, and the signatures come from the
// declared types that the server also uses for its replies. This helper escapes the value but not
// the annotation's name, which comes from constants.
QString annotation(const char *name, const QString &value) {
  return QStringLiteral("      <annotation name=\"%1\" value=\"%2\"/>\n").arg(QLatin1String(name), value.toHtmlEscaped());
}

// A name counts only if the cleaning leaves it unchanged: "2nd" would come out as "_2nd" and is
// refused.
bool isMemberName(const QString &name) { return !name.isEmpty() && DBusNameElement(name) == name; }

}  // namespace

// Works on one UTF-16 unit at a time, and different names can give the same element: "3D-View" and
// "3D View" both become "_3D_View".
QString DBusNameElement(const QString &name) {
  QString out;
  for (QChar c : name)
    out += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('_') ? c : QLatin1Char('_');
  if (out.isEmpty()) return QStringLiteral("Object");
  if (out[0].isDigit()) out.prepend(QLatin1Char('_'));
  return out;
}

QString TableInterfaceXml(const QString &interfaceName, const AutoMemberTable &table) {
  QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(interfaceName);
  // The helper indents by six spaces for annotations inside a member; cutting two puts this one at
  // the interface's level.
  if (table.defaultMember() > 0)
    xml += annotation(dbusauto::kDefaultMemberAnnotation, table.member(table.defaultMember()).name).mid(2);
  // A name is reached through its first member only, as calls by name are.
  QSet<QString> seen;
  // Member numbers start at 1 and are the positions in the table, so a skipped member does not
  // shift the numbers of those after it.
  for (int id = 1; id <= table.count(); ++id) {
    const AutoMember &m = table.member(id);
    // Compared in lower case, so "Count" and "count" are one name and the member with the lower
    // number is the one listed.
    if (!isMemberName(m.name) || seen.contains(m.name.toLower())) continue;
    seen.insert(m.name.toLower());
    const QString number = annotation(dbusauto::kMemberIdAnnotation, QString::number(id));
    if (m.kind == AutoMemberKind::Method) {
      xml += QStringLiteral("    <method name=\"%1\">\n").arg(m.name);
      for (std::size_t i = 0; i < m.arguments.size(); ++i)
        xml += QStringLiteral("      <arg name=\"arg%1\" type=\"%2\" direction=\"in\"/>\n")
                   .arg(i + 1)
                   .arg(DBusSignatureOf(m.arguments[i]));
      // A Void method gets no result argument, in step with the empty reply that callObject sends
      // for it.
      if (m.type != AutoType::Void)
        xml += QStringLiteral("      <arg name=\"result\" type=\"%1\" direction=\"out\"/>\n").arg(DBusSignatureOf(m.type));
      xml += number + QStringLiteral("    </method>\n");
    } else {
      // Only the Property kind is shown as writable; Set in the server answers with an error for
      // ReadOnly members.
      const bool writable = m.kind == AutoMemberKind::Property;
      xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\">\n")
                 .arg(m.name, DBusSignatureOf(m.type), writable ? QStringLiteral("readwrite") : QStringLiteral("read"));
      // Tells clients that no change signal will come, so that they do not rely on a cached value.
      xml += number + annotation("org.freedesktop.DBus.Property.EmitsChangedSignal", QStringLiteral("false"));
      xml += QStringLiteral("    </property>\n");
    }
  }
  return xml + QStringLiteral("  </interface>\n");
}

// The signatures must match what callObject reads and sends: the arguments as one array of
// variants, the result as a variant, and the counts as integers.
QString DispatchInterfaceXml() {
  return QStringLiteral(
             "  <interface name=\"%1\">\n"
             "    <method name=\"GetIDOfName\">\n"
             "      <arg name=\"name\" type=\"s\" direction=\"in\"/>\n"
             "      <arg name=\"id\" type=\"i\" direction=\"out\"/>\n"
             "    </method>\n"
             "    <method name=\"Invoke\">\n"
             "      <arg name=\"id\" type=\"i\" direction=\"in\"/>\n"
             "      <arg name=\"flags\" type=\"i\" direction=\"in\"/>\n"
             "      <arg name=\"arguments\" type=\"av\" direction=\"in\"/>\n"
             "      <arg name=\"result\" type=\"v\" direction=\"out\"/>\n"
             "    </method>\n"
             "    <method name=\"InvokeByName\">\n"
             "      <arg name=\"name\" type=\"s\" direction=\"in\"/>\n"
             "      <arg name=\"flags\" type=\"i\" direction=\"in\"/>\n"
             "      <arg name=\"arguments\" type=\"av\" direction=\"in\"/>\n"
             "      <arg name=\"result\" type=\"v\" direction=\"out\"/>\n"
             "    </method>\n"
             "    <method name=\"AddRef\">\n"
             "      <arg name=\"references\" type=\"i\" direction=\"out\"/>\n"
             "    </method>\n"
             "    <method name=\"Release\">\n"
             "      <arg name=\"references\" type=\"i\" direction=\"out\"/>\n"
             "    </method>\n"
             "  </interface>\n")
      .arg(QLatin1String(dbusauto::kDispatchInterface));
}

// The result is an object path, which is the type callFactory wraps its answer in.
QString FactoryInterfaceXml() {
  return QStringLiteral(
             "  <interface name=\"%1\">\n"
             "    <method name=\"CreateObject\">\n"
             "      <arg name=\"progId\" type=\"s\" direction=\"in\"/>\n"
             "      <arg name=\"object\" type=\"o\" direction=\"out\"/>\n"
             "    </method>\n"
             "  </interface>\n")
      .arg(QLatin1String(dbusauto::kFactoryInterface));
}

QString StandardInterfacesXml() {
  return QStringLiteral(
      "  <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
      "    <method name=\"Introspect\">\n"
      "      <arg name=\"xml_data\" type=\"s\" direction=\"out\"/>\n"
      "    </method>\n"
      "  </interface>\n"
      "  <interface name=\"org.freedesktop.DBus.Properties\">\n"
      "    <method name=\"Get\">\n"
      "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
      "      <arg name=\"property_name\" type=\"s\" direction=\"in\"/>\n"
      "      <arg name=\"value\" type=\"v\" direction=\"out\"/>\n"
      "    </method>\n"
      "    <method name=\"Set\">\n"
      "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
      "      <arg name=\"property_name\" type=\"s\" direction=\"in\"/>\n"
      "      <arg name=\"value\" type=\"v\" direction=\"in\"/>\n"
      "    </method>\n"
      "    <method name=\"GetAll\">\n"
      "      <arg name=\"interface_name\" type=\"s\" direction=\"in\"/>\n"
      "      <arg name=\"values\" type=\"a{sv}\" direction=\"out\"/>\n"
      "    </method>\n"
      "  </interface>\n"
      "  <interface name=\"org.freedesktop.DBus.Peer\">\n"
      "    <method name=\"Ping\"/>\n"
      "    <method name=\"GetMachineId\">\n"
      "      <arg name=\"machine_uuid\" type=\"s\" direction=\"out\"/>\n"
      "    </method>\n"
      "  </interface>\n");
}
