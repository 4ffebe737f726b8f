// The screen saver's command line: the first argument picks the mode whatever its case and with or
// without "-" or "/"; the settings dialog takes its owner from "c:<window>", the preview its window
// from the second argument; the password switch of an older desktop opens the settings here; this
// system's own switches start the watch and the installation.
#include <gtest/gtest.h>

#include "screensaver/savercommand.h"
#include "tests/support/testsupport.h"

namespace {

using Kind = SaverCommand::Kind;

// Feeds command lines to ParseSaverCommand and compares the mode and the window it returns with
// what each row of a table expects. A row holds a description, the arguments and the expected
// result; the fixture carries no state, so rows are independent of each other and their order does
// not matter. A separate test calls IsSaverSwitch directly, to pin down how a single argument is
// matched against a letter.
struct CommandCase {
  const char *what;
  QStringList arguments;
  Kind kind;
  std::optional<quint64> window;
};

class SaverCommandLine : public testing::TestWithParam<CommandCase> {};

TEST_P(SaverCommandLine, PicksTheMode) {
  const CommandCase &c = GetParam();
  const SaverCommand command = ParseSaverCommand(c.arguments);
  // Compared as int so that a failure prints the two numbers; GoogleTest has no readable form for
  // a scoped enum of its own.
  EXPECT_EQ(int(command.kind), int(c.kind));
  EXPECT_EQ(command.window, c.window);
}

// Keeps an empty word as an argument: Args({""}) is a list of one empty string, which is a
// different input from the {} of the row without arguments.
QStringList Args(std::initializer_list<const char *> words) {
  QStringList list;
  for (const char *w : words) list << QString::fromLatin1(w);
  return list;
}

// GoogleTest wants a distinct name for each instance, so give a new row a description no other row
// has.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaverCommandLine,
    testing::Values(
        CommandCase{"no argument opens the settings", {}, Kind::Configure, std::nullopt},
        CommandCase{"slash s shows", Args({"/s"}), Kind::Show, std::nullopt},
        CommandCase{"dash capital S shows", Args({"-S"}), Kind::Show, std::nullopt},
        CommandCase{"bare s shows", Args({"s"}), Kind::Show, std::nullopt},
        CommandCase{"a word beginning with s shows", Args({"/Show"}), Kind::Show, std::nullopt},
        CommandCase{"c alone opens the settings without owner", Args({"/c"}), Kind::Configure, std::nullopt},
        CommandCase{"c with a colon names the owner", Args({"/c:4660"}), Kind::Configure, 4660},
        CommandCase{"a whole word beginning with c counts as c", Args({"configure"}), Kind::Configure, std::nullopt},
        CommandCase{"c with a colon and no number has no owner", Args({"-C:"}), Kind::Configure, std::nullopt},
        CommandCase{"p takes the window of the second argument", Args({"/p", "81920"}), Kind::Preview, 81920},
        CommandCase{"p without a window has none", Args({"/p"}), Kind::Preview, std::nullopt},
        CommandCase{"p with a word has no window", Args({"/p", "window"}), Kind::Preview, std::nullopt},
        CommandCase{"the password switch opens the settings", Args({"/a", "1234"}), Kind::Configure, std::nullopt},
        CommandCase{"an unknown switch opens the settings", Args({"/x"}), Kind::Configure, std::nullopt},
        CommandCase{"an empty argument opens the settings", Args({""}), Kind::Configure, std::nullopt},
        CommandCase{"watch follows the desktop", Args({"--watch"}), Kind::Watch, std::nullopt},
        CommandCase{"install makes it the screen saver", Args({"--install"}), Kind::Install, std::nullopt}),
    testing_support::NameFromWhat());

TEST(SaverSwitch, TakesOneLeadingMarkAndTheFirstLetter) {
  EXPECT_TRUE(IsSaverSwitch(QStringLiteral("/s"), u's'));
  EXPECT_TRUE(IsSaverSwitch(QStringLiteral("-S"), u's'));
  EXPECT_TRUE(IsSaverSwitch(QStringLiteral("s"), u'S'));
  // One mark at most is dropped: "//s" leaves "/s", whose first character is still a slash. A mark
  // alone and a null string leave no letter to compare, so both must give false.
  EXPECT_FALSE(IsSaverSwitch(QStringLiteral("//s"), u's'));
  EXPECT_FALSE(IsSaverSwitch(QStringLiteral("/"), u's'));
  EXPECT_FALSE(IsSaverSwitch(QString(), u's'));
}

}  // namespace
