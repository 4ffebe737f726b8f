// The command line: switch lookup and what is the file to open.
#include <gtest/gtest.h>

#include "core/commandline.h"

namespace {

// The tests check the plain lookup of a switch and the full Parse, which sorts arguments into
// switches, their values, the file to open, extra arguments and unknown switches. args puts a
// program path at index 0 as a real argument list has it, so the arguments count from 1 and index
// 0 can mean "not found". Parse takes the switches of the main program unless its second argument
// is true, which selects those of the album viewer.
QStringList args(std::initializer_list<const char *> list) {
  QStringList out{QStringLiteral("/usr/bin/Quirvel")};
  for (const char *a : list) out << QString::fromUtf8(a);
  return out;
}

TEST(CommandLine, FindCommandLineSwitchMatchesWithOrWithoutItsLeadingCharacter) {
  // Matching ignores case and drops at most one leading "-" or "/" before comparing whole words,
  // so "--tab" is compared as "-tab" and fails.
  struct Case { QStringList arguments; const char *name; int index; } cases[] = {
      {args({"/tab", "3"}), "tab", 1},
      {args({"-TAB"}), "tab", 1},
      {args({"tab"}), "tab", 1},
      {args({"a.alb", "/NoLang"}), "nolang", 2},
      {args({"--tab"}), "tab", 0},        // only one leading character goes
      {args({"/tabs"}), "tab", 0},        // the whole argument must match
      {args({}), "tab", 0},
      {QStringList{QStringLiteral("tab")}, "tab", 0},  // the program's own name is not looked at
      {args({"x", "-play", "play"}), "play", 2},       // the first match
  };
  for (const Case &c : cases)
    EXPECT_EQ(FindCommandLineSwitch(c.arguments, QString::fromUtf8(c.name)), c.index) << c.arguments.join(' ').toStdString();
}

TEST(CommandLine, ASwitchValueIsNeverTheFileToOpen) {
  // The file is the first argument that is neither a switch nor a switch's value. "-multi" claims
  // the next argument only if it is a number: "2" goes to it and "x.alb" opens, but in "-multi
  // x.alb" the name is free at once. An unknown word with "-" is recorded as a switch, while one
  // with "/" may be an absolute path and is taken as the file.
  struct Case {
    QStringList arguments;
    CommandLineInfo::ShellCommand command;
    const char *file;
    QStringList unknown;
  } cases[] = {
      {args({}), CommandLineInfo::FileNew, "", {}},
      {args({"/tab", "3"}), CommandLineInfo::FileNew, "", {}},
      {args({"-script", "/tmp/run.vbs"}), CommandLineInfo::FileNew, "", {}},
      {args({"tab", "3", "album.alb"}), CommandLineInfo::FileOpen, "album.alb", {}},
      {args({"album.alb", "/tab", "3"}), CommandLineInfo::FileOpen, "album.alb", {}},
      {args({"-multi", "2", "x.alb"}), CommandLineInfo::FileOpen, "x.alb", {}},
      {args({"-multi", "4"}), CommandLineInfo::FileNew, "", {}},          // a number is multi's, used or not
      {args({"-multi", "x.alb"}), CommandLineInfo::FileOpen, "x.alb", {}},
      {args({"/home/user/Pictures/a.alb"}), CommandLineInfo::FileOpen, "/home/user/Pictures/a.alb", {}},
      {args({"/play"}), CommandLineInfo::FileNew, "", {}},
      {args({"null"}), CommandLineInfo::FileNothing, "null", {}},
      {args({"NULL"}), CommandLineInfo::FileOpen, "NULL", {}},            // exactly "null" only
      {args({"-bogus", "a.alb"}), CommandLineInfo::FileOpen, "a.alb", {"-bogus"}},
      {args({"/bogus"}), CommandLineInfo::FileOpen, "/bogus", {}},        // a path, not a switch
  };
  for (const Case &c : cases) {
    CommandLineInfo info;
    info.Parse(c.arguments);
    const std::string what = c.arguments.join(' ').toStdString();
    EXPECT_EQ(info.m_nShellCommand, c.command) << what;
    EXPECT_EQ(info.m_strFileName, QString::fromUtf8(c.file)) << what;
    EXPECT_EQ(info.m_unknownSwitches, c.unknown) << what;
  }
}

TEST(CommandLine, SwitchesAndTheirValues) {
  CommandLineInfo info;
  // With the program at 0, "/tab" stands at 4. "a.alb" becomes the file, "b.alb" is left over as
  // an extra argument, and "s.vbs" is neither, because "-script" claims it.
  info.Parse(args({"a.alb", "b.alb", "-Automation", "/tab", "-script", "s.vbs", "playrnd"}));
  EXPECT_TRUE(info.StartedByAutomation());
  EXPECT_EQ(info.SwitchIndex("tab"), 4);
  EXPECT_EQ(info.SwitchValue("tab"), QString());  // another switch is no value
  EXPECT_EQ(info.SwitchValue("script"), QStringLiteral("s.vbs"));
  EXPECT_TRUE(info.HasSwitch("PLAYRND"));
  // "playrnd" is present but "play" is not: a switch must match as a whole word, not as a prefix.
  EXPECT_FALSE(info.HasSwitch("play"));
  EXPECT_EQ(info.m_extraArguments, QStringList{"b.alb"});

  CommandLineInfo last;
  // A switch at the very end has no argument after it, and asking for its value must give an empty
  // string instead of reading past the list.
  last.Parse(args({"-tab"}));
  EXPECT_EQ(last.SwitchValue("tab"), QString());
}

// The album viewer's switches: "addfolder" and "addfoldernoth" with their folders, no "maxwnd".
TEST(CommandLine, TheViewersOwnSwitches) {
  CommandLineInfo viewer;
  // "-maxwnd" is unknown here and claims nothing, so "Holiday" after it is free to be the file.
  viewer.Parse(args({"-addfolder", "/pictures/2024", "-maxwnd", "Holiday"}), true);
  EXPECT_EQ(viewer.SwitchValue(QStringLiteral("addfolder")), QStringLiteral("/pictures/2024"));
  EXPECT_EQ(viewer.m_strFileName, QStringLiteral("Holiday")) << "the folder is the switch's, not the file to open";
  EXPECT_EQ(viewer.m_unknownSwitches, QStringList({"-maxwnd"}));
  CommandLineInfo noThumbnails;
  noThumbnails.Parse(args({"addfoldernoth", "pictures"}), true);
  EXPECT_EQ(noThumbnails.SwitchValue(QStringLiteral("addfoldernoth")), QStringLiteral("pictures"));
  // The only plain word belongs to the switch, so nothing is left to open and the command stays
  // FileNew.
  EXPECT_EQ(noThumbnails.m_nShellCommand, CommandLineInfo::FileNew);
  // The main program knows neither.
  CommandLineInfo program;
  // An unknown switch takes no value with it, so here the folder name falls through and becomes
  // the file to open.
  program.Parse(args({"-addfolder", "pictures", "/maxwnd"}));
  EXPECT_EQ(program.m_unknownSwitches, QStringList({"-addfolder"}));
  EXPECT_EQ(program.m_strFileName, QStringLiteral("pictures"));
}

}  // namespace
