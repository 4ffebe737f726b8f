// The classes of the program's object model and their member tables, as data that every face of
// the model reads: the script engines, plug-ins in the same process and the D-Bus server.
//
// Reflection, for the faces that build their own view of the model (introspection data, script
// proxies):
//   - AutoClasses() lists every class: its name ("Application", "Album", ...), its interface id
//     and its member table.
//   - A member table (automation/automembertable.h) gives count(), member(id) for the ids 1 to
//     count() in their binding order, and defaultMember() (the id that id 0 stands for, 0 when
//     the class has none). Each AutoMember has its name, kind (Method, Property, ReadOnly,
//     ReadOnlyRefusing), type (a property's type, a method's result) and argument types; trailing
//     Variant arguments may be left out by callers.
//   - AutoClassOf(object) finds the class of a live object by its table
//     (AutoDispatch::memberTableKey), so that a face can tell an album from a picture.
//   - AutoTypeText() names an AutoType as the member lists write it ("BOOL", "long", "string").
// Ids are contracts: clients call members by number, so a table's order never changes.
#pragma once

#include <QtCore/QString>
#include <span>

#include "automation/automembertable.h"

enum class AutoClassId { Application, Album, Picture, Keyword, Rectangle, FullScreenView, Plugin };

struct AutoClassInfo {
  AutoClassId id;
  QString name;         // "Application"
  QString interfaceId;  // the class's dispatch interface identifier, in braces
  QString progId;       // what clients create it by ("Quirvel.Application"), empty when they cannot
  const AutoMemberTable *table;
};

const AutoMemberTable &ApplicationMemberTable();
const AutoMemberTable &AlbumMemberTable();
const AutoMemberTable &PictureMemberTable();
const AutoMemberTable &KeywordMemberTable();
const AutoMemberTable &RectangleMemberTable();
const AutoMemberTable &FullScreenViewMemberTable();
const AutoMemberTable &PluginMemberTable();

std::span<const AutoClassInfo> AutoClasses();
const AutoClassInfo &AutoClass(AutoClassId id);
// The class whose table the object serves; null for objects of no class of the model.
const AutoClassInfo *AutoClassOf(const AutoDispatch *object);
// "void", "BOOL", "short", "long", "double", "DATE", "string", "object", "VARIANT".
QString AutoTypeText(AutoType type);
