// Errors of VBScript code: syntax errors with their number and line (nothing of a script with a
// syntax error runs), runtime errors with number and line, stopping a running script from
// another thread, and recursion that ends with "Out of stack space" instead of a crash.
#include <gtest/gtest.h>

#include <QtCore/QThread>
#include <chrono>
#include <future>
#include <thread>

#include "tests/automation/scripttesthelpers.h"

namespace {

using scripttest::ScriptRun;

// One row of the two script tables below, for code that fails to compile and for code that fails
// while running. Rows are filled by position, so the order of the fields matters.
struct ErrorCase {
  // Printed with a failed check to tell which row it was.
  const char *name;
  const char *script;
  int number;
  int line;
};

// Each row must be refused by addCode alone; run() is not called here, so the error has to be
// complete as soon as the text has been read.
TEST(VbScriptErrors, SyntaxErrorsReportNumberAndLine) {
  const ErrorCase cases[] = {
      {"missing End If", "Dim a\nIf a Then\n  a = 1\n", 1014, 4},
      {"unclosed parenthesis", "Dim x\nx = (1 + 2\n", 1006, 2},
      {"parentheses around two arguments of a Sub call", "Sub S(a, b)\nEnd Sub\nS(1, 2)\n", 1044, 3},
      {"a name declared twice", "Dim x\nDim y, x\n", 1041, 2},
      {"Exit For outside a loop", "Sub S()\n  Exit For\nEnd Sub\n", 1039, 2},
      {"GoTo a label", "On Error GoTo Handler\n", 1002, 1},
      {"unterminated string", "x = 1\ny = \"abc\nz = 2\n", 1033, 2},
      {"property outside a class", "Property Get P()\nEnd Property\n", 1048, 1},
      {"Loop without Do", "x = 1\nLoop\n", 1038, 2},
      {"Next without For", "x = 1\n\nNext\n", 1055, 3},
      {"missing Then", "If x = 1\n  y = 2\nEnd If\n", 1017, 1},
      {"invalid character", "x = 1 ? 2\n", 1032, 1},
      {"digits of another script in a number", "x = 0\ny = 1\u0663\n", 1031, 2},
      {"expected expression", "x = \n", 1023, 1},
      {"unsupported statement", "Declare Function F Lib \"k\"\n", 1023, 1},
      {"Sub inside a Sub", "Sub A()\n  Sub B()\n  End Sub\nEnd Sub\n", 1024, 2},
      {"a second default member", "Class C\n Public Default Function A() : End Function\n Public Default Function B() : End Function\nEnd Class\n", 1052, 3},
      {"Const needs a literal", "Const A = 1 + 2\n", 1025, 1},
      // Statements of the wider Basic family fail where they stand, before anything runs.
      {"Static", "x = 0\nStatic n\n", 1024, 2},
      {"a typed declaration", "x = 0\nDim n As Integer\n", 1025, 2},
      {"Resume outside On Error", "x = 0\nResume Next\n", 1024, 2},
      {"Let", "x = 0\nLet x = 1\n", 1024, 2},
      {"a Type block", "x = 0\nType T\n  a\nEnd Type\n", 1024, 2},
      {"Enum", "x = 0\nEnum Colour\n  Red\nEnd Enum\n", 1024, 2},
      {"GoSub", "x = 0\nGoSub Here\n", 1024, 2},
      {"RaiseEvent", "x = 0\nRaiseEvent Changed\n", 1024, 2},
      {"the Like operator", "x = 0\ny = \"a\" Like \"a*\"\n", 1025, 2},
      {"an Optional parameter", "x = 0\nSub S(Optional a)\nEnd Sub\n", 1010, 2},
      {"a reserved word as a variable", "x = 0\nDim Long\n", 1010, 2},
  };
  // A new engine and site for each row, so the count of reported errors below belongs to this row
  // alone.
  for (const ErrorCase &c : cases) {
    ScriptRun run;
    EXPECT_FALSE(run.engine->addCode(QString::fromUtf8(c.script))) << c.name;
    const ScriptError &e = run.engine->lastError();
    // This flag tells errors of reading the text from errors of running it; the runtime table
    // expects it to be false.
    EXPECT_TRUE(e.compile) << c.name;
    EXPECT_EQ(e.number, c.number) << c.name << ": " << e.description.toStdString();
    EXPECT_EQ(e.line, c.line) << c.name;
    EXPECT_EQ(e.source, QStringLiteral("VBScript compilation error")) << c.name;
    // The site must hear of the error exactly once. A wrong count ends the whole test, while the
    // checks above let the next rows go on.
    ASSERT_EQ(run.site.errors.size(), 1u) << c.name;
  }
}

// The bad line follows a good one, so an engine that ran statements as it read them would show the
// message box before it met the error.
TEST(VbScriptErrors, ASyntaxErrorRunsNothingAndNumbersFromTheFirstLineGiven) {
  ScriptRun run;
  // An answer for a MsgBox that must not appear; the check on boxes at the end catches it if it
  // does.
  run.site.answers = {1};
  EXPECT_FALSE(run.engine->addCode(QStringLiteral("MsgBox \"first\"\nx = = 2\n"), 10));
  EXPECT_EQ(run.engine->lastError().line, 11);
  EXPECT_EQ(run.engine->lastError().sourceLine, QStringLiteral("x = = 2"));
  // Refused code leaves nothing behind to run, so this run succeeds with nothing to do.
  EXPECT_TRUE(run.engine->run());
  EXPECT_TRUE(run.site.boxes.empty());
}

TEST(VbScriptErrors, RuntimeErrorsReportNumberAndLine) {
  const ErrorCase cases[] = {
      {"division by zero", "Dim a\na = 1\na = a / 0\n", 11, 3},
      {"undefined variable under Option Explicit", "Option Explicit\nDim a\nb = 1\n", 500, 3},
      {"subscript out of range", "Dim a(2)\n\na(3) = 1\n", 9, 3},
      {"type mismatch", "x = \"abc\" * 2\n", 13, 1},
      {"object required", "Dim o\nSet o = Nothing\no.Name = 1\n", 424, 3},
      {"no such member", "Class C\nEnd Class\nSet o = New C\no.Missing\n", 438, 4},
      {"wrong number of arguments", "Sub S(a)\nEnd Sub\nS 1, 2\n", 450, 3},
      {"invalid use of Null", "x = CLng(Null)\n", 94, 1},
      {"class not defined", "Set o = New Nowhere\n", 506, 1},
      {"error inside a routine reports the routine's line", "Sub S()\n  x = 1\n  x = x / 0\nEnd Sub\nS\n", 11, 3},
      {"raised by the script", "Err.Raise 1234, \"Mine\", \"Custom failure\"\n", 1234, 1},
      {"Set with a number", "Set o = 5\n", 424, 1},
      {"assigning to a constant", "Const K = 1\nK = 2\n", 501, 2},
      {"overflow", "x = CInt(40000)\n", 6, 1},
      {"For Each over a number", "For Each v In 5\nNext\n", 451, 1},
      {"text that grows without bound", "s = \"0123456789abcdef\"\nDo\n  s = s & s\nLoop\n", 14, 3},
  };
  for (const ErrorCase &c : cases) {
    ScriptRun run;
    // Stops the test if the code is refused, since the checks below would then look at a compile
    // error.
    ASSERT_TRUE(run.engine->addCode(QString::fromUtf8(c.script))) << c.name << run.failure().toStdString();
    EXPECT_FALSE(run.engine->run()) << c.name;
    const ScriptError &e = run.engine->lastError();
    EXPECT_FALSE(e.compile) << c.name;
    EXPECT_EQ(e.number, c.number) << c.name << ": " << e.description.toStdString();
    EXPECT_EQ(e.line, c.line) << c.name;
    ASSERT_EQ(run.site.errors.size(), 1u) << c.name;
  }
  // The table has no columns for source and description, so the error raised by the script is run
  // once more to check these and the text put together from them.
  ScriptRun raised;
  raised.engine->addCode(QStringLiteral("Err.Raise 1234, \"Mine\", \"Custom failure\""));
  raised.engine->run();
  EXPECT_EQ(raised.engine->lastError().source, QStringLiteral("Mine"));
  EXPECT_EQ(raised.engine->lastError().description, QStringLiteral("Custom failure"));
  EXPECT_EQ(raised.engine->lastError().text(), QStringLiteral("Mine: Custom failure (line 1)"));
}

// An object that fails with the status code and the description it is given, as plug-ins' objects do.
class Failing : public TableDispatch {
 public:
  // The base class gets the table from a static function, because it is constructed before any
  // member of this class could exist.
  Failing() : TableDispatch(table()) {}
  QString typeName() const override { return QStringLiteral("Failing"); }

 protected:
  // The table has a single method, so the member's index and the flags are not looked at. Each
  // call throws: the first argument is the status code, the second the description. If the second
  // is left out, the description is empty and the engine puts in its own, which the first rows of
  // the test below rely on.
  AutoVariant call(int, unsigned, std::span<AutoVariant> args) override {
    throw AutoError(args[0].toLong(), args.size() > 1 && !args[1].isMissing() ? args[1].toString() : QString(),
                    QStringLiteral("Failing"));
  }

 private:
  static const AutoMemberTable &table() {
    // Built at the first call and then shared by all objects of the class; as a static it outlives
    // them.
    static const AutoMemberTable t({{QStringLiteral("Fail"), AutoMemberKind::Method, AutoType::Void, {AutoType::Long, AutoType::Variant}}});
    return t;
  }
};

// Known codes are mapped to the language's numbers, with a description supplied if the object gave
// none. &H800A0035 carries the number itself in its low 16 bits: &H35 is 53. A code without a
// mapping stays as it is: vbObjectError + 291 is -2147221504 + 291 = -2147221213.
TEST(VbScriptErrors, StatusCodesOfObjectsBecomeTheLanguagesNumbers) {
  struct StatusCase {
    const char *call;
    const char *expected;  // Err.Number and Err.Description as the script sees them
  } cases[] = {
      {"Failing.Fail &H80004001", "445 Object doesn't support this action"},
      {"Failing.Fail &H8002000B", "9 Subscript out of range"},
      {"Failing.Fail &H80020005", "13 Type mismatch"},
      {"Failing.Fail &H80070057", "5 Invalid procedure call or argument"},
      {"Failing.Fail &H8007000E", "7 Out of memory"},
      {"Failing.Fail &H80020003", "438 Object doesn't support this property or method"},
      {"Failing.Fail &H800A0035", "53 File not found"},
      {"Failing.Fail &H80004001, \"Not in this version\"", "445 Not in this version"},
      {"Failing.Fail vbObjectError + 291, \"Own failure\"", "-2147221213 Own failure"},
  };
  for (const StatusCase &c : cases) {
    ScriptRun run;
    ASSERT_TRUE(run.engine->addNamedItem(QStringLiteral("Failing"), AutoObject(new Failing), ScriptEngine::kItemVisible));
    // Resume Next lets Main go on after the failing call, so it can hand back what Err holds. The
    // joined text makes the result a String, hence the prefix expected below.
    const QString script = QStringLiteral("Function Main()\n  On Error Resume Next\n  %1\n  Main = Err.Number & \" \" & Err.Description\nEnd Function")
                               .arg(QString::fromUtf8(c.call));
    EXPECT_EQ(run.main(script), QStringLiteral("String:") + QString::fromUtf8(c.expected)) << c.call;
  }
  // Uncaught, the run ends with the language's number.
  ScriptRun run;
  ASSERT_TRUE(run.engine->addNamedItem(QStringLiteral("Failing"), AutoObject(new Failing), ScriptEngine::kItemVisible));
  ASSERT_TRUE(run.engine->addCode(QStringLiteral("x = 1\nFailing.Fail &H8002000B\n")));
  EXPECT_FALSE(run.engine->run());
  EXPECT_EQ(run.engine->lastError().number, 9);
  EXPECT_EQ(run.engine->lastError().line, 2);
  // The source is the one the object put into its AutoError, not a name of the engine's.
  EXPECT_EQ(run.engine->lastError().source, QStringLiteral("Failing"));
}

// Runs the script on its own thread; the script calls Started() once it is inside its loop.
struct ThreadedRun {
  // Used by the script's thread until that thread ends, like both promises; the destructor's join
  // therefore has to come before any of them is destroyed.
  ScriptRun run;
  // Set from inside the script by Host.Started. A promise takes one value, so a script may call
  // Started only once.
  std::promise<void> started;
  // Receives what run() returned, so a test can wait for the end with a time limit, which a join
  // does not offer.
  std::promise<bool> finished;
  std::thread thread;

  // Everything is set up before the thread starts: the callback, the Host item and the code. The
  // lambdas keep a pointer to this object, so it has to stay where it is while the script runs.
  explicit ThreadedRun(const QString &script) {
    auto *item = new fakeauto::FakeItem(QString(), QString(), 0, 0);
    item->onStarted = [this] { started.set_value(); };
    run.engine->addNamedItem(QStringLiteral("Host"), AutoObject(item), ScriptEngine::kItemVisible);
    // A check that doesn't end the function, as gtest's ASSERT macros can't be used in a
    // constructor.
    EXPECT_TRUE(run.engine->addCode(script));
    thread = std::thread([this] { finished.set_value(run.engine->run()); });
  }
  // A std::thread destroyed while still joinable ends the whole program, so the join is needed on
  // each way out of a test.
  ~ThreadedRun() {
    if (thread.joinable()) thread.join();
  }
};

// Four ways to loop without end: a bare Do, a For whose Step 0 never reaches its limit, While
// True, and a loop in a Sub called under On Error Resume Next. The last one shows that an
// interrupt isn't swallowed like an ordinary error: run() must still return false instead of
// resuming at x = 1.
TEST(VbScriptErrors, InterruptStopsARunningLoopFromAnotherThread) {
  for (const char *loop : {"Do\n  n = n + 1\nLoop\n", "For i = 1 To 2 Step 0\nNext\n", "While True\nWend\n",
                           "Sub Spin()\n  Do : Loop\nEnd Sub\nOn Error Resume Next\nSpin\nx = 1\n"}) {
    ThreadedRun t(QStringLiteral("Host.Started\n") + QString::fromLatin1(loop));
    // Makes sure the script is running before it is interrupted; an interrupt that came earlier
    // would be the case of the next test.
    ASSERT_EQ(t.started.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready) << loop;
    // A promise gives out its future once, so it is kept here for both the wait and the result.
    auto result = t.finished.get_future();
    const auto before = std::chrono::steady_clock::now();
    t.run.engine->interrupt();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready) << loop;
    const auto took = std::chrono::steady_clock::now() - before;
    EXPECT_FALSE(result.get()) << loop;
    EXPECT_TRUE(t.run.engine->lastError().interrupted) << loop;
    // A generous bound for loaded machines; the loop polls the flag at every turn.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2000) << loop;
  }
}

// The request stays pending until a run takes it, and that run uses it up. Afterwards F can be
// called, so the interrupted run neither blocks later calls nor loses the routines already added.
TEST(VbScriptErrors, TheEngineRunsAgainAfterAnInterrupt) {
  ScriptRun run;
  run.engine->interrupt();
  ASSERT_TRUE(run.engine->addCode(QStringLiteral("Function F() : F = 5 : End Function")));
  EXPECT_FALSE(run.engine->run()) << "an interrupt asked for before the run stops it";
  AutoVariant r;
  EXPECT_TRUE(run.engine->callRoutine(QStringLiteral("F"), {}, &r));
  EXPECT_EQ(r.toLong(), 5);
}

const char *const kEndlessRecursion =
    "Function Down(n)\n  Down = Down(n + 1) + 1\nEnd Function\nDim depth\nx = Down(0)\n";

TEST(VbScriptErrors, DeepRecursionIsAnErrorNotACrash) {
  ScriptRun run;
  ASSERT_TRUE(run.engine->addCode(QString::fromLatin1(kEndlessRecursion)));
  EXPECT_FALSE(run.engine->run());
  EXPECT_EQ(run.engine->lastError().number, 28);
  EXPECT_EQ(run.engine->lastError().description, QStringLiteral("Out of stack space"));
  EXPECT_EQ(run.engine->lastError().line, 2);
  // Recursion that ends is fine at a depth scripts use.
  ScriptRun ok;
  // 500 nested calls, each adding 1 to the 0 of the innermost, must fit within the engine's limit.
  EXPECT_EQ(ok.main(QStringLiteral("Function D(n)\n If n = 0 Then D = 0 Else D = D(n - 1) + 1\nEnd Function\nFunction Main() : Main = D(500) : End Function")),
            QStringLiteral("Integer:500"));
}

// The same endless recursion with 1 MiB of stack: the engine's limit has to take effect before
// this smaller stack is used up.
TEST(VbScriptErrors, DeepRecursionOnASmallStackThread) {
  // The engine is created inside the thread, so it lives and runs entirely on the small stack.
  QThread *thread = QThread::create([] {
    ScriptRun run;
    ASSERT_TRUE(run.engine->addCode(QString::fromLatin1(kEndlessRecursion)));
    EXPECT_FALSE(run.engine->run());
    EXPECT_EQ(run.engine->lastError().number, 28);
  });
  // Has to be set before start(), because the size of a running thread's stack can't be changed.
  thread->setStackSize(1024 * 1024);
  thread->start();
  EXPECT_TRUE(thread->wait(QDeadlineTimer(60000)));
  delete thread;
}

// Both 1 / 0 and o.Name on an empty variable fail, yet the run counts as a success and the site
// hears of neither.
TEST(VbScriptErrors, ErrorsFromResumedStatementsLeaveTheRunSucceeding) {
  ScriptRun run;
  ASSERT_TRUE(run.engine->addCode(QStringLiteral("On Error Resume Next\nx = 1 / 0\nDim o\ny = o.Name\nz = 3\n")));
  EXPECT_TRUE(run.engine->run());
  EXPECT_TRUE(run.site.errors.empty());
}

}  // namespace

namespace {

// Each new Link holds the one before it, and each array holds the previous array, both 200000
// deep. Clearing l leaves head as the last holder, so clearing head frees the whole chain at once.
// Freeing each element from within the release of the one before would nest 200000 calls. The
// count proves that Class_Terminate ran for every link; it is a Long because it exceeds 32767.
TEST(VbScriptErrors, LongChainsOfObjectsAndArraysEndWithoutDeepRecursion) {
  ScriptRun run;
  EXPECT_EQ(run.main(QStringLiteral(R"(
Dim ended
Class Link
  Public NextLink
  Private Sub Class_Terminate() : ended = ended + 1 : End Sub
End Class
Function Main()
  Dim head, l, i, a
  Set head = Nothing
  For i = 1 To 200000
    Set l = New Link : Set l.NextLink = head : Set head = l
    a = Array(a)
  Next
  Set l = Nothing
  Set head = Nothing
  a = Empty
  Main = ended
End Function)")),
            QStringLiteral("Long:200000"));
}

// The object kept in a global is still alive when the run ends, so its Class_Terminate starts only
// as the engine is destroyed. That routine loops forever, and the engine has to cut it off for
// reset() to return.
TEST(VbScriptErrors, ClosingTheEngineBoundsTheTimeOfClassTerminate) {
  // Created directly instead of through ScriptRun, because the test itself has to destroy the
  // engine and time it.
  auto engine = createVbScriptEngine();
  ASSERT_TRUE(engine->addCode(QStringLiteral(
      "Dim log\nClass Endless\n  Private Sub Class_Terminate()\n    Do : Loop\n  End Sub\nEnd Class\nDim keep : Set keep = New Endless\n")));
  ASSERT_TRUE(engine->run());
  const auto before = std::chrono::steady_clock::now();
  engine.reset();
  const auto took = std::chrono::steady_clock::now() - before;
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 20);
}

}  // namespace
