// The names under which the program's automation objects appear on the session bus: the bus
// name, the object paths, the interfaces and the error names.
#pragma once

namespace dbusauto {

// The program's well-known name; what "Quirvel.Application" stands for on the bus.
inline constexpr const char *kServiceName = "com.corvantis.Quirvel";
// The album viewer's: it serves the same objects under a name of its own.
inline constexpr const char *kViewerServiceName = "com.corvantis.QuirvelViewer";
// The class factory: makes the objects clients may create.
inline constexpr const char *kRootPath = "/com/corvantis/Quirvel";
// The application object, always at this path.
inline constexpr const char *kApplicationPath = "/com/corvantis/Quirvel/Application";
// Objects handed out get <kRootPath>/<type name>/<number>; "/" stands for Nothing.
inline constexpr const char *kNothingPath = "/";

inline constexpr const char *kFactoryInterface = "com.corvantis.Quirvel.ClassFactory";
// Calls by member number or name, and the caller's references, on every object.
inline constexpr const char *kDispatchInterface = "com.corvantis.Quirvel.Dispatch";
// The members of an object's table appear in com.corvantis.Quirvel.<type name>.
inline constexpr const char *kInterfacePrefix = "com.corvantis.Quirvel.";
inline constexpr const char *kErrorPrefix = "com.corvantis.Quirvel.Error.";
// The annotations that give a member's number and an interface's default member.
inline constexpr const char *kMemberIdAnnotation = "com.corvantis.Quirvel.MemberId";
inline constexpr const char *kDefaultMemberAnnotation = "com.corvantis.Quirvel.DefaultMember";

inline constexpr const char *kPropertiesInterface = "org.freedesktop.DBus.Properties";
inline constexpr const char *kIntrospectableInterface = "org.freedesktop.DBus.Introspectable";

}  // namespace dbusauto
