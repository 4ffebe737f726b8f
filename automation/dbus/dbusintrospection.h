// The introspection data of the objects on the bus, made from their member tables: one interface
// per class with a method for every method and a property for every property (the member's
// number and the class's default member as annotations), the dispatch interface every object
// has, and the class factory.
#pragma once

#include <QtCore/QString>

class AutoMemberTable;

// A name as a D-Bus name element: letters, digits and "_", never starting with a digit; empty
// text gives "Object".
QString DBusNameElement(const QString &name);
// The interface of a class's members, named com.corvantis.Quirvel.<class>.
QString TableInterfaceXml(const QString &interfaceName, const AutoMemberTable &table);
QString DispatchInterfaceXml();
QString FactoryInterfaceXml();
// The standard interfaces every path answers: introspection, properties and peer.
QString StandardInterfacesXml();
