// The built-in transitions keep their class ids and names (albums store the ids), their program
// ids convert both ways, and parameter texts from albums and scripts are read safely.
#include <gtest/gtest.h>

#include <QtCore/QSet>

#include "slideshow/transitionengine.h"
#include "slideshow/transitiontable.h"

namespace {

// Written out by hand on purpose: changing an id, a name or the order must fail here.
struct Frozen {
  // Braced, upper-case text form. It is compared as a string, so the test pins the exact output of
  // GuidToString as well as the id's value.
  const char *id;
  const char *registryName;
  // Kept apart from registryName because the two differ once a name has several words, as in
  // "WipeFromLeft" and "Wipe from left".
  const char *displayName;
};
// Entries stand in the table's own order: entry i here is compared with entry i of
// BuiltInTransitions(), so swapping two effects there fails even when both are unchanged.
const Frozen kFrozen[] = {
    {"{F20DC0D5-1DB6-47F3-B3A0-BE4517E94E57}", "Fade", "Fade"},
    {"{49AA4CDB-FF90-40C1-9EB3-917369B9BF84}", "WipeFromLeft", "Wipe from left"},
    {"{45FF4491-EDCF-4E14-AF06-27D1D2E902FD}", "WipeFromRight", "Wipe from right"},
    {"{D9147C7F-0C29-472F-8E82-6DD52E8CD0ED}", "WipeFromTop", "Wipe from top"},
    {"{2107491B-133B-4D38-9829-B8BCE3800BCD}", "WipeFromBottom", "Wipe from bottom"},
    {"{55A5AC7E-880C-4913-837F-750B355EA164}", "Slide", "Slide"},
    {"{6A76A7AC-B7B7-42C6-BAD2-145B5CBD4506}", "BarnDoors", "Barn doors"},
    {"{A9DC01CA-92F3-44ED-9D8F-46DCC2A29D9D}", "Iris", "Iris"},
    {"{B9E963DC-DD15-42F2-B56F-D615C6F6CFBC}", "BoxIn", "Box in"},
    {"{27BC817B-A4AB-45CD-9872-E799EF6B0753}", "BoxOut", "Box out"},
    {"{22E165B9-82A6-402D-83A0-752EA81CD51F}", "BlindsHorizontal", "Blinds horizontal"},
    {"{158DDC15-29F6-40C7-BAFF-255E291A3A1F}", "BlindsVertical", "Blinds vertical"},
    {"{C211FB5F-5C08-4CAC-8EE2-D857E9A611DC}", "Checkerboard", "Checkerboard"},
    {"{8F95DB89-77FC-463C-8EE0-951F5CE93326}", "RandomDissolve", "Random dissolve"},
    {"{6D7685D1-58E6-4196-8C8C-6B4457563B5D}", "Pixelate", "Pixelate"},
    {"{34094C82-0A46-4F3B-B4C2-278EE970EF28}", "ClockWipe", "Clock wipe"},
    {"{29F20C5F-E2B8-4FEC-97C1-DB1B874C5605}", "ZoomIn", "Zoom in"},
    {"{38AB189A-AF90-4813-A46B-2AFBBC6EF2B5}", "ZoomOut", "Zoom out"},
};

}  // namespace

TEST(TransitionTable, ClassIdsAndNamesAreFrozen) {
  const auto table = BuiltInTransitions();
  // An assertion, not an expectation, because the loop uses one index for both lists and would
  // read past the end of kFrozen if the table were longer.
  ASSERT_EQ(table.size(), std::size(kFrozen)) << "a transition was added or removed: extend the frozen list";
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(kFrozen[i].registryName);
    EXPECT_EQ(GuidToString(table[i].classId), QLatin1String(kFrozen[i].id));
    EXPECT_STREQ(table[i].registryName, kFrozen[i].registryName);
    EXPECT_STREQ(table[i].displayName, kFrozen[i].displayName);
    // The remaining two checks have no frozen value. They only require that each entry can be run:
    // a positive duration and a render function.
    EXPECT_GT(table[i].defaultDuration, 0.0);
    EXPECT_NE(table[i].render, nullptr);
  }
}

TEST(TransitionTable, IdsAndNamesAreUniqueAndFoundByEitherForm) {
  CTransitionEngine engine;
  QSet<QString> ids, names, displayNames;
  for (const TransitionEffect &effect : BuiltInTransitions()) {
    ids << GuidToString(effect.classId);
    // Lower-cased before the uniqueness check because program ids match without case: "Fade" and
    // "FADE" would count as one name here and could not be told apart in a lookup.
    names << QString::fromLatin1(effect.registryName).toLower();
    displayNames << QString::fromLatin1(effect.displayName).toLower();
    // Compares addresses, not contents: the lookup must return the very entry of the table, so
    // repeated calls of BuiltInTransitions() have to expose the same storage.
    EXPECT_EQ(FindBuiltInTransition(effect.classId), &effect);
    const QString progId = engine.ProgIdFromClassId(effect.classId);
    EXPECT_EQ(progId, QStringLiteral("Quirvel.Transition.") + QLatin1String(effect.registryName));
    GUID back;
    // The upper-cased id proves the match ignores case. The assertion ends the test on failure,
    // before back, which has no initial value, would be read.
    ASSERT_TRUE(engine.ClassIdFromProgId(progId.toUpper(), &back)) << "program ids match without case";
    EXPECT_EQ(back, effect.classId);
  }
  // A set drops repeated values, so its size equals the table's only if no two entries share an
  // id. The next two checks work the same way for the names.
  EXPECT_EQ(ids.size(), qsizetype(BuiltInTransitions().size()));
  EXPECT_EQ(names.size(), qsizetype(BuiltInTransitions().size()));
  EXPECT_EQ(displayNames.size(), qsizetype(BuiltInTransitions().size())) << "display names key the profile flags";

  // A recognisable value that no lookup below should produce. The three failing calls share id,
  // and the comparison at the end shows that none of them wrote to it.
  GUID untouched{1, 2, 3, {4}};
  GUID id = untouched;
  EXPECT_TRUE(engine.ProgIdFromClassId(GUID{0xDEADBEEF, 1, 2, {3}}).isEmpty());
  EXPECT_FALSE(engine.ClassIdFromProgId(QStringLiteral("Fade"), &id)) << "the bare registry name is no program id";
  // The match covers the whole text: a valid program id followed by a version suffix is refused,
  // not cut down to the part that is known.
  EXPECT_FALSE(engine.ClassIdFromProgId(QStringLiteral("Quirvel.Transition.Fade.1"), &id));
  EXPECT_FALSE(engine.ClassIdFromProgId(QString(), &id));
  EXPECT_EQ(id, untouched);
}

TEST(TransitionParams, TextsAreReadWithinTheirLimits) {
  using K = TransitionParams;
  // Every parameter flag this test uses, so that in most cases a value is dropped because of its
  // text and not because the effect does not take it.
  const unsigned all = K::kFrom | K::kBands | K::kSquares | K::kMaxSquare | K::kSeed | K::kOrientation;
  // Serves both as the fallback handed to the parser and as the expected value of each field a
  // case leaves alone, so the table need not repeat the default numbers.
  const TransitionParams d;
  struct Case {
    const char *text;
    // The flags handed to the parser; a key whose flag is missing is ignored even when its value
    // is good. With only kBands, "from=top;bands=4" changes bands to 4 and leaves from as it was.
    unsigned accepted;
    TransitionSide from;
    int bands, squares, maxSquare;
    std::uint32_t seed;
    bool vertical;
  };
  // Numbers outside a range are clamped: bands=1 becomes kMinBands and squares=100000 becomes
  // kMaxSquares. Text that is not wholly a number, such as "12px", keeps the default. The seed is
  // not clamped: 4294967295 is the largest 32-bit value and is taken, while 4294967296 and -1 keep
  // the default instead of wrapping round.
  const Case cases[] = {
      {"", all, d.from, d.bands, d.squares, d.maxSquare, d.seed, d.vertical},
      {"bands=8", all, d.from, 8, d.squares, d.maxSquare, d.seed, d.vertical},
      {" BANDS = 8 ; From=Left ", all, TransitionSide::Left, 8, d.squares, d.maxSquare, d.seed, d.vertical},
      {"squares=7,bands=3;orientation=horizontal", all, d.from, 3, 7, d.maxSquare, d.seed, false},
      {"bands=1;squares=100000;maxsquare=-5", all, d.from, K::kMinBands, K::kMaxSquares, K::kMinSquareSize, d.seed,
       d.vertical},
      {"bands=abc;squares=;maxsquare=12px", all, d.from, d.bands, d.squares, d.maxSquare, d.seed, d.vertical},
      {"seed=4294967295", all, d.from, d.bands, d.squares, d.maxSquare, 4294967295u, d.vertical},
      {"seed=4294967296;from=diagonal;orientation=sideways", all, d.from, d.bands, d.squares, d.maxSquare, d.seed,
       d.vertical},
      {"seed=-1", all, d.from, d.bands, d.squares, d.maxSquare, d.seed, d.vertical},
      {"from=top;bands=4", K::kBands, d.from, 4, d.squares, d.maxSquare, d.seed, d.vertical},
      {"==;;=,=;bands;=8;unknown=3", all, d.from, d.bands, d.squares, d.maxSquare, d.seed, d.vertical},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const TransitionParams p = ParseTransitionParameters(QString::fromLatin1(c.text), c.accepted, d);
    EXPECT_EQ(p.from, c.from);
    EXPECT_EQ(p.bands, c.bands);
    EXPECT_EQ(p.squares, c.squares);
    EXPECT_EQ(p.maxSquare, c.maxSquare);
    EXPECT_EQ(p.seed, c.seed);
    EXPECT_EQ(p.vertical, c.vertical);
  }
  // Only the start of a long text is read.
  const QString longText = QStringLiteral("bands=3;") + QString(5000, QLatin1Char('x')) + QStringLiteral(";squares=9");
  // The squares setting begins after 8 + 5000 + 1 characters. Bands must still be read from the
  // front, while squares keeps its default because the parser stops before reaching it.
  const TransitionParams p = ParseTransitionParameters(longText, all, d);
  EXPECT_EQ(p.bands, 3);
  EXPECT_EQ(p.squares, d.squares);
}
