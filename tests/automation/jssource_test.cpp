// The preparation of JScript text for the engine: the forms rewritten (numbers with a leading
// zero, octal escapes, labelled breaks and continues), the host's turns put in, what is left alone
// (comments, regular expressions, templates, object literals), lines kept, the functions found
// with their places; and the fuzz target's seeds replayed.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtQml/QJSEngine>

#include "automation/jscript/jssource.h"
#include "tests/fuzz/jssource_fuzz_driver.h"
#include "tests/support/testsupport.h"

namespace {

using jscript::prepareSource;

// One row of a table: script has to come out of prepareSource as prepared, compared as a whole, so
// padding blanks and line ends count too.
struct RewriteCase {
  const char *what;
  const char *script;
  const char *prepared;
};

// Without a second argument no turns are put in. A number is octal when its digits allow it and
// decimal otherwise: 0777 is 7*64 + 7*8 + 7 = 511, while 08 is 8. Blanks fill up the shorter
// result, so what follows keeps its column. An octal escape takes no more digits than fit under
// \377: \400 is \40, hexadecimal 20, and then a plain 0.
TEST(JScriptSource, RewritesWhatTheEngineReadsOtherwise) {
  // A break inside a labelled statement is given the label of the loop or switch around it, which
  // gets __qvLoop1 if it has none. Of several labels the last counts, so continue a becomes
  // continue b under a: b:. A break that names its target already, or has its loop inside the
  // labelled statement, stays.
  const RewriteCase cases[] = {
      {"octal and decimal numbers with a leading zero, padded to their length",
       "x = 010 + 08 + 09.5 + 0777 + 00 + 010.toString();", "x = 8   + 8  + 9.5  + 511  + 0  + 8  .toString();"},
      {"other numbers stay", "x = 0 + 0.5 + .5 + 10 + 0x1F + 1e-5 + 0.08;", "x = 0 + 0.5 + .5 + 10 + 0x1F + 1e-5 + 0.08;"},
      {"octal escapes become hexadecimal ones, \\8 and \\9 too",
       R"S(s = "\052\1\8\9\0" + '\101\0a' + "\377\400";)S", R"S(s = "\x2a\x01\x38\x39\0" + '\x41\0a' + "\xff\x200";)S"},
      {"escapes of other kinds and escaped quotes stay", R"S(s = "\x41\u0042\n\"010\"" + 'it\'s 010';)S",
       R"S(s = "\x41\u0042\n\"010\"" + 'it\'s 010';)S"},
      {"comments, regular expressions and templates stay",
       "// 010\n/* \"\\01\" */ r = /\\01 010/g; t = `010 ${010} \\01`; q = a / 010 / 2;",
       "// 010\n/* \"\\01\" */ r = /\\01 010/g; t = `010 ${8  } \\01`; q = a / 8   / 2;"},
      {"a break in a labelled statement gets its loop's label",
       "while (true) { n++; l: break; }", "__qvLoop1: while (true) { n++; l: break __qvLoop1; }"},
      {"a labelled loop lends its own label", "x: while (true) { y: { break; } }", "x: while (true) { y: { break x; } }"},
      {"a switch too", "switch (v) { case 1: l: { break; } n = 5; }", "__qvLoop1: switch (v) { case 1: l: { break __qvLoop1; } n = 5; }"},
      {"a labelled if without braces", "for (;;) { n++; l: if (n > 2) break; }", "__qvLoop1: for (;;) { n++; l: if (n > 2) break __qvLoop1; }"},
      {"a continue names the loop's last label", "a: b: while (n < 5) { n++; continue a; }", "a: b: while (n < 5) { n++; continue b; }"},
      {"breaks that find their loop stay",
       "l: { break l; } while (1) { break; } l2: { while (1) { break; } } do { if (x) continue; } while (y);",
       "l: { break l; } while (1) { break; } l2: { while (1) { break; } } do { if (x) continue; } while (y);"},
      {"object literals and conditionals are no labels",
       "var o = {a: 1, b: function () { while (1) { break; } }}; x = c ? d : e; switch (k) { case p ? 1 : 2: break; }",
       "var o = {a: 1, b: function () { while (1) { break; } }}; x = c ? d : e; switch (k) { case p ? 1 : 2: break; }"},
      {"a function's body does not see the labels around it",
       "l: { f = function () { while (1) { break; } }; }", "l: { f = function () { while (1) { break; } }; }"},
      {"statements without semicolons end at their line",
       "while (true) {\n  n++\n  l: break\n}", "__qvLoop1: while (true) {\n  n++\n  l: break __qvLoop1\n}"},
      {"lines and line ends stay", "a = 010;\r\nb = \"\\01\";\rc = 1;\n", "a = 8  ;\r\nb = \"\\x01\";\rc = 1;\n"},
      {"an unterminated string stops the rewriting there", "a = 010; b = \"x\nc = 010;", "a = 8  ; b = \"x\nc = 010;"},
  };
  for (const RewriteCase &c : cases)
    EXPECT_EQ(prepareSource(QString::fromUtf8(c.script)).text, QString::fromUtf8(c.prepared)) << c.what;
}

// A turn must not change what the script computes. In a condition the comma operator drops the
// call's value, so while (a, b) is still decided by b; in for (;;) the call is the whole
// condition, and the loop goes on only while it returns something truthy. In a function the call
// follows the directives, because 'use strict' behind another statement would be a plain string.
TEST(JScriptSource, PutsTheHostsTurnIntoEveryLoopAndFunction) {
  // An arrow function with an expression for its body has no statement to put the call before, so
  // the call becomes the default of an added last parameter. Nothing may follow a rest parameter,
  // so that arrow stays as it is. Around eval only the arguments are wrapped, which keeps a direct
  // eval running in its caller's scope.
  const RewriteCase cases[] = {
      {"a while loop's condition", "while (a, b) x();", "while (__qvTurn(), a, b) x();"},
      {"a do loop's condition", "do { x(); } while (y)", "do { x(); } while (__qvTurn(), y)"},
      {"a for loop's condition, an empty one too", "for (var i = 0, f = function () { a; }; i < n; ++i) x(); for (;;) {}",
       "for (var i = 0, f = function () { __qvTurn();a; }; __qvTurn(), i < n; ++i) x(); for (;__qvTurn();) {}"},
      {"the body of a for-in or for-of loop, given braces when it has none",
       "for (k in o) { x(k); } for (const v of [a;b]) if (v) y(); else z(); w();",
       "for (k in o) { void __qvTurn();x(k); } for (const v of [a;b]) {void __qvTurn(); if (v) y(); else z(); } w();"},
      {"a body without braces ends where its statement does", "for (k in o) s += k\n++n; for (k in o) f\n`x`\ng()",
       "for (k in o) {void __qvTurn(); s += k }\n++n; for (k in o) {void __qvTurn(); f\n`x` }\ng()"},
      {"a closing brace goes before a number written out", "for (k in o) x(k);010", "for (k in o) {void __qvTurn(); x(k); }8  "},
      {"function bodies after their directives", "function f() { 'use strict'; \"x\"\n  return 1; } g = (a) => { a(); };",
       "function f() { 'use strict'; \"x\"\n  __qvTurn();return 1; } g = (a) => { __qvTurn();a(); };"},
      {"a last directive without its semicolon before the brace", "function g() { 'use strict' }", "function g() { 'use strict' ;__qvTurn();}"},
      {"methods; a string that starts an expression is no directive",
       "o = { m() { 'a'.length; }, get p() {} }; class C extends (B) { constructor() { super(); } }",
       "o = { m() { __qvTurn();'a'.length; }, get p() {__qvTurn();} }; class C extends (B) { constructor() { __qvTurn();super(); } }"},
      {"arrow functions whose body is an expression, by a last parameter",
       "f = n => g(n); h = async (a, b) => a, c => c; k = () => ({}); m = (a, [b] = [1],) => 0; r = (a, ...b) => b;",
       "f = (n, __qvTurned = __qvTurn()) => g(n); h = async (a, b, __qvTurned = __qvTurn()) => a, (c, __qvTurned = __qvTurn()) => c; "
       "k = (__qvTurned = __qvTurn()) => ({}); m = (a, [b] = [1],__qvTurned = __qvTurn()) => 0; r = (a, ...b) => b;"},
      {"a loop labelled for its breaks", "while (true) { l: break; }", "__qvLoop1: while (__qvTurn(), true) { l: break __qvLoop1; }"},
      {"a place that holds the call already gets none", "while (__qvTurn(), a) {} function f() {__qvTurn();}",
       "while (__qvTurn(), a) {} function f() {__qvTurn();}"},
      {"a direct eval's arguments go to the preparation, still worked out in turn", "eval(s); x = eval('a', b); eval()",
       "eval(__qvPrep(s)); x = eval(__qvPrep('a', b)); eval(__qvPrep())"},
      {"eval in parentheses, called optionally, spelled with escapes, nested",
       "(eval)(s); ((eval))(s); eval?.(s); \\u0065val(s); \\u{65}val(s); eval(eval(t))",
       "(eval)(__qvPrep(s)); ((eval))(__qvPrep(s)); eval?.(__qvPrep(s)); \\u0065val(__qvPrep(s)); \\u{65}val(__qvPrep(s)); "
       "eval(__qvPrep(eval(__qvPrep(t))))"},
      {"members named eval, eval as a value and names like it are left", "o.eval(s); o?.eval(s); f(eval)(s); e = eval; evaluate(s);",
       "o.eval(s); o?.eval(s); f(eval)(s); e = eval; evaluate(s);"},
      {"an eval whose text is prepared already", "eval(__qvPrep(s))", "eval(__qvPrep(s))"},
  };
  // The turns come on top of the other rewriting, as the rows with 010 and the labelled loop show.
  // Text that holds the calls already gets no second ones.
  for (const RewriteCase &c : cases)
    EXPECT_EQ(prepareSource(QString::fromUtf8(c.script), jscript::Turns::Insert).text, QString::fromUtf8(c.prepared)) << c.what;
}

TEST(JScriptSource, TextsWithTheTurnsReadAsTheyDidWithout) {
  // Every seed the engine reads as it stands, it still reads with the turns put in.
  const QDir dir(testing_support::sourceDir() + QStringLiteral("/tests/fuzz/seeds/jssource"));
  QJSEngine engine;
  // The text becomes the body of a function that is made but not called, so the check is for
  // syntax. The line break before the closing brace keeps a // comment at the end of a seed from
  // swallowing it.
  auto reads = [&](const QString &text) { return !engine.evaluate(QStringLiteral("(function(){") + text + QStringLiteral("\n})")).isError(); };
  int read = 0;
  for (const QString &name : dir.entryList(QDir::Files)) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(f.readAll());
    // A seed need not be valid script; one refused without the turns says nothing about them and
    // is not counted.
    if (!reads(prepareSource(script).text)) continue;
    ++read;
    EXPECT_TRUE(reads(prepareSource(script, jscript::Turns::Insert).text)) << name.toStdString();
  }
  // Without this floor the test would pass with nothing compared, for instance on an empty seed
  // folder.
  EXPECT_GE(read, 3);
}

TEST(JScriptSource, FindsTheFunctionsWithTheirPlaceInThePreparedText) {
  const QString script = QStringLiteral(
      "function add(a, b) { return a + b; }\n"
      "while (true) { l: break; } var f = function (x) {\n"
      "  return { y: function () { return `${x}}`; } };\n"
      "};\n"
      "\tvar g = 010, h = function*gen() {};");
  const jscript::PreparedSource p = prepareSource(script);
  // The list goes by where functions start, so the one assigned to f comes before the one nested
  // in it. A wrong count ends the test here, before the indexing below.
  ASSERT_EQ(p.functions.size(), 4u);
  EXPECT_EQ(p.functions[0].line, 1);
  EXPECT_EQ(p.functions[0].column, 1);
  EXPECT_EQ(p.functions[0].text, QStringLiteral("function add(a, b) { return a + b; }"));
  // The label put before the loop moves the function on its line.
  EXPECT_EQ(p.functions[1].line, 2);
  // In the script this function starts at column 36; the label and its colon and blank add 11
  // characters before the loop, and the blank and label after break add 10, which makes 57.
  // Columns count from 1 but mid from 0, hence 56 below.
  EXPECT_EQ(p.functions[1].column, 57);
  EXPECT_EQ(p.text.split(u'\n')[1].mid(56, 8), QStringLiteral("function"));
  // The text ends with the function's own closing brace, without the semicolon after it. The
  // second brace of ${x}} is template text and must not be taken for an end.
  EXPECT_EQ(p.functions[1].text, QStringLiteral("function (x) {\n  return { y: function () { return `${x}}`; } };\n}"));
  EXPECT_EQ(p.functions[2].text, QStringLiteral("function () { return `${x}}`; }"));
  EXPECT_EQ(p.functions[3].line, 5);
  // The tab counts as one column, and 010 becomes 8 with two blanks, so the function stays at
  // column 19 as in the script.
  EXPECT_EQ(p.functions[3].column, 19);
  EXPECT_EQ(p.functions[3].text, QStringLiteral("function*gen() {}"));
}

TEST(JScriptSource, NestingDeeperThanTheReaderFollowsIsLeftAsItStands) {
  // The text must come back character for character, neither cut short nor rewritten in part.
  const QString deep = QString(5000, u'{') + QStringLiteral("l: break;") + QString(5000, u'}');
  EXPECT_EQ(prepareSource(deep).text, deep);
}

TEST(JScriptSource, FuzzSeedsAndFindsPrepareSoundly) {
  QList<QByteArray> inputs;
  const QDir dir(testing_support::sourceDir() + QStringLiteral("/tests/fuzz/seeds/jssource"));
  for (const QString &name : dir.entryList(QDir::Files)) {
    QFile f(dir.filePath(name));
    if (f.open(QIODevice::ReadOnly)) inputs << f.readAll();
  }
  EXPECT_GE(inputs.size(), 2);
  // Inputs that once failed.
  inputs << QByteArray(R"S(s = "\052\0\8\0";)S");  // "\8" after "\0" became an octal escape when prepared again
  // Data and length are passed separately, so a zero byte inside a seed does not end it. An empty
  // result means no complaint; otherwise its text shows in the failure beside the input.
  for (const QByteArray &in : inputs)
    EXPECT_EQ(jssource_fuzz::run(reinterpret_cast<const std::uint8_t *>(in.constData()), std::size_t(in.size())), QString())
        << in.toStdString();
}

}  // namespace
