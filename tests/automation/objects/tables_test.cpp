// The member tables as data: the ids clients call by number, names without case, the default
// members, and the reflection the other faces of the model read.
#include <gtest/gtest.h>

#include "automation/objects/autoclasses.h"
#include "automation/objects/autoobjects.h"

namespace {

// Checks the member tables of the automation classes against fixed ids, counts and names, then
// checks that live objects lead back to the same tables. Ids run from 1 to count(), and a default
// member of 0 means there is none. Moving a member within its table can therefore fail here even
// though its name still resolves.
struct IdRow {
  AutoClassId cls;
  const char *name;
  int id;
};

// SALBUMTITLE and getqpx are spelled in another case on purpose, to show that find ignores it. The
// last row covers a name the class lacks, which must give kUnknownMember.
TEST(AutoTables, MembersHaveTheirBindingIds) {
  const IdRow rows[] = {
      {AutoClassId::Album, "SALBUMTITLE", 21},      {AutoClassId::Album, "EnsureVisible", 71},
      {AutoClassId::Album, "nbPicture", 33},        {AutoClassId::Application, "nbQPX", 18},
      {AutoClassId::Application, "getqpx", 41},     {AutoClassId::Application, "LoadAlbum", 35},
      {AutoClassId::Application, "Release", 50},    {AutoClassId::Application, "PasteString", 66},
      {AutoClassId::Picture, "sFileName", 2},       {AutoClassId::Picture, "BrightnessContrast", 63},
      {AutoClassId::Keyword, "sDynExpression", 10}, {AutoClassId::Rectangle, "H", 4},
      {AutoClassId::FullScreenView, "GotoPicture", 19}, {AutoClassId::Plugin, "Setup", 6},
      {AutoClassId::Picture, "NoSuchMember", AutoDispatch::kUnknownMember},
  };
  for (const IdRow &r : rows)
    EXPECT_EQ(AutoClass(r.cls).table->find(QString::fromLatin1(r.name)), r.id) << r.name;
}

TEST(AutoTables, EveryClassHasItsMembersAndDefault) {
  struct Row {
    AutoClassId cls;
    int count;
    const char *defaultMember;  // null: none
  } rows[] = {
      {AutoClassId::Application, 66, nullptr}, {AutoClassId::Album, 71, "sAlbumTitle"},
      {AutoClassId::Picture, 63, "sFileName"}, {AutoClassId::Keyword, 10, "sName"},
      {AutoClassId::Rectangle, 4, nullptr},    {AutoClassId::FullScreenView, 19, nullptr},
      {AutoClassId::Plugin, 6, "Name"},
  };
  // A member added to a class needs its count raised in the rows above. The default is an id, so
  // it is turned back into a name before comparing: for Album, id 21 gives sAlbumTitle.
  for (const Row &r : rows) {
    const AutoMemberTable &t = *AutoClass(r.cls).table;
    EXPECT_EQ(t.count(), r.count) << AutoClass(r.cls).name.toStdString();
    if (r.defaultMember) EXPECT_EQ(t.member(t.defaultMember()).name, QString::fromLatin1(r.defaultMember));
    else EXPECT_EQ(t.defaultMember(), 0);
    // Names are unique without case within a class, so every name finds its own member.
    for (int id = 1; id <= t.count(); ++id) EXPECT_EQ(t.find(t.member(id).name.toUpper()), id) << t.member(id).name.toStdString();
  }
}

TEST(AutoTables, ReflectionDescribesMembersForOtherFaces) {
  const AutoMemberTable &app = *AutoClass(AutoClassId::Application).table;
  const AutoMember &send = app.member(app.find(u"SendMessage"));
  EXPECT_EQ(send.kind, AutoMemberKind::Method);
  EXPECT_EQ(AutoTypeText(send.type), QStringLiteral("long"));
  // Joining the types into one string checks their number, order and text in a single comparison.
  QStringList args;
  for (AutoType t : send.arguments) args << AutoTypeText(t);
  EXPECT_EQ(args.join(u','), QStringLiteral("BOOL,short,long,long,long"));
  EXPECT_EQ(app.member(4).kind, AutoMemberKind::ReadOnly);  // Version
  EXPECT_EQ(AutoClass(AutoClassId::Application).progId, QStringLiteral("Quirvel.Application"));
  EXPECT_EQ(AutoClass(AutoClassId::Rectangle).progId, QStringLiteral("Quirvel.Rect"));
  EXPECT_EQ(AutoClass(AutoClassId::Album).interfaceId, QStringLiteral("{B2A58F17-7D28-11D2-8D9A-0020182848C8}"));

  // Live objects tell their class by their table.
  const AutoObject rect = CreateProgramObject(QStringLiteral("quirvel.rect"));
  // The lower-case id must still match Quirvel.Rect. The check is fatal because the next line uses
  // the object.
  ASSERT_TRUE(rect);
  EXPECT_EQ(AutoClassOf(rect.get())->id, AutoClassId::Rectangle);
  AutoDispatch *appObject = GetAppDispatch();
  EXPECT_EQ(AutoClassOf(appObject)->id, AutoClassId::Application);
  // Asking for the application by its id yields the existing object, not a second one, so the
  // pointers are equal.
  EXPECT_EQ(CreateProgramObject(QStringLiteral("Quirvel.Application")).get(), appObject);
  appObject->release();
  // An id that is not one of the program's own gives an empty object.
  EXPECT_FALSE(CreateProgramObject(QStringLiteral("Scripting.FileSystemObject")));
}

}  // namespace
