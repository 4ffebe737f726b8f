// The custom tools as the profile keeps them: script text with its line breaks, file paths kept as
// they are, malformed entries dropped, and no more tools than there are command ids for.
#include <gtest/gtest.h>

#include "core/customtool.h"
#include "platform/profilestore.h"
#include "resources/ids.h"
#include "tests/support/testsupport.h"

namespace {

// The profile values of one tool, written with the others in one go.
void AddTool(QList<ProfileStore::Change> &changes, int n, const QString &caption, const QString &command, int key = 0,
             int modifiers = 0) {
  // Entries are numbered from 0, as in Caption_0 and Cmd_0. The "Count" value is left to the
  // caller, since the tests also store counts that do not fit the entries.
  const QString section = QStringLiteral("CustomTools");
  // Numbers are stored as decimal text, so the key 0x52 is written as "82".
  changes << ProfileStore::Change{section, QStringLiteral("Caption_%1").arg(n), caption}
          << ProfileStore::Change{section, QStringLiteral("Cmd_%1").arg(n), command}
          << ProfileStore::Change{section, QStringLiteral("VirtualKeyCode_%1").arg(n), QString::number(key)}
          << ProfileStore::Change{section, QStringLiteral("Modifiers_%1").arg(n), QString::number(modifiers)};
}

TEST(CustomTools, CommandsAsTheProfileKeepsThem) {
  testing_support::ScopedProfile profile;
  // Character 127 stands for a line break in stored script text. The same character goes into a
  // file path below, where it must survive unchanged.
  const QString del(QChar(127));
  QList<ProfileStore::Change> changes;
  AddTool(changes, 0, QStringLiteral("Two lines"), QStringLiteral("2|MsgBox 1") + del + QStringLiteral("MsgBox 2"), 0x52, 3);
  AddTool(changes, 1, QStringLiteral("File"), QStringLiteral("1|/scripts/odd") + del + QStringLiteral("name.vbs"));
  // Without a type number and "|" the command cannot be divided, so the whole entry is dropped.
  AddTool(changes, 2, QStringLiteral("Dropped"), QStringLiteral("no type here"));
  AddTool(changes, 3, QStringLiteral(">Hidden"), QStringLiteral("103|a|b|c"), 0x70, CustomTool::kModExtended);
  // The count covers all four stored entries, the malformed one included; otherwise the last tool
  // would not be reached.
  changes << ProfileStore::Change{QStringLiteral("CustomTools"), QStringLiteral("Count"), QStringLiteral("4")};
  ASSERT_TRUE(ProfileStore::instance().apply(changes));

  const QList<CustomTool> tools = ReadCustomTools();
  // The size is asserted because the loop below indexes three tools.
  ASSERT_EQ(tools.size(), 3);
  // Ids are given to the tools that remain, without gaps: the entry stored as number 3 comes third
  // and gets ID_CUSTOM_TOOL_FIRST + 2.
  struct Case {
    int type;
    QString command;
    int id;
  } cases[] = {
      {2, QStringLiteral("MsgBox 1\r\nMsgBox 2"), ids::ID_CUSTOM_TOOL_FIRST},
      {1, QStringLiteral("/scripts/odd") + del + QStringLiteral("name.vbs"), ids::ID_CUSTOM_TOOL_FIRST + 1},
      {103, QStringLiteral("a|b|c"), ids::ID_CUSTOM_TOOL_FIRST + 2},  // the first "|" divides
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tools[i].nType, cases[i].type) << i;
    EXPECT_EQ(tools[i].sCommand, cases[i].command) << i;
    EXPECT_EQ(tools[i].nCmdId, cases[i].id) << i;
    EXPECT_EQ(tools[i].nFlags, 0);
  }
  // The tool is hidden because its caption begins with ">".
  EXPECT_TRUE(tools[2].IsHidden());
  EXPECT_FALSE(tools[0].IsHidden());
  // The hot key: the extended-key bit never counts, the others must match exactly.
  EXPECT_TRUE(tools[2].MatchesKey(0x70, 0));
  // Tool 0 was stored with modifiers 3, which is Shift and Ctrl together; one modifier more, as in
  // the next check, is no match.
  EXPECT_TRUE(tools[0].MatchesKey(0x52, CustomTool::kModShift | CustomTool::kModCtrl));
  EXPECT_FALSE(tools[0].MatchesKey(0x52, CustomTool::kModShift | CustomTool::kModCtrl | CustomTool::kModAlt));
  EXPECT_FALSE(tools[1].MatchesKey(0, 0));  // no key, no match
}

TEST(CustomTools, CountIsBoundedByTheCommandIds) {
  testing_support::ScopedProfile profile;
  // Negative and non-numeric counts read as none. With 105 entries stored, it is the limit of 100
  // that ends the reading, not a lack of entries; with a count of 3 and two entries, the missing
  // third is left out.
  struct Case {
    const char *count;
    int written;
    int read;
  } cases[] = {{"-3", 2, 0}, {"abc", 2, 0}, {"2000000000", 105, 100}, {"3", 2, 2}};
  for (const Case &c : cases) {
    // The first change clears the section before the new entries go in. Without it the last case
    // would still find the third tool of the 105 written before and read 3 instead of 2.
    QList<ProfileStore::Change> changes{{QStringLiteral("CustomTools"), QString(), std::nullopt}};
    for (int n = 0; n < c.written; ++n) AddTool(changes, n, QStringLiteral("T%1").arg(n), QStringLiteral("1|t%1.js").arg(n));
    changes << ProfileStore::Change{QStringLiteral("CustomTools"), QStringLiteral("Count"), QLatin1String(c.count)};
    ASSERT_TRUE(ProfileStore::instance().apply(changes));
    const QList<CustomTool> tools = ReadCustomTools();
    EXPECT_EQ(tools.size(), c.read) << c.count;
    // The first two cases give an empty list, on which last() must not be called.
    if (!tools.isEmpty()) {
      EXPECT_LE(tools.last().nCmdId, ids::ID_CUSTOM_TOOL_LAST) << c.count;
    }
  }
}

}  // namespace
