// Scripts that would take the program down: ones that eat memory end with an error instead of
// ending the program, and ones that never give the window a turn are stopped from the window (Esc,
// the Stop button, closing it) while the windows go on painting.
#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

#include "automation/scripthost.h"
#include "automation/scriptwindow/scripteditor.h"
#include "core/albumdoc.h"
#include "core/services.h"
#include "tests/automation/scriptwindow/scriptwindowtest.h"
#include "tests/support/testsupport.h"
#include "windows/controls/reportlistbox.h"
#include "windows/mainframe.h"

namespace scriptwindow_test {
namespace {

class RunawayScripts : public ScriptWindowFixture {
 protected:
  void SetUp() override {
    ScriptWindowFixture::SetUp();
    // A script may take this much; the machine's gigabyte would only make the test slower.
    ScriptRunner::setMemoryLimit(std::uint64_t(256) << 20);
  }
  void TearDown() override {
    ScriptRunner::setMemoryLimit(std::uint64_t(1) << 30);
    ScriptWindowFixture::TearDown();
  }
  // Main's result or error through the script host, as the album's scripts run.
  ScriptHost::CallResult Call(int language, const QString &script) {
    if (!album) album = Album(NewAlbumView());
    return Services().scriptHost->CallScriptFunction(script, QStringLiteral("Main"), album, nullptr, 0, language);
  }
  // Does `act` once the script has run for a while, from the window's event loop.
  static void Later(std::function<void()> act) { QTimer::singleShot(400, QCoreApplication::instance(), std::move(act)); }

  CQuirvelDoc *album = nullptr;
};

TEST_F(RunawayScripts, ScriptsThatEatMemoryEndWithAnErrorAndTheProgramGoesOn) {
  // In JScript the first of these ended the program with a fault and the second aborted it.
  const struct {
    int language;
    const char *body;
  } cases[] = {
      {3, "new Array(1e9).fill(0);"},
      {3, "var s = 'ab'; for (;;) { s = s + s; s.indexOf('z'); }"},
      {3, "return 'ab'.repeat(1e9).length;"},
      {3, "var a = []; a.length = 4e9; a.forEach(function () {}); return 1;"},
      {3, "var a = []; for (;;) a.push({n: a.length, s: 'item ' + a.length});"},
      {3, "return JSON.stringify(new Array(5e7)).length;"},
      {2, "s = \"ab\"\r\nDo\r\n  s = s & s\r\nLoop"},
      {2, "Dim items()\r\nk = 0\r\nDo\r\n  k = k + 1\r\n  ReDim Preserve items(k)\r\n  items(k) = Space(1000)\r\nLoop"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.body);
    const QString script = c.language == 3
                               ? QStringLiteral("function Main(a, p, n) {\n%1\n}\n").arg(QString::fromUtf8(c.body))
                               : QStringLiteral("Function Main(a, p, n)\r\n%1\r\nEnd Function\r\n").arg(QString::fromUtf8(c.body));
    const ScriptHost::CallResult r = Call(c.language, script);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.text.contains(QStringLiteral("Out of memory")) || r.text.contains(QStringLiteral("Out of string space")))
        << r.text.toStdString();
    Flush();
  }
  // The program still runs scripts.
  const ScriptHost::CallResult after = Call(3, QStringLiteral("function Main(a, p, n) { return 'still here'; }"));
  EXPECT_TRUE(after.ok);
  EXPECT_EQ(after.text, QStringLiteral("still here"));
}

TEST_F(RunawayScripts, AScriptThatNeverEndsIsStoppedByEscWhileTheWindowsPaint) {
  // Started by -script, a custom tool or a hot key, such a script froze the window: neither
  // closing it nor Esc stopped it.
  const struct {
    int language;
    const char *script;
  } cases[] = {
      {3, "function Main(a, p, n) {\n  while (true) {}\n}\n"},
      {3, "function Main(a, p, n) {\n  for (var i = 0;; ++i) {\n    var s = 'x' + i;\n  }\n}\n"},
      // Text run through eval or made a function gets its turns as the script's own text does.
      {3, "function Main(a, p, n) {\n  eval('while (true) {}');\n}\n"},
      {3, "function Main(a, p, n) {\n  Function.prototype.constructor('for (;;) {}')();\n}\n"},
      {2, "Function Main(a, p, n)\r\nDo\r\nLoop\r\nEnd Function\r\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.script);
    QWidget canvas;
    canvas.resize(40, 40);
    canvas.show();
    testing_support::PaintCounter painted;
    canvas.installEventFilter(&painted);
    Later([&canvas] { canvas.update(); });
    QTimer::singleShot(800, Frame(), [this] { QTest::keyClick(Frame(), Qt::Key_Escape); });
    QElapsedTimer clock;
    clock.start();
    const ScriptHost::CallResult r = Call(c.language, QString::fromUtf8(c.script));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.text.contains(QStringLiteral("stopped"))) << r.text.toStdString();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_GT(painted.count, 0) << "the windows paint while the script runs";
    Flush();
  }
}

TEST_F(RunawayScripts, TheStopButtonOfTheWindowStopsIt) {
  CRunScriptDlg *w = OpenRunScriptWindow(Frame());
  w->resize(640, 480);
  Flush();
  for (int language : {3, 2}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(w->SetScript(language == 3 ? QStringLiteral("var n = 0;\nwhile (true) {\n  n++;\n}\n")
                                           : QStringLiteral("Do\r\nLoop\r\n"),
                             language));
    // Other input waits for the script: the editor is not typed into.
    Later([w] {
      QTest::keyClicks(w->Editor(), QStringLiteral("typed"));
      QTest::mouseClick(w->RunButton(), Qt::LeftButton);
    });
    w->OnRun();
    EXPECT_FALSE(w->Runner()->isExecuting());
    EXPECT_FALSE(w->EditorText().contains(QStringLiteral("typed")));
    const QStringList trace = Trace(w);
    EXPECT_TRUE(!trace.isEmpty() && trace.last().contains(QStringLiteral("stopped"))) << trace.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w->RunButton()->text(), QStringLiteral("&Run"));
  }
  delete w;
}

TEST_F(RunawayScripts, ClosingTheMainWindowStopsItAndLeavesTheWindowOpen) {
  Later([this] {
    QCloseEvent close;
    QCoreApplication::sendEvent(Frame(), &close);
  });
  const ScriptHost::CallResult r = Call(3, QStringLiteral("function Main(a, p, n) {\n  while (true) {}\n}\n"));
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.text.contains(QStringLiteral("stopped"))) << r.text.toStdString();
  EXPECT_TRUE(Frame()->isVisible());
}

}  // namespace
}  // namespace scriptwindow_test
