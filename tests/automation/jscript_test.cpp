// The JScript engine: the program's objects through their wrappers (names in any case, the
// default member, read-only members, enumeration, values both ways), errors with their numbers
// and lines, routines called by name, the host's turns in loops and functions (text run through
// eval and Function too, which give what the engine gave without the turns), and a script stopped
// from another thread.
#include <gtest/gtest.h>

#include <QtCore/QDate>
#include <QtCore/QElapsedTimer>
#include <QtQml/QJSEngine>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "tests/automation/dialectcases.h"
#include "tests/automation/scripttesthelpers.h"
#include "tests/support/testsupport.h"

namespace {

using fakeauto::FakeCollection;
using fakeauto::FakeItem;

// An object with a member that refuses writes, and members that give back what they are given.
const AutoMemberTable &probeTable() {
  // Ids follow the order of the rows from 1, and Probe::call switches on them; Grid, the fifth, is
  // its default case.
  static const AutoMemberTable table({
      {QStringLiteral("Locked"), AutoMemberKind::ReadOnlyRefusing, AutoType::String, {}},
      {QStringLiteral("Echo"), AutoMemberKind::Method, AutoType::Variant, {AutoType::Variant}},
      {QStringLiteral("TypeOf"), AutoMemberKind::Method, AutoType::String, {AutoType::Variant}},
      {QStringLiteral("Fail"), AutoMemberKind::Method, AutoType::Void, {AutoType::Long}},
      {QStringLiteral("Grid"), AutoMemberKind::Method, AutoType::Variant, {}},
  });
  return table;
}

class Probe : public TableDispatch {
 public:
  Probe() : TableDispatch(probeTable()) {}
  QString typeName() const override { return QStringLiteral("Probe"); }

 protected:
  // The kind of access is ignored here, so the 383 that a script gets for writing Locked comes
  // from the table's ReadOnlyRefusing and not from this method.
  AutoVariant call(int id, unsigned, std::span<AutoVariant> args) override {
    switch (id) {
      case 1: return AutoVariant(QStringLiteral("fixed"));
      case 2: return args[0];
      // Missing is asked for first because it tells an argument left out from an undefined one:
      // TypeOf() gives Missing, TypeOf(undefined) gives Empty.
      case 3: return AutoVariant(args[0].isMissing() ? QStringLiteral("Missing") : args[0].typeName());
      // The script chooses the number and must get it back unchanged: 0x80040123 | 0 is a negative
      // 32-bit number, which the case prints as -7ffbfedd.
      case 4: throw AutoError(args[0].longValue(), QStringLiteral("Raised by the object"), QStringLiteral("Probe"));
      default: {
        // Two rows from 1, three columns from 0: the value of (r, c) is r * 10 + c.
        AutoArray *grid = AutoArray::create({{1, 2}, {0, 3}});
        // A pair given to create is lower bound and count, not lower and upper bound, so {1, 2}
        // covers rows 1 and 2 and {0, 3} covers columns 0 to 2.
        for (int r = 1; r <= 2; ++r)
          for (int c = 0; c < 3; ++c) *grid->at(std::vector<int>{r, c}) = AutoVariant::fromLong(r * 10 + c);
        return AutoVariant::fromArray(grid);
      }
    }
  }
};

// One engine with its site and objects, built anew for a test or a table row, so that names,
// changed properties and recorded errors do not carry over. main turns success and failure alike
// into one text to compare.
struct JsRun {
  std::unique_ptr<ScriptEngine> engine = createJScriptEngine();
  fakeauto::RecordingSite site;
  // Kept as a member as well as named in the engine, so that a test can pass it as an argument or
  // set its onStarted.
  AutoObject item{new FakeItem(QStringLiteral("Picture 1"), QStringLiteral("/photos/one.jpg"), 640, 7)};
  // The scripts below rely on these four names. Pictures has four items and an enumerator of its
  // own; Listed has three items and none, which forces a walk through Count and Item.
  JsRun() {
    engine->setSite(&site);
    engine->addNamedItem(QStringLiteral("Item"), item, ScriptEngine::kItemVisible);
    engine->addNamedItem(QStringLiteral("Probe"), AutoObject(new Probe), ScriptEngine::kItemVisible);
    engine->addNamedItem(QStringLiteral("Pictures"), AutoObject(new FakeCollection(4, true)), ScriptEngine::kItemVisible);
    engine->addNamedItem(QStringLiteral("Listed"), AutoObject(new FakeCollection(3, false)), ScriptEngine::kItemVisible);
  }
  // Adds the script, runs its top-level code, then calls Main. The order matters: variables set
  // outside functions get their values in run, and Main can be called by name once the code is in.
  // A step that fails ends the chain and gives the error text.
  QString main(const QString &script) {
    if (!engine->addCode(script, 1) || !engine->run()) return failure();
    AutoVariant r;
    if (!engine->callRoutine(QStringLiteral("Main"), {}, &r)) return failure();
    return scripttest::show(r);
  }
  QString failure() const {
    const ScriptError &e = engine->lastError();
    return QStringLiteral("error %1 line %2: %3").arg(e.number).arg(e.line).arg(e.description);
  }
};

// Differs from dialect::Case in that a row gives just the inside of Main, and the test puts the
// function around it.
struct Case {
  const char *what;
  const char *body;  // the body of Main
  const char *expected;
};

class JScriptCases : public testing::TestWithParam<Case> {};

TEST_P(JScriptCases, GivesTheValueTheObjectsDefine) {
  // A new run per row, because one row renames Item and others expect it to be Picture 1.
  JsRun run;
  const Case &c = GetParam();
  EXPECT_EQ(run.main(QStringLiteral("function Main() {\n") + QString::fromUtf8(c.body) + QStringLiteral("\n}")),
            QString::fromUtf8(c.expected))
      << c.what;
}

// The sums tell which items a walk met: num over Pictures is 1 + 2 + 3 + 4 = 10 and nWidth is 10 +
// 20 + 30 + 40 = 100. The whole number 3 reaches an object as Long; 3e12 is past 32 bits and -0
// would lose its sign as an integer, so both go as Double. Rows about an error catch it inside
// Main and return its number or text, since an uncaught one would stop Main and give the form with
// a line instead.
const Case kCases[] = {
    {"members in any case", "return Item.sName + '|' + Item.SNAME + '|' + Item.sfilename;",
     "String:Picture 1|Picture 1|/photos/one.jpg"},
    {"methods in any case, optional argument left out", "return Item.Describe('a') + '|' + Item.DESCRIBE('b', 5);",
     "String:a Picture 1|b Picture 1 5"},
    {"the default member is the object's value", "return 'is ' + Item + ' / ' + String(Item);",
     "String:is Picture 1 / Picture 1"},
    {"no default member: the type's name", "return String(Probe);", "String:[object Probe]"},
    {"a write through a member in other case", "Item.NWIDTH = 42; return Item.nWidth;", "Long:42"},
    {"a write converts to the member's type", "Item.nWidth = '17'; return Item.nWidth + 1;", "Long:18"},
    {"a read-only member ignores writes", "Item.num = 99; return Item.num;", "Long:7"},
    {"a refusing member raises 383", "try { Probe.Locked = 'x'; } catch (e) { return (e.number & 0xFFFF) + ':' + e.description; }",
     "String:383:Unable to write read-only property."},
    {"an unknown member raises 438", "try { return Item.nothing; } catch (e) { return (e.number & 0xFFFF) + ''; }",
     "String:438"},
    {"writing an unknown member raises 438", "try { Item.nothing = 1; } catch (e) { return (e.number & 0xFFFF) + ''; }",
     "String:438"},
    {"wrong argument count raises 450", "try { Item.Describe(); } catch (e) { return (e.number & 0xFFFF) + ''; }",
     "String:450"},
    {"too many arguments raise 450",
     "var r = []; for (var f of [function () { Probe.Echo(1, 2); }, function () { Item.Describe('a', 1, 2); },"
     " function () { Item.Started(1); }]) { try { f(); r.push('no'); } catch (e) { r.push(e.number & 0xFFFF); } } return r.join(',');",
     "String:450,450,450"},
    {"more arguments than fit on the stack reach the object",
     "try { Item.Describe('a', 1, 2, 3, 4, 5); } catch (e) { return (e.number & 0xFFFF) + ''; }", "String:450"},
    {"a member taken off its object needs a wrapper as this",
     "var r = []; var get = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Item), 'sName').get;"
     " for (var f of [function () { return Item.Describe.call({}, 'a'); }, function () { return get.call(5); },"
     " function () { return Item.Describe.call(Pictures.Item(2), 'a'); }]) { try { r.push(f()); } catch (e) { r.push(e.number & 0xFFFF); } }"
     " return r.join(',');",
     "String:424,424,a Picture 2"},
    {"two arguments, the first given as undefined", "return Item.Describe(undefined, 5) + '|' + Item.describe('x', undefined);",
     "String: Picture 1 5|x Picture 1 "},
    {"two wrappers of one object are equal, of two objects not",
     "return [Probe.Echo(Item) == Item, Probe.Echo(Item) === Item, Pictures.Item(1) == Pictures.Item(1)].join(',');",
     "String:true,true,false"},
    {"an object's own error keeps its number and source",
     "try { Probe.Fail(0x80040123 | 0); } catch (e) { return e.number.toString(16) + ' ' + e.description + ' ' + e.source; }",
     "String:-7ffbfedd Raised by the object Probe"},
    {"Enumerator over a collection's own enumerator",
     "var s = 0; for (var e = new Enumerator(Pictures); !e.atEnd(); e.moveNext()) s += e.item().num; return s;", "Long:10"},
    {"Enumerator over Count and Item",
     "var s = ''; for (var e = new Enumerator(Listed); !e.atEnd(); e.moveNext()) s += e.item(); return s;",
     "String:Picture 1Picture 2Picture 3"},
    {"Enumerator starts again with moveFirst",
     "var e = new Enumerator(Listed); e.moveNext(); e.moveNext(); e.moveFirst(); return e.item().num;", "Long:1"},
    {"Enumerator past the end gives undefined", "var e = new Enumerator([]); return typeof e.item() + e.atEnd();",
     "String:undefinedtrue"},
    {"for...of walks a collection", "var s = 0; for (var p of Pictures) s += p.nWidth; return s;", "Long:100"},
    {"an object that is no collection raises 451",
     "try { new Enumerator(Item); } catch (e) { return (e.number & 0xFFFF) + ''; }", "String:451"},
    {"values to the objects: numbers, text, truth, null, missing",
     "return [Probe.TypeOf(3), Probe.TypeOf(2.5), Probe.TypeOf(-0), Probe.TypeOf(3e12), Probe.TypeOf('x'), Probe.TypeOf(true),"
     " Probe.TypeOf(null), Probe.TypeOf(undefined), Probe.TypeOf()].join(',');",
     "String:Long,Double,Double,Double,String,Boolean,Null,Empty,Missing"},
    {"dates, arrays and objects to the objects",
     "return [Probe.TypeOf(new Date(2024, 0, 31)), Probe.TypeOf([1, 'a']), Probe.TypeOf(Item)].join(',');",
     "String:Date,Variant(),FakeItem"},
    {"values back from the objects",
     "var d = Probe.Echo(new Date(2024, 0, 31, 13, 5, 6)); var a = Probe.Echo([1, 'a', null]);"
     " return [d.getFullYear(), d.getMonth(), d.getDate(), d.getHours(), d.getSeconds(), a.length, a[1], a[2], typeof Probe.Echo(undefined)].join(',');",
     "String:2024,0,31,13,6,3,a,,undefined"},
    {"an object comes back as the same object", "var p = Probe.Echo(Item); p.sName = 'renamed'; return Item.sName;",
     "String:renamed"},
    {"a script's own object is no value of the objects",
     "try { Probe.Echo({}); } catch (e) { return (e.number & 0xFFFF) + ''; }", "String:13"},
    {"ActiveXObject makes the program's own objects", "return new ActiveXObject('Quirvel.Item').sName;", "String:made"},
    {"ActiveXObject refuses other names",
     "try { new ActiveXObject('Shell.Application'); } catch (e) { return (e.number & 0xFFFF) + ''; }", "String:429"},
    {"results to the host", "return new Date(2024, 1, 29, 12, 0, 0);", "Date:2/29/2024 12:00:00 PM"},
    {"a whole number result is a Long", "return 6 * 7;", "Long:42"},
    {"a property of its own or another prototype is read as the wrapper now holds it",
     "var before = Probe.Locked; Object.setPrototypeOf(Probe, {Locked: 'other'}); var after = Probe.Locked;\n"
     "Object.defineProperty(Probe, 'Locked', {value: 'own'}); return [before, after, Probe.Locked].join('|');",
     "String:fixed|other|own"},
    {"a read through an object made from a wrapper reaches the accessor with that object",
     "try { return Object.create(Probe).Locked; } catch (e) { return 'error ' + (e.number & 0xFFFF); }", "String:error 424"},
    {"a function keeps its own text beside the turns on its line",
     "var s = ''; for (var k in {a: 1}) s = String(function (x) { while (x) x--; return x; }); return s;",
     "String:function (x) { while (x) x--; return x; }"},
    {"a function's directive stays one",
     "'use strict';\ntry { undeclaredName = 1; return 'sloppy'; } catch (e) {\n"
     "  return 'strict ' + (function () {\n'use strict'\nreturn this === undefined; })(); }",
     "String:strict true"},
    {"a string that starts an expression is no directive", "'abc'.length; undeclaredName = 1; return 'sloppy';", "String:sloppy"},
};

// The tests take their names from the what texts, so two rows should not share one: googletest
// wants the names within a suite to differ.
INSTANTIATE_TEST_SUITE_P(Table, JScriptCases, testing::ValuesIn(kCases), testing_support::NameFromWhat());

class JScriptDialect : public testing::TestWithParam<dialect::Case> {};

TEST_P(JScriptDialect, RunsAsJScriptDoes) {
  JsRun run;
  const dialect::Case &c = GetParam();
  // These scripts bring their own Main, so nothing is wrapped around them and the expected line
  // numbers are those of the literal.
  EXPECT_EQ(run.main(QString::fromUtf8(c.script)), QString::fromUtf8(c.expected)) << c.what;
}

// No name generator is given here, so googletest numbers the rows and the what text appears with a
// failure.
INSTANTIATE_TEST_SUITE_P(Table, JScriptDialect, testing::ValuesIn(dialect::kJScript));

// Grid has 21 at (2, 1) and 12 at (1, 2). toArray runs through the first index fastest, hence
// 10-20-11-21-12-22. The two 9s at the end come from row 0, below the lower bound of 1, and from
// one index given for two dimensions.
TEST(JScriptObjects, VBArrayKeepsTheBoundsOfAnObjectsArray) {
  JsRun run;
  EXPECT_EQ(run.main(QStringLiteral(R"(function Main() {
  var a = new VBArray(Probe.Grid());
  var r = [a.dimensions(), a.lbound(1), a.ubound(1), a.lbound(2), a.ubound(2), a.getItem(2, 1), a.getItem(1, 2), a.toArray().join("-")];
  try { a.getItem(0, 0); } catch (e) { r.push(e.number & 0xFFFF); }
  try { a.getItem(1); } catch (e) { r.push(e.number & 0xFFFF); }
  return r.join(",");
})")),
            QStringLiteral("String:2,1,2,0,2,21,12,10-20-11-21-12-22,9,9"));
}

// Items that count how many of them are alive.
class CountedItem : public FakeItem {
 public:
  explicit CountedItem(int i) : FakeItem(QStringLiteral("Picture %1").arg(i), QStringLiteral("/photos/%1.jpg").arg(i), i, i) { ++live; }
  ~CountedItem() override { --live; }
  // Shared by the whole class, so it counts items whichever collection made them. The test's last
  // check relies on a start from 0.
  static inline int live = 0;
};

// Makes an item for whatever index it is given, without a range check, and keeps none, so an item
// lives as long as someone else holds it.
class CountedCollection : public TableDispatch {
 public:
  explicit CountedCollection(int count) : TableDispatch(fakeauto::collectionTable()), m_count(count) {}
  QString typeName() const override { return QStringLiteral("CountedCollection"); }

 protected:
  AutoVariant call(int id, unsigned, std::span<AutoVariant> args) override {
    if (id == 1) return AutoVariant::fromLong(m_count);
    return AutoVariant(AutoObject(new CountedItem(args[0].longValue())));
  }

 private:
  int m_count;
};

// Walks through many short-lived objects and checks the number alive at two moments: while the
// engine still exists, and after it is gone. The first shows that memory is reclaimed during a
// script, the second that the engine's end releases the rest.
TEST(JScriptObjects, ObjectsTheScriptDropsAreLetGoWhileItRuns) {
  // Has to be large enough for the collector to start by itself during one walk, as the test does
  // not ask for a collection.
  constexpr int kCount = 60000;
  {
    // The inner block destroys the engine and r before the last check, which would otherwise count
    // objects that they still hold.
    auto engine = createJScriptEngine();
    engine->addNamedItem(QStringLiteral("Album"), AutoObject(new CountedCollection(kCount)), ScriptEngine::kItemVisible);
    // kept holds item 7 in a global variable for the whole test, so there is one wrapper that the
    // collector must leave alone among the thousands that Walk drops.
    ASSERT_TRUE(engine->addCode(QStringLiteral(
        "var kept = Album.Item(7);\n"
        "function Walk() { var t = 0; for (var i = 1; i <= Album.Count; i++) t += Album.Item(i).sFileName.length; return t; }\n"
        "function Kept() { return kept.sName; }"), 1) && engine->run());
    AutoVariant r;
    ASSERT_TRUE(engine->callRoutine(QStringLiteral("Walk"), {}, &r)) << qPrintable(engine->lastError().description);
    // Guards the next check: a walk over nothing would leave few live items too.
    EXPECT_GT(r.toLong(), 0);
    // The collector ran during the walk and freed most of the wrappers with their objects.
    EXPECT_LT(CountedItem::live, kCount / 2);
    // The object behind kept must still answer after the walk; a wrapper whose object had been
    // freed with the others would show here.
    ASSERT_TRUE(engine->callRoutine(QStringLiteral("Kept"), {}, &r));
    EXPECT_EQ(r.toString(), QStringLiteral("Picture 7"));
  }
  // The kept item counts too, so 0 means that no reference outlived the engine.
  EXPECT_EQ(CountedItem::live, 0);
}

TEST(JScriptErrors, NumbersAndLinesOfUncaughtErrors) {
  struct ErrorCase {
    const char *script;
    int number;
    int line;
    // True for an error found while the code is read, before any of it runs.
    bool compile;
  } cases[] = {
      {"function Main() {\n  var a = 1;\n  return Item.nothing;\n}", 438, 3, false},
      {"function Main() {\n  var a = ;\n}", 1002, 2, true},
      {"function Main() {\n\n  return undefinedName + 1;\n}", 5009, 3, false},
      {"function Main() {\n  throw 'plain';\n}", 5022, 2, false},
      {"function Main() {\n  helper();\n}\nfunction helper() {\n  Probe.Locked = 1;\n}", 383, 5, false},
  };
  for (const ErrorCase &c : cases) {
    JsRun run;
    // The returned text is dropped because the test looks at the error's fields, and two of them,
    // compile and sourceLine, are not in that text.
    run.main(QString::fromUtf8(c.script));
    const ScriptError &e = run.engine->lastError();
    EXPECT_EQ(e.number, c.number) << c.script;
    EXPECT_EQ(e.line, c.line) << c.script;
    EXPECT_EQ(e.compile, c.compile) << c.script;
    // One failure must be reported once, also when it passes through two functions. It is an
    // ASSERT because errors[0] below needs an element.
    ASSERT_EQ(run.site.errors.size(), 1u) << c.script;
    EXPECT_EQ(run.site.errors[0].line, c.line);
    // The source line is asked for where the error has a line to quote.
    if (c.line > 0) {
      EXPECT_FALSE(e.sourceLine.isEmpty()) << c.script;
    }
  }
}

TEST(JScriptErrors, ASyntaxErrorAddsNothing) {
  JsRun run;
  EXPECT_FALSE(run.engine->addCode(QStringLiteral("var x = 1;\nfunction Main() { return x; }\nx = = 2;"), 1));
  EXPECT_EQ(run.engine->lastError().line, 3);
  // Succeeds because the refused text left nothing behind that could fail.
  EXPECT_TRUE(run.engine->run());
  EXPECT_FALSE(run.engine->hasRoutine(QStringLiteral("Main")));
}

TEST(JScriptRoutines, CalledByNameInAnyCaseWithArguments) {
  JsRun run;
  ASSERT_TRUE(run.engine->addCode(QStringLiteral("var calls = 0;\nfunction CheckDynKW(alb, pic, n) { calls++; return alb.sName + ':' + (pic === null) + ':' + n; }"), 1));
  ASSERT_TRUE(run.engine->run());
  EXPECT_TRUE(run.engine->hasRoutine(QStringLiteral("checkdynkw")));
  // calls is a global variable and not a function, so it does not count as a routine.
  EXPECT_FALSE(run.engine->hasRoutine(QStringLiteral("calls")));
  // The empty AutoObject must arrive as null, which pic === null checks; the result shows it as
  // the middle part, true.
  const AutoVariant args[] = {AutoVariant(run.item), AutoVariant(AutoObject()), AutoVariant::fromLong(5)};
  AutoVariant r;
  ASSERT_TRUE(run.engine->callRoutine(QStringLiteral("CheckDynKW"), args, &r));
  EXPECT_EQ(r.toString(), QStringLiteral("Picture 1:true:5"));
  // An unknown name makes the call return false, so a caller can tell it from a routine that gives
  // no value.
  EXPECT_FALSE(run.engine->callRoutine(QStringLiteral("Missing"), {}, &r));
}

// With kItemGlobalMembers an item's members can be used without its name. The assignment to sName
// then reaches the item and makes no new variable, which host.sname proves; Describe('x') puts the
// changed name after its argument, giving x changed.
TEST(JScriptNamedItems, GlobalMembersAndTakenNames) {
  auto engine = createJScriptEngine();
  fakeauto::RecordingSite site;
  engine->setSite(&site);
  AutoObject item(new FakeItem(QStringLiteral("Global"), QString(), 1, 2));
  ASSERT_TRUE(engine->addNamedItem(QStringLiteral("host"), item, ScriptEngine::kItemVisible | ScriptEngine::kItemGlobalMembers));
  // Names of items compare without regard to case, so HOST is already taken.
  EXPECT_FALSE(engine->addNamedItem(QStringLiteral("HOST"), item, ScriptEngine::kItemVisible));
  ASSERT_TRUE(engine->addCode(QStringLiteral("function Main() { sName = 'changed'; return Describe('x') + '|' + host.sname; }"), 1));
  ASSERT_TRUE(engine->run());
  AutoVariant r;
  ASSERT_TRUE(engine->callRoutine(QStringLiteral("Main"), {}, &r));
  EXPECT_EQ(r.toString(), QStringLiteral("x changed|changed"));
}

// A second thread asks for turns while Main runs, and the site answers its first turn by
// interrupting the engine. The rows cover loops of different forms, functions and methods, and
// text given to eval or to function constructors. The recursions count as endless because f(80)
// calls itself twice per level, on the order of 2 to the 80th calls, while the depth stays near
// 80, so the stack does not end them first.
TEST(JScriptTurns, EveryLoopAndEveryFunctionGiveTheHostItsTurn) {
  // Scripts that never end: the host asks for a turn every millisecond once they run, and stops
  // the script at the first one it gets.
  const struct {
    const char *what;
    const char *script;
  } cases[] = {
      {"a while loop without braces in a function the engine compiled after its first calls",
       "function Step(n) { while (n >= 0) n = n + 1; return n; }\n"
       "function Main() { for (var i = 0; i < 50; ++i) Step(-1); return Step(0); }"},
      {"a for loop without a condition", "function Main() { var n = 0; for (;;) n++; }"},
      {"a for loop with a condition, braces and a continue",
       "function Main() { for (var n = 0; n >= 0; n++) { if (n % 2) continue; } }"},
      {"a do loop", "function Main() { var n = 0;\ndo n++; while (n > 0) }"},
      {"a for-of loop without braces over a list that grows", "function Main() { var a = [1]; for (var x of a) a.push(x); }"},
      {"a recursion without a loop", "function F(n) { return n <= 0 ? 0 : F(n - 1) + F(n - 1); }\nfunction Main() { return F(80); }"},
      {"an arrow function's recursion", "function Main() { const f = (n) => { return n <= 0 ? 0 : f(n - 1) + f(n - 1); }; return f(80); }"},
      {"a recursion of arrow functions whose body is an expression",
       "function Main() { const f = n => n <= 0 ? 0 : f(n - 1) + f(n - 1); return f(80); }"},
      {"a method's recursion",
       "class A extends (Object) { f(n) { return n <= 0 ? 0 : this.f(n - 1) + this.f(n - 1); } }\n"
       "function Main() { return new A().f(80); }"},
      {"a loop run through eval", "function Main() { var n = 0; eval('while (true) n++;'); }"},
      {"a loop in an eval inside an eval", "function Main() { eval(\"eval('for (;;) {}')\"); }"},
      {"eval called by another way than its name",
       "function Main() { var e = eval; (0, eval)('var x = 1'); e.call(null, 'do {} while (1)'); }"},
      {"a loop in a function made by new Function", "function Main() { new Function('a', 'while (a) {}')(1); }"},
      {"a recursion of a function made by Function", "var F = Function('n', 'return n <= 0 ? 0 : F(n - 1) + F(n - 1)');\n"
       "function Main() { return F(80); }"},
      {"Function reached as a function's constructor", "function Main() { (function () {}).constructor('for (;;);')(); }"},
      {"Function reached through its prototype", "function Main() { Function.prototype.constructor('for (var k in [1]) k--; while (1);')(); }"},
      {"a loop hidden in Function's parameters", "function Main() { Function('a = (function () { for (;;) {} })()', '')(); }"},
      {"the generator function constructor",
       "function Main() { var G = Object.getPrototypeOf(function* () {}).constructor; G('while (1) yield 1; ')().next(); "
       "G('for (;;) {}')().next(); }"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    struct StoppingSite : fakeauto::RecordingSite {
      // Filled in further down, as the site is made before the engine.
      ScriptEngine *engine = nullptr;
      int turns = 0;
      void yield() override {
        ++turns;
        // Stops the script from inside the turn, so a second turn would mean that the script went
        // on.
        engine->interrupt();
      }
    } site;
    // Declared after site, so it is destroyed first and does not outlive the site it was given.
    std::unique_ptr<ScriptEngine> engine = createJScriptEngine();
    site.engine = engine.get();
    engine->setSite(&site);
    // The ASSERTs stand before the thread is started: a return from the test with the thread still
    // joinable would end the whole program.
    ASSERT_TRUE(engine->addCode(QString::fromUtf8(c.script), 1)) << engine->lastError().description.toStdString();
    ASSERT_TRUE(engine->run());
    // Written by this thread and read by the host thread, hence atomic.
    std::atomic<bool> done{false};
    QElapsedTimer timer;
    timer.start();
    // Captures the locals by reference, which holds because the join below comes before they go
    // out of scope.
    std::thread host([&] {
      // Not before the script is well into its loop: the turn at Main's start must not serve.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // Keeps asking until Main has returned, so that the result does not hang on one request
      // landing at the right moment.
      while (!done) {
        engine->requestYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A script that gives no turn is stopped all the same, and the case fails.
        if (timer.elapsed() > 5000) engine->interrupt();
      }
    });
    AutoVariant r;
    // An EXPECT and not an ASSERT, so that a failure still reaches the join below.
    EXPECT_FALSE(engine->callRoutine(QStringLiteral("Main"), {}, &r));
    done = true;
    host.join();
    // 0 means that the script was stopped by the five-second limit without having given a turn;
    // more than 1 means that it ran on after the interrupt.
    EXPECT_EQ(site.turns, 1);
    // Tells a stopped script from one that failed by itself, for example by running out of stack.
    EXPECT_TRUE(engine->lastError().interrupted) << engine->lastError().description.toStdString();
  }
}

// Both ways in are tried, the host's addCode and the script's own eval and Function. The refusal
// must look like a syntax error to either: number 1002 for the host, a SyntaxError that can be
// caught for the script.
TEST(JScriptTurns, TextTheReaderCannotFollowIsRefusedInsteadOfRunWithoutTurns) {
  // The engine reads both, but the reader gives up: blocks nested deeper than it follows, and a
  // regular expression right after an if's condition, which it reads as a division. The loops are
  // in functions never called, so that a text let through fails the case instead of running on.
  const QString texts[] = {
      QStringLiteral("function f() { ") + QString(1000, u'{') + QStringLiteral("while (true) {}") + QString(1000, u'}') +
          QStringLiteral(" }"),
      QStringLiteral("function f() { if (true) /'/.test(''); while (true) {} }"),
  };
  for (const QString &text : texts) {
    // The first text is over 2000 characters long, so the trace shows just its start.
    SCOPED_TRACE(text.left(40).toStdString());
    JsRun run;
    EXPECT_FALSE(run.engine->addCode(text, 1));
    EXPECT_EQ(run.engine->lastError().number, 1002);
    // The texts hold single quotes but no double quotes, backslashes or line breaks, which lets
    // them go into the script's string without escaping. Main is defined anew for the second
    // runner, in the same engine.
    for (const char *runner : {"eval", "Function"})
      EXPECT_EQ(run.main(QStringLiteral("function Main() { try { %1(\"%2\"); return 'let through'; } catch (e) { return e.name; } }")
                             .arg(QString::fromLatin1(runner), text)),
                QStringLiteral("String:SyntaxError"))
          << runner;
  }
}

// The plain Qt engine gives the expected values, so the rows follow whatever engine the test is
// built with. A body must return a string, because the test puts String: before the bare engine's
// text and a Long would not match. In the last body Function(p, b)(4) gives 8 and seen gives pb;
// 8pb shows that the parameter is turned into text before the body, once for each.
TEST(JScriptTurns, EvalAndFunctionGiveWhatTheEngineGivesWithoutTheTurns) {
  // Each body runs as Main, and in a bare engine, which has neither the turns nor the dialect.
  const char *const bodies[] = {
      "var a = 1; eval('a = a + 41'); return String(a);",
      "eval('var b = 2; function f(n) { var s = 0; for (var i = 0; i < n; i++) s += i; return s; }'); return String(b + f(10));",
      "function g(x) { return eval('arguments.length + x'); } return String(g(1, 2));",
      "var n = 2; return String(eval(\"eval('n * 21')\"));",
      "return [eval('1 + 1'), eval('for (var k in {a: 1}) { k; }'), eval('for (var k in {a: 1}) { var z = k; }'), eval('var q = 1'),"
      " eval('while (false) {}'), eval('for (const v of [1, 2]) v * 2'), eval('for (const v of [1, 2]) { if (v > 1) 5; }'),"
      " eval('{}'), eval('if (true) 3;')].join('|');",
      "var o = {}; return [eval(o) === o, eval(5), typeof eval(), eval('7', 8), eval.name, eval.length, String(eval)].join('|');",
      "return (function () { 'use strict'; var x = 3; eval('var x = 4'); return String(x); })();",
      "var a = 'local'; var e = eval; return [(0, eval)('typeof a'), e('1 + 2'), eval.call(null, 'typeof a'), (eval)('typeof a'),"
      " eval?.('typeof a')].join('|');",
      "var f = new Function('a', 'b', 'return a + b'); return [f(1, 2), f.length, f.name, typeof f, f instanceof Function,"
      " Object.getPrototypeOf(f) === Function.prototype, String(f), f.prototype.constructor === f].join('|');",
      "var d = Object.getOwnPropertyDescriptor(Function, 'prototype'); return [Function.length, Function.name, String(Function),"
      " Function.prototype.constructor === Function, (function () {}).constructor === Function, (() => 1).constructor === Function,"
      " Object.getPrototypeOf(Function) === Function.prototype, Function instanceof Function, Object.keys(Function).length,"
      " d.writable, d.enumerable, d.configurable, Function('return this')() === (0, eval)('this'),"
      " Function.prototype.hasOwnProperty('constructor')].join('|');",
      "var G = Object.getPrototypeOf(function* () {}).constructor; var g = new G('a', 'yield a; yield a * 2');"
      " return [Array.from(g(3)).join(','), G.name, G.length, String(G), Object.getPrototypeOf(G) === Function, Object.getPrototypeOf(G) === Function.prototype,"
      " g instanceof G, g instanceof Function, Object.getPrototypeOf(g) === G.prototype, G('yield 1')().next().value].join('|');",
      "var f = Function('a = 1', '...r', '\"use strict\"; return a + r.length + (this === undefined)'); return String(f(undefined, 1, 2));",
      "var f = Function('a,b', 'c', 'return a + b + c'); return String(f(1, 2, 3)) + Function()() + Function('')();",
      "var t = ''; try { new Function('a', 'return ('); } catch (e) { t += e.name; }"
      " try { Function('a) { return 1; } (function (', ''); } catch (e) { t += e.name; }"
      " try { eval('1 +'); } catch (e) { t += e.name + (e instanceof SyntaxError); } return t;",
      "var f = (a, b) => a + b, g = x => x * 2, h = () => 7, k = (a, b = 1,) => a + b, r = (a, ...b) => b.length;"
      " return [f(1, 2), f.length, g(3), g.length, h(), h.length, k(1), k.length, r(1, 2, 3), r.length].join('|');",
      "class F2 extends Function {} var f = new F2('return 7'); return [f(), f instanceof F2, f instanceof Function].join('|');",
      "var seen = []; var p = { toString: function () { seen.push('p'); return 'x'; } };"
      " var b = { toString: function () { seen.push('b'); return 'return x * 2'; } }; return Function(p, b)(4) + seen.join('');",
  };
  for (const char *body : bodies) {
    SCOPED_TRACE(body);
    // New for each body, since an indirect eval works in the global scope and could leave names
    // behind for the next one.
    QJSEngine bare;
    // A function called at once gives the body the local scope that it has in Main, so var,
    // arguments and a direct eval mean the same on both sides.
    const QJSValue expected = bare.evaluate(QStringLiteral("(function () {\n") + QString::fromUtf8(body) + QStringLiteral("\n})()"));
    // A body that fails in the bare engine gives no value to compare with, and its error text must
    // not pass for one.
    ASSERT_FALSE(expected.isError()) << expected.toString().toStdString();
    JsRun run;
    EXPECT_EQ(run.main(QStringLiteral("function Main() {\n") + QString::fromUtf8(body) + QStringLiteral("\n}")),
              QStringLiteral("String:") + expected.toString());
  }
}

// The script signals through Item.Started that it is running, and the other thread then stops it.
// Without the signal the interrupt could come before the script has begun, and the loop would not
// be what it ends.
TEST(JScriptInterrupt, AnEndlessLoopEndsWhenStoppedFromAnotherThread) {
  JsRun run;
  // A promise takes one value, so the script may call Started once; a second set_value would
  // throw.
  std::promise<void> started;
  // The cast holds because JsRun made the item as a FakeItem. The hook has to be in place before
  // run, as the script's first statement calls it.
  static_cast<FakeItem *>(run.item.get())->onStarted = [&] { started.set_value(); };
  std::thread stopper([&] {
    started.get_future().wait();
    run.engine->interrupt();
  });
  QElapsedTimer timer;
  timer.start();
  // The loop stands outside functions, so it is run that has to be stopped here, where the tests
  // of turns stop callRoutine.
  ASSERT_TRUE(run.engine->addCode(QStringLiteral("Item.Started();\nvar i = 0;\nwhile (true) { i++; }"), 1));
  EXPECT_FALSE(run.engine->run());
  stopper.join();
  // A generous limit, because it tells a prompt end from a long wait and does not measure speed.
  EXPECT_LT(timer.elapsed(), 10000);
  EXPECT_TRUE(run.engine->lastError().interrupted);
  // The engine runs again afterwards.
  EXPECT_EQ(run.main(QStringLiteral("function Main() { return 1; }")), QStringLiteral("Long:1"));
}

}  // namespace
