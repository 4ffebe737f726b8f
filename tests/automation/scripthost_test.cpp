// The script host in both languages: CallScriptFunction with the album, picture and number and
// its result as text, errors in the trace with their line, the host object myWScript, requests
// posted from another thread and run on the user-interface thread, unknown script types, and the
// album's own scripts (a display string) running only once the user allowed them.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QThread>
#include <QtTest/QTest>
#include <atomic>
#include <thread>

#include "automation/scripthost.h"
#include "core/albumdoc.h"
#include "core/app.h"
#include "core/services.h"
#include "core/displaystring.h"
#include "core/picture.h"
#include "core/scriptpermission.h"
#include "platform/scopedhook.h"
#include "tests/automation/fakeautomation.h"
#include "tests/support/testsupport.h"

namespace {

using fakeauto::FakeItem;

// Fixture that replaces the program's script objects with simple fakes, so scripts run in the real
// engines against known values. The factories are program-wide and several capture `this`, so they
// must not outlive the fixture.
class ScriptHostTest : public testing::Test {
 protected:
  ScriptHostTest() {
    ScriptObjects &o = ScriptHostObjects();
    o.album = [](CQuirvelDoc *) { return AutoObject(new FakeItem(QStringLiteral("Trip"), QStringLiteral("/albums/Trip.alb"), 3, 0)); };
    o.picture = [](MyPicture *p) { return AutoObject(new FakeItem(p->sComment, p->sFileName, 640, 1)); };
    o.application = [this] { return app; };
    // Creates one kind of object and counts it, which lets the tests see from outside whether a
    // script ran. Any other name gives an empty object, which the script sees as an error.
    o.create = [this](const QString &progId) {
      if (progId == QLatin1String("Quirvel.Probe")) {
        // Stored before the counter goes up, so code that sees the new count also sees the thread
        // that belongs to it.
        probeThread = QThread::currentThread();
        ++probes;
        return AutoObject(new FakeItem(QStringLiteral("probe"), QString(), 0, 0));
      }
      return AutoObject();
    };
    picture = new MyPicture(&album, QStringLiteral("/photos/beach.jpg"), PictureKind::Jpeg);
    picture->sComment = QStringLiteral("At the beach");
    album.AppendPicture(picture);
  }
  // Resets all factories; those capturing `this` would otherwise point to a destroyed fixture in
  // the next test.
  ~ScriptHostTest() override { ScriptHostObjects() = ScriptObjects(); }

  // Passes the album, the picture and always the number 7, which is the 7 in the expected texts.
  ScriptHost::CallResult call(const QString &script, int language, const QString &routine = QStringLiteral("F")) {
    return host.CallScriptFunction(script, routine, &album, picture, 7, language);
  }

  testing_support::ScopedProfile profile;
  testing_support::MessageRecorder messages;
  QuirvelScriptHost host;
  AutoObject app{new FakeItem(QStringLiteral("Application"), QString(), 0, 0)};
  CQuirvelDoc album;
  MyPicture *picture;
  std::atomic<int> probes{0};
  QThread *probeThread = nullptr;
};

struct CallCase {
  // Serves twice: as the name of the generated test and as the message when a check fails.
  const char *what;
  // 2 is VBScript and 3 is JScript.
  int language;
  const char *script;
  bool ok;
  // The routine's result as text or, when `ok` is false, "Error:" with the hexadecimal code and
  // its description.
  const char *text;
};

// Joins the fixture with the table, so each row gets a fresh host, album and picture.
class CallScriptFunctionCases : public ScriptHostTest, public testing::WithParamInterface<CallCase> {};

TEST_P(CallScriptFunctionCases, ResultAsText) {
  const CallCase &c = GetParam();
  const ScriptHost::CallResult r = call(QString::fromUtf8(c.script), c.language);
  EXPECT_EQ(r.ok, c.ok) << c.what;
  EXPECT_EQ(r.text, QString::fromUtf8(c.text)) << c.what;
}

// The VBScript routines declare three parameters even when they use none, because the language
// rejects a call with a different number of arguments; JScript ignores extra ones. Language errors
// are 0x800a0000 plus the error number: 1b6 is 438 and 000b is 11, division by zero. `e.number &
// 0xFFFF` keeps only that number, and `>>> 0` turns the negative 32-bit code into an unsigned one
// before it is printed as 80070057.
const CallCase kCalls[] = {
    {"JScript: the three arguments", 3, "function F(alb, pic, n) { return alb.sName + '|' + pic.sName + '|' + pic.SFILENAME + '|' + n; }",
     true, "Trip|At the beach|/photos/beach.jpg|7"},
    {"VBScript: the three arguments", 2, "Function F(alb, pic, n)\r\n  F = alb.sName & \"|\" & pic.sName & \"|\" & pic.SFILENAME & \"|\" & n\r\nEnd Function",
     true, "Trip|At the beach|/photos/beach.jpg|7"},
    {"JScript: true is 1", 3, "function F() { return true; }", true, "1"},
    {"VBScript: True is 1", 2, "Function F(a, b, c)\nF = True\nEnd Function", true, "1"},
    {"JScript: a fraction", 3, "function F() { return 2.5; }", true, "2.5"},
    {"VBScript: a whole number", 2, "Function F(a, b, c)\nF = 6 * 7\nEnd Function", true, "42"},
    {"JScript: nothing returned", 3, "function F() { }", true, ""},
    {"VBScript: nothing returned", 2, "Function F(a, b, c)\nEnd Function", true, ""},
    {"JScript: global code runs first", 3, "var prefix = 'p:';\nfunction F() { return prefix + App.sName; }", true, "p:Application"},
    {"VBScript: App is a global name", 2, "Function F(a, b, c)\nF = App.sName & \"/\" & myWScript.App.sName\nEnd Function", true,
     "Application/Application"},
    {"JScript: a routine that does not exist", 3, "function G() { return 1; }", false, "Error:80020006: Unknown name."},
    {"VBScript: a routine that does not exist", 2, "Function G(a, b, c)\nEnd Function", false, "Error:80020006: Unknown name."},
    {"JScript: a run-time error in the routine", 3, "function F(alb) { return alb.nothing; }", false,
     "Error:800a01b6: Object doesn't support this property or method"},
    {"VBScript: a run-time error in the routine", 2, "Function F(alb, b, c)\nF = 1 / 0\nEnd Function", false,
     "Error:800a000b: Division by zero"},
    {"VBScript: a script that does not parse says why", 2, "Function F(alb, b, c)\nF = (1 +\nEnd Function", false,
     "Error:800a03ff: Expected expression"},
    {"JScript: myWScript.App refuses writes", 3, "function F() { try { myWScript.App = 1; } catch (e) { return e.number & 0xFFFF; } }",
     true, "383"},
    {"JScript: HostCreateObject wants a text", 3, "function F() { try { HostCreateObject(5); } catch (e) { return (e.number >>> 0).toString(16); } }",
     true, "80070057"},
    {"JScript: HostCreateObject makes the program's objects", 3, "function F() { return HostCreateObject('Quirvel.Probe').sName; }",
     true, "probe"},
    {"VBScript: HostCreateObject refuses other names, an invalid argument being error 5 in the language", 2,
     "Function F(a, b, c)\nOn Error Resume Next\nHostCreateObject \"WScript.Shell\"\nF = Err.Number & \" \" & Err.Description\nEnd Function",
     true, "5 Invalid procedure call or argument"},
};

INSTANTIATE_TEST_SUITE_P(Table, CallScriptFunctionCases, testing::ValuesIn(kCalls), testing_support::NameFromWhat());

TEST_F(ScriptHostTest, EmptyScriptOrRoutineRunsNothing) {
  EXPECT_FALSE(call(QString(), 3).ok);
  // The script is valid here, so only the empty routine name stops it. The text stays empty too:
  // nothing ran, so there is no error to describe.
  const ScriptHost::CallResult r = call(QStringLiteral("function F() { return 1; }"), 3, QString());
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.text.isEmpty());
}

TEST_F(ScriptHostTest, ErrorsGoToTheTraceWithTheirLine) {
  struct Case {
    int language;
    const char *script;
    // The end expected of the first trace line. The first two scripts fail while being parsed and
    // the last one while running, yet all three must report the line in the same way.
    const char *lineEnd;
  } cases[] = {
      {2, "Function F(a, b, c)\n  Dim x\n  x = = 1\nEnd Function", "Line:3"},
      {3, "function F() {\n  var x;\n  x = = 1;\n}", "Line:3"},
      {3, "function F() {\n\n  return missingName;\n}", "Line:3"},
  };
  for (const Case &c : cases) {
    QStringList trace;
    // Starts at a number that is no line, so a signal that never comes cannot pass for a marked
    // line.
    int marked = -2;
    ScriptRunner runner(true);
    // The trace gets other lines as well; only those with the error icon are kept, so `trace[0]`
    // is the first error.
    QObject::connect(&runner, &ScriptRunner::traceLineAdded, [&](const QString &t, int, int icon) {
      if (icon == ScriptRunner::kErrorIcon) trace << t;
    });
    QObject::connect(&runner, &ScriptRunner::errorLineSet, [&](int line) { marked = line; });
    ASSERT_TRUE(runner.setScript(QString::fromUtf8(c.script), c.language));
    runner.setNamedObject(QStringLiteral("F"), app, nullptr, 0);
    runner.onRun();
    EXPECT_FALSE(runner.succeeded()) << c.script;
    ASSERT_FALSE(trace.isEmpty()) << c.script;
    EXPECT_TRUE(trace[0].startsWith(QStringLiteral("---> "))) << trace[0].toStdString();
    EXPECT_TRUE(trace[0].endsWith(QString::fromUtf8(c.lineEnd))) << trace[0].toStdString();
    // The trace counts lines from 1 and the runner from 0, so "Line:3" and 2 are the same line.
    EXPECT_EQ(marked, 2) << c.script;
    EXPECT_EQ(runner.errorLine(), 2);
    // A failed script must not leave its engine running.
    EXPECT_FALSE(runner.isRunning());
  }
}

TEST_F(ScriptHostTest, RunAndStopClearedKeepsTheEngineRunningUntilStopped) {
  ScriptRunner runner;
  // Collects only the running flag of each signal; the second flag is ignored.
  QList<bool> states;
  QObject::connect(&runner, &ScriptRunner::stateChanged, [&](bool running, bool) { states << running; });
  // Without this the engine would stop as soon as the script's global code ended. Cleared, it
  // stays up with nothing executing, hence running but not executing below.
  runner.setRunAndStop(false);
  ASSERT_TRUE(runner.setScript(QStringLiteral("var x = 1;"), scriptlang::kJScript));
  EXPECT_TRUE(runner.onRun());
  EXPECT_TRUE(runner.isRunning());
  EXPECT_FALSE(runner.isExecuting());
  runner.onRun();  // the button now stops
  EXPECT_FALSE(runner.isRunning());
  EXPECT_TRUE(runner.succeeded());
  // The two runs together give three signals, and only the last one reports a stopped engine.
  EXPECT_EQ(states, (QList<bool>{true, true, false}));
}

TEST_F(ScriptHostTest, AnEngineThatDoesNotExistIsReported) {
  // Queued before the run, because the failure opens a message box that needs an answer.
  messages.answers = {mb::IDOK};
  ScriptRunner runner;
  // Setting a script for a missing engine succeeds; the failure comes only when `onRun` tries to
  // create the engine.
  ASSERT_TRUE(runner.setScript(QStringLiteral("x"), scriptlang::kProfileEngineBase + 1));
  EXPECT_FALSE(runner.onRun());
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("Failed to create script engine.")));
  EXPECT_FALSE(host.IsEngineInstalled(101));
  EXPECT_TRUE(host.IsEngineInstalled(2));
  EXPECT_TRUE(host.IsEngineInstalled(3));
}

TEST_F(ScriptHostTest, ScriptFilesChooseTheirLanguageByExtension) {
  testing_support::TempDir dir;
  // With -1 or 1 as the language, the script argument is the path of a file and the extension
  // decides. The capital letters show that case does not matter.
  dir.write(QStringLiteral("a.JS"), "function F(alb, pic, n) { return 'js ' + n; }");
  dir.write(QStringLiteral("b.vbs"), "Function F(alb, pic, n)\r\nF = \"vbs \" & n\r\nEnd Function\r\n");
  dir.write(QStringLiteral("noextension"), "x");
  EXPECT_EQ(call(dir.file(QStringLiteral("a.JS")), -1).text, QStringLiteral("js 7"));
  EXPECT_EQ(call(dir.file(QStringLiteral("b.vbs")), 1).text, QStringLiteral("vbs 7"));
  EXPECT_TRUE(messages.shown.isEmpty());
  // Queued only now, since the two known extensions above must not have asked anything.
  messages.answers = {mb::IDOK};
  EXPECT_FALSE(call(dir.file(QStringLiteral("noextension")), -1).ok);
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_EQ(messages.shown[0].text, QStringLiteral("Unknown script type "));
  // A file that is not there fails without asking anything.
  EXPECT_FALSE(call(dir.file(QStringLiteral("gone.js")), -1).ok);
  // Still the one message from before: a missing file is noticed before its type is questioned.
  EXPECT_EQ(messages.shown.size(), 1);
}

// Engines named in the profile are read in order up to the first empty or incomplete value; a
// script file with one's extension (in any case) is taken as its language, and its run ends with
// the message that the engine cannot be created, written to the log as well.
TEST_F(ScriptHostTest, EnginesOfTheProfileAreListedAndTheirScriptsSayTheEngineIsMissing) {
  const struct {
    const char *value;
    // An incomplete value is refused but keeps what was read: "RubyScript|Ruby" sets the id and
    // the name and leaves the extension empty. Doubled bars count as one, so
    // "PerlScript.Secure||Secure Perl||.pls" still has three parts.
    bool valid;
    const char *progId, *name, *extension;
  } values[] = {
      {"PerlScript|Perl scripts|.pl", true, "PerlScript", "Perl scripts", ".pl"},
      {"PerlScript.Secure||Secure Perl||.pls", true, "PerlScript.Secure", "Secure Perl", ".pls"},
      {"RubyScript|Ruby", false, "RubyScript", "Ruby", ""},
      {"", false, "", "", ""},
  };
  for (const auto &v : values) {
    ScriptEngineInfo engine;
    EXPECT_EQ(engine.Parse(QString::fromUtf8(v.value), 101), v.valid) << v.value;
    EXPECT_EQ(engine.sProgId, QString::fromUtf8(v.progId));
    EXPECT_EQ(engine.sName, QString::fromUtf8(v.name));
    EXPECT_EQ(engine.GetExtension(), QString::fromUtf8(v.extension));
  }
  // Reading stops at the first value that does not parse: the fourth engine is never reached.
  theApp.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("ScriptEngine1"), QStringLiteral("PerlScript|Perl|.pl"));
  theApp.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("ScriptEngine2"), QStringLiteral("PerlScript.Secure|Secure Perl|.pls"));
  // Has no extension and therefore ends the list, although the fourth value is complete.
  theApp.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("ScriptEngine3"), QStringLiteral("RubyScript|Ruby"));
  theApp.WriteProfileString(QStringLiteral("Settings"), QStringLiteral("ScriptEngine4"), QStringLiteral("TclScript|Tcl|.tcl"));
  // Fills in the service that loads the engines, so it has to come before the call through
  // `Services()`.
  InstallScriptHost();
  ASSERT_TRUE(Services().loadScriptEngines);
  Services().loadScriptEngines();
  // A reference to the program's own list and not a copy, so it is empty once the list is cleared
  // at the end.
  const QList<ScriptEngineInfo> &engines = ProfileScriptEngines();
  ASSERT_EQ(engines.size(), 2);
  // The id follows the number of the profile key: ScriptEngine1 is 101 and ScriptEngine2 is 102.
  EXPECT_EQ(engines[1].nId, 102);
  EXPECT_EQ(ProfileScriptEngine(102), &engines[1]);
  EXPECT_EQ(ProfileScriptEngine(103), nullptr);

  testing_support::TempDir dir;
  // The capital name has to match the extension ".pls" of the second engine.
  dir.write(QStringLiteral("TEST.PLS"), "print 'hello';");
  dir.write(QStringLiteral("x.tcl"), "puts hello");
  const QString before = QDir::currentPath();
  // Quirvel.log is written to the current folder, so the test moves into its own folder to find it
  // there.
  QDir::setCurrent(dir.path());
  const int debug = theApp.settings().nDebug;
  // Debug output is switched on for this run so that the log is written; the old value is put back
  // below.
  theApp.settings().nDebug = 1;
  ScriptRunner runner(true);
  ASSERT_TRUE(runner.setScript(dir.file(QStringLiteral("TEST.PLS")), scriptlang::kFileAlt));
  // The file type is settled when the script is set, before any attempt to create the engine.
  EXPECT_EQ(runner.language(), 102);
  EXPECT_FALSE(runner.onRun());
  ASSERT_EQ(messages.shown.size(), 1);
  EXPECT_EQ(messages.shown[0].text,
            QStringLiteral("Failed to create script engine. Cannot execute script.\nScript engine not installed ?"));
  EXPECT_TRUE(dir.read(QStringLiteral("Quirvel.log")).contains("Failed to create script engine."));
  // An extension no engine claims is still unknown.
  EXPECT_FALSE(runner.setScript(dir.file(QStringLiteral("x.tcl")), scriptlang::kFileAlt));
  EXPECT_EQ(messages.shown.last().text, QStringLiteral("Unknown script type "));
  theApp.settings().nDebug = debug;
  // The temporary folder is removed when the test ends, so it must no longer be the current one by
  // then.
  QDir::setCurrent(before);
  // The list is program-wide; engines left in it would be known to the tests that follow.
  ProfileScriptEngines().clear();
}

TEST_F(ScriptHostTest, PostedRequestsFromAnotherThreadRunOnTheUserInterfaceThread) {
  std::thread poster([&] {
    // The third argument asks only for editing and the fourth posts the request instead of sending
    // it. The requests come by both routes, `RunScript` and `PostRequest`, one in each language.
    host.RunScript(QStringLiteral("HostCreateObject('Quirvel.Probe');"), scriptlang::kJScript, false, true, false);
    QuirvelScriptHost::PostRequest(
        ScriptRequest{QStringLiteral("HostCreateObject \"Quirvel.Probe\""), false, false, scriptlang::kVBScript});
  });
  // After the join both requests are certain to be queued. This thread has not handled events
  // since, so the count must still be 0.
  poster.join();
  EXPECT_EQ(probes.load(), 0);  // posted: nothing ran yet
  // Waiting handles this thread's events, which is what lets the posted requests run; the limit is
  // ten seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return probes.load() == 2; }, 10000));
  EXPECT_EQ(probeThread, QCoreApplication::instance()->thread());
  // A request sent (not posted) runs before the call returns; an edit-only one never runs.
  host.RunScript(QStringLiteral("HostCreateObject('Quirvel.Probe');"), scriptlang::kJScript, false, false, false);
  // No waiting is needed here: the count went from 2 to 3 within the call.
  EXPECT_EQ(probes.load(), 3);
  host.RunScript(QStringLiteral("HostCreateObject('Quirvel.Probe');"), scriptlang::kJScript, true, false, true);
  EXPECT_EQ(probes.load(), 3);
}

TEST_F(ScriptHostTest, AFailedRequestGoesToTheWindowTheProgramGives) {
  QList<ScriptRunner *> shown;
  // The opener receives the runner of the failed request and keeps it, so from then on the test
  // has to delete it.
  host.setWindowOpener([&](ScriptRunner *runner, bool) {
    shown << runner;
    // Returns the runner itself in place of a window.
    return static_cast<QObject *>(runner);
  });
  host.RunScript(QStringLiteral("var a = 1;\nvar b = ;"), scriptlang::kJScript, false, false, false);
  ASSERT_EQ(shown.size(), 1);
  // Lines count from 0, so this is the second line, where the value after the equals sign is
  // missing.
  EXPECT_EQ(shown[0]->errorLine(), 1);
  EXPECT_FALSE(shown[0]->succeeded());
  delete shown[0];
}

TEST_F(ScriptHostTest, DisplayStringScriptsRunInBothLanguagesOnceAllowed) {
  testing_support::TempDir dir;
  dir.write(QStringLiteral("caption.js"), "function Caption(alb, pic, n) { return pic.sName.toUpperCase() + ' ' + n; }");
  dir.write(QStringLiteral("caption.vbs"), "Function Caption(alb, pic, n)\r\n  Caption = LCase(pic.sName) & \" \" & n\r\nEnd Function\r\n");
  // The permission is stored under the album's path, so the album needs one before anything is
  // asked.
  album.SetPathName(dir.file(QStringLiteral("Trip.alb")), false);
  // Display strings find the script host through the services; the previous one returns when the
  // test ends.
  ScopedValue<ScriptHost *> installed(Services().scriptHost, &host);
  // Puts the script's result between angle brackets, so that a script that did not run shows as
  // "<>".
  auto expand = [&](const QString &file) {
    QString out;
    ExpandDisplayString(nullptr, &album, picture, QStringLiteral("<%SF[") + dir.file(file) + QStringLiteral(",Caption]>"), out);
    return out;
  };
  // Refused: nothing runs, and the answer holds.
  messages.answers = {mb::IDNO};
  EXPECT_EQ(expand(QStringLiteral("caption.js")), QStringLiteral("<>"));
  EXPECT_EQ(expand(QStringLiteral("caption.vbs")), QStringLiteral("<>"));
  // The second expansion asked nothing, as the No to the first covers the album.
  EXPECT_EQ(messages.shown.size(), 1);
  // Allowed: both languages run.
  SetAlbumScriptPermission(album.GetPathName(), ScriptPermission::Unknown);
  messages.answers = {mb::IDYES};
  // The album now names both scripts in one of its own display strings.
  album.sDSThumbnail = QStringLiteral("%SF[") + dir.file(QStringLiteral("caption.js")) + QStringLiteral(",Caption] %SF[") +
                       dir.file(QStringLiteral("caption.vbs")) + QStringLiteral(",Caption]");
  // The number is 0 here because the display string makes the call, not the fixture's helper that
  // passes 7.
  EXPECT_EQ(expand(QStringLiteral("caption.js")), QStringLiteral("<AT THE BEACH 0>"));
  EXPECT_EQ(expand(QStringLiteral("caption.vbs")), QStringLiteral("<at the beach 0>"));
  // One box for the No and one for the Yes make 2.
  EXPECT_EQ(messages.shown.size(), 2) << "one Yes covers both of the album's scripts";
  // Clears the stored answer so that it does not outlast the test.
  SetAlbumScriptPermission(album.GetPathName(), ScriptPermission::Unknown);
}

}  // namespace
