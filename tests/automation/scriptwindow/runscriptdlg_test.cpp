// The Run script window as the user drives it: a script run from the window with its trace and
// its error (with the line marked, and a click on the error going to it) in both languages, Stop
// of a script left running, loading and saving script files, the history kept in the profile,
// the question before a modified script is dropped, the trace saved as UTF-16 lines, the splitter's
// limits, the windows that requests open, saved scripts keeping their line ends, new script colours
// and font from the setup sheet reaching the open windows, and a screenshot of the window in the
// test output.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include "automation/scriptwindow/scripteditor.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "settings/setuppages.h"
#include "settings/setupsheet.h"
#include "tests/automation/scriptwindow/scriptwindowtest.h"
#include "tests/support/testsupport.h"
#include "windows/controls/colorbutton.h"
#include "windows/controls/reportlistbox.h"
#include "windows/fontchooser.h"

namespace scriptwindow_test {
namespace {

class RunScriptWindow : public ScriptWindowFixture {
 protected:
  CRunScriptDlg *Open() {
    CRunScriptDlg *w = OpenRunScriptWindow(Frame());
    w->resize(640, 480);
    Flush();
    return w;
  }
  QString WriteScript(const QString &name, const QByteArray &bytes) {
    const QString path = QDir(dir.path()).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  static QByteArray Read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

struct RunCase {
  int language;
  const char *script;
  int errorLine;  // one-based, 0 for none
};

TEST_F(RunScriptWindow, RunsTheScriptWithItsTraceAndShowsAnErrorAtItsLine) {
  const RunCase cases[] = {
      {2, "App.Trace \"hello\"\nx = 1\nx = 1 / 0\ny = 2", 3},
      {3, "App.Trace(\"hello\");\nvar x = 1;\nnoSuchFunction(x);\n", 3},
      {2, "App.Trace \"hello\"\nx = 1\ny = )\n", 3},
      {3, "App.Trace(\"hello\");\nvar x = 1;\nvar y = );\n", 3},
      {2, "App.Trace \"hello\"\nApp.Trace \"again\"", 0},
  };
  for (const RunCase &c : cases) {
    CRunScriptDlg *w = Open();
    ASSERT_TRUE(w->SetScript(QString::fromUtf8(c.script), c.language));
    EXPECT_EQ(w->Language(), c.language);
    w->Editor()->moveCursor(QTextCursor::Start);
    QTest::mouseClick(w->RunButton(), Qt::LeftButton);
    Flush();
    const QStringList trace = Trace(w);
    const bool syntaxError = QByteArray(c.script).contains(')') && QByteArray(c.script).contains("= )");
    // A script that does not compile runs nothing.
    EXPECT_EQ(trace.contains(QStringLiteral("hello")), !syntaxError) << c.script << trace.join(u'|').toStdString();
    EXPECT_EQ(w->RunButton()->text(), QStringLiteral("&Run"));
    EXPECT_FALSE(w->Runner()->isRunning());
    if (c.errorLine == 0) {
      EXPECT_EQ(trace, (QStringList{QStringLiteral("hello"), QStringLiteral("again")}));
      EXPECT_EQ(w->Editor()->MarkedErrorLine(), -1);
      delete w;
      continue;
    }
    ASSERT_FALSE(trace.isEmpty());
    EXPECT_TRUE(trace.last().startsWith(QStringLiteral("---> "))) << trace.last().toStdString();
    EXPECT_TRUE(trace.last().endsWith(QStringLiteral("\t\tLine:%1").arg(c.errorLine))) << trace.last().toStdString();
    EXPECT_EQ(w->TraceList()->LineIconOf(int(trace.size()) - 1), ScriptRunner::kErrorIcon);
    EXPECT_EQ(w->Editor()->MarkedErrorLine(), c.errorLine - 1) << c.script;
    // A click on the error puts the caret on its line.
    w->Editor()->moveCursor(QTextCursor::Start);
    QListWidgetItem *error = w->TraceList()->item(int(trace.size()) - 1);
    const QRect rect = w->TraceList()->visualItemRect(error);
    QTest::mouseClick(w->TraceList()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(w->Editor()->textCursor().blockNumber(), c.errorLine - 1) << c.script;
    // A double click clears the trace.
    QTest::mouseDClick(w->TraceList()->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(w->TraceList()->count(), 0);
    delete w;
  }
}

TEST_F(RunScriptWindow, ARunLeftGoingReadsStopUntilStopped) {
  CRunScriptDlg *w = Open();
  ASSERT_TRUE(w->SetScript(QStringLiteral("var n = 1;\n"), 3));
  w->findChild<QCheckBox *>(QStringLiteral("runAndStop"))->setChecked(false);
  w->OnRun();
  EXPECT_TRUE(w->Runner()->isRunning());
  EXPECT_EQ(w->RunButton()->text(), QStringLiteral("&Stop"));
  EXPECT_FALSE(w->Editor()->isEnabled());
  EXPECT_FALSE(w->findChild<QPushButton *>(QStringLiteral("close"))->isEnabled());
  w->OnRun();
  EXPECT_FALSE(w->Runner()->isRunning());
  EXPECT_EQ(w->RunButton()->text(), QStringLiteral("&Run"));
  EXPECT_TRUE(w->Editor()->isEnabled());
}

// The engines named in the profile are offered in the language list and the file filters; a
// script file of one opens in its language and its run says that the engine cannot be created.
TEST_F(RunScriptWindow, OffersTheEnginesOfTheProfile) {
  ScriptEngineInfo perl;
  ASSERT_TRUE(perl.Parse(QStringLiteral("PerlScript|Perl scripts|.pl"), 101));
  ProfileScriptEngines() = {perl};
  const auto forget = qScopeGuard([] { ProfileScriptEngines().clear(); });
  EXPECT_TRUE(ScriptFileFilters().contains(QStringLiteral("Perl scripts (*.pl)")));
  CRunScriptDlg *w = Open();
  auto *languages = w->findChild<QComboBox *>(QStringLiteral("language"));
  ASSERT_NE(languages, nullptr);
  ASSERT_EQ(languages->count(), 3);
  EXPECT_EQ(languages->itemText(2), QStringLiteral("PerlScript"));
  EXPECT_EQ(languages->itemData(2).toInt(), 101);
  const QString path = WriteScript(QStringLiteral("hello.PL"), "print 'hello';\n");
  ASSERT_TRUE(w->SetScript(path, -1));
  EXPECT_EQ(languages->currentData().toInt(), 101);
  EXPECT_TRUE(w->EditorText().startsWith(QStringLiteral("print 'hello';")));
  testing_support::MessageRecorder messages;
  messages.answers = {mb::IDOK};
  w->OnRun();
  Flush();
  ASSERT_FALSE(messages.shown.isEmpty());
  EXPECT_TRUE(messages.shown.last().text.startsWith(QStringLiteral("Failed to create script engine.")));
  w->close();
  Flush();
}

TEST_F(RunScriptWindow, LoadsAndSavesScriptFiles) {
  const QByteArray vbs = "' caf\xc3\xa9\r\nMsgBox 1\r\n";
  const QString upper = WriteScript(QStringLiteral("a.VBS"), vbs);
  const QString js = WriteScript(QStringLiteral("b.js"), "var a = 1;\r\n");
  CRunScriptDlg *w = Open();
  // The extension chooses the language, without regard to case.
  ASSERT_TRUE(w->SetScript(js, -1));
  EXPECT_EQ(w->Language(), 3);
  ASSERT_TRUE(w->SetScript(upper, -1));
  EXPECT_EQ(w->Language(), 2);
  EXPECT_EQ(w->EditorText(), QString::fromUtf8(vbs));
  EXPECT_EQ(w->ScriptPath(), upper);
  EXPECT_FALSE(w->IsModified());

  // Typing makes it modified; Ctrl+S in the editor saves it back whole.
  w->Editor()->moveCursor(QTextCursor::End);
  QTest::keyClicks(w->Editor(), QStringLiteral("x = 2"));
  EXPECT_TRUE(w->IsModified());
  QTest::keyClick(w->Editor(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(w->IsModified());
  EXPECT_EQ(Read(upper), vbs + "x = 2");
  // Loaded again, the text is what was saved.
  ASSERT_TRUE(w->SetScript(upper, -1));
  EXPECT_EQ(w->EditorText(), QString::fromUtf8(vbs + "x = 2"));

  // A new script goes where the save dialog says.
  const QString fresh = QDir(dir.path()).filePath(QStringLiteral("new.js"));
  w->SetScriptPath(QString());
  w->SetEditorText(QStringLiteral("var b;"));
  {
    view_test::DialogAnswer answer([&](QDialog &d) { return view_test::ChooseFiles(d, {fresh}); });
    w->OnSave();
    EXPECT_EQ(answer.count, 1);
  }
  EXPECT_EQ(Read(fresh), QByteArray("var b;"));
  EXPECT_EQ(w->ScriptPath(), fresh);

  // A file that cannot be read: the user is told, the editor is empty.
  QStringList told;
  ScopedMessageHandler messages([&](const MessageRequest &r) {
    told << r.text;
    return mb::IDOK;
  });
  EXPECT_FALSE(w->SetScript(QDir(dir.path()).filePath(QStringLiteral("missing.js")), -1));
  EXPECT_EQ(told.size(), 1);
  EXPECT_TRUE(w->ErrorFlag());
  EXPECT_EQ(w->EditorText(), QString());
  // A file of no script language is refused.
  EXPECT_FALSE(w->SetScript(WriteScript(QStringLiteral("c.txt"), "x"), -1));
  EXPECT_EQ(told.size(), 2);
}

TEST_F(RunScriptWindow, KeepsTheHistoryInTheProfileAndStartsWithTheLastScript) {
  const QString first = WriteScript(QStringLiteral("one.vbs"), "x = 1\r\n");
  const QString second = WriteScript(QStringLiteral("two.js"), "var y = 2;\r\n");
  CRunScriptDlg *w = Open();
  ASSERT_TRUE(w->SetScript(first, -1));
  ASSERT_TRUE(w->SetScript(second, -1));
  EXPECT_EQ(w->HistoryEntries(), (QStringList{second, first}));
  w->OnClose();
  Flush();
  EXPECT_TRUE(Windows().isEmpty());
  EXPECT_EQ(theApp.GetProfileString(QStringLiteral("Recent Scripts"), QStringLiteral("Script_00")), second);
  EXPECT_EQ(theApp.GetProfileString(QStringLiteral("Recent Scripts"), QStringLiteral("Script_01")), first);

  CRunScriptDlg *again = Open();
  EXPECT_EQ(again->HistoryEntries(), (QStringList{second, first}));
  EXPECT_EQ(again->ScriptPath(), second);
  EXPECT_EQ(again->EditorText(), QStringLiteral("var y = 2;\r\n"));
  // Choosing an entry loads it.
  again->OnHistorySelect(1);
  EXPECT_EQ(again->EditorText(), QStringLiteral("x = 1\r\n"));
  EXPECT_EQ(again->Language(), 2);
}

TEST_F(RunScriptWindow, AsksBeforeAModifiedScriptIsDropped) {
  CRunScriptDlg *w = Open();
  QTest::keyClicks(w->Editor(), QStringLiteral("x = 1"));
  ASSERT_TRUE(w->IsModified());
  int answer = mb::IDCANCEL;
  QStringList asked;
  ScopedMessageHandler messages([&](const MessageRequest &r) {
    asked << r.text;
    return answer;
  });
  w->OnClose();
  Flush();
  EXPECT_EQ(asked, QStringList{QStringLiteral("Script modified, do you want to save it ?")});
  ASSERT_EQ(Windows().size(), 1);
  answer = mb::IDNO;
  w->OnClose();
  Flush();
  EXPECT_TRUE(Windows().isEmpty());
}

TEST_F(RunScriptWindow, SavesTheTraceAsUtf16LinesAndLimitsTheSplit) {
  CRunScriptDlg *w = Open();
  ASSERT_TRUE(w->SetScript(QStringLiteral("App.Trace \"a\u00e9\"\nApp.Trace \"b\""), 2));
  w->OnRun();
  testing_support::TempDir here;
  const QString previous = QDir::currentPath();
  QDir::setCurrent(here.path());
  w->OnSaveTrace();
  QDir::setCurrent(previous);
  const QByteArray bytes = Read(QDir(here.path()).filePath(QStringLiteral("ScriptTrace.log")));
  const QString expected = QStringLiteral("a\u00e9\r\nb\r\n");
  EXPECT_EQ(bytes, QByteArray(reinterpret_cast<const char *>(expected.utf16()), expected.size() * 2));

  w->OnSplitterMoved(0);
  EXPECT_EQ(w->Split(), 99);
  w->OnSplitterMoved(w->height());
  EXPECT_EQ(w->Split(), 1);
  w->OnSplitterMoved(w->height() / 2);
  EXPECT_EQ(w->Split(), 50);
}

TEST_F(RunScriptWindow, TheTraceIsNeverSavedThroughALinkPlantedInTheFolder) {
  CRunScriptDlg *w = Open();
  ASSERT_TRUE(w->SetScript(QStringLiteral("App.Trace \"x\""), 2));
  w->OnRun();
  testing_support::TempDir here;
  ASSERT_TRUE(here.write(QStringLiteral("victim"), "precious"));
  ASSERT_TRUE(QFile::link(here.file(QStringLiteral("victim")), here.file(QStringLiteral("ScriptTrace.log"))));
  const QString previous = QDir::currentPath();
  QDir::setCurrent(here.path());
  testing_support::MessageRecorder messages;
  w->OnSaveTrace();
  QDir::setCurrent(previous);
  EXPECT_EQ(here.read(QStringLiteral("victim")), QByteArray("precious"));
  EXPECT_EQ(messages.shown.size(), 1);  // the user hears that the trace was not saved
}

TEST_F(RunScriptWindow, RequestsOpenAWindowOnlyToEditOrToShowAnError) {
  // Edit only: shown with the script, never run.
  ScriptRequest edit;
  edit.script = QStringLiteral("App.StatusBarText = \"ran\"");
  edit.kind = 2;
  edit.show = true;
  edit.editOnly = true;
  ASSERT_TRUE(QuirvelScriptHost::PostRequest(edit));
  ASSERT_TRUE(WaitFor([] { return Windows().size() == 1; }));
  CRunScriptDlg *w = Windows().first();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->EditorText(), edit.script);
  EXPECT_TRUE(Trace(w).isEmpty());
  delete w;
  Flush();

  // A hidden request that runs well leaves no window.
  ScriptRequest quiet;
  quiet.script = QStringLiteral("var x = 1;");
  quiet.kind = 3;
  ASSERT_TRUE(QuirvelScriptHost::PostRequest(quiet));
  Flush();
  EXPECT_TRUE(Windows().isEmpty());

  // One that fails shows its window with the error, its line marked.
  ScriptRequest failing;
  failing.script = QStringLiteral("x = 1\r\nx = 1 / 0");
  failing.kind = 2;
  ASSERT_TRUE(QuirvelScriptHost::PostRequest(failing));
  ASSERT_TRUE(WaitFor([] { return Windows().size() == 1 && Windows().first()->isVisible(); }));
  w = Windows().first();
  EXPECT_TRUE(Trace(w).last().endsWith(QStringLiteral("Line:2")));
  EXPECT_EQ(w->EditorText(), failing.script);
  ASSERT_NE(w->Editor(), nullptr);
  EXPECT_EQ(w->Editor()->MarkedErrorLine(), 1);
}

TEST_F(RunScriptWindow, SavedScriptsKeepTheLineEndsTheyCameWith) {
  struct Case {
    const char *what;
    const char *name;
    QByteArray bytes;  // empty: a new script, never loaded
    QByteArray saved;  // after "x = 2" was typed on a new last line
  };
  const Case cases[] = {
      {"CR LF stays CR LF", "dos.vbs", "a = 1\r\nb = 2\r\n", "a = 1\r\nb = 2\r\nx = 2"},
      {"LF stays LF", "unix.vbs", "a = 1\nb = 2\n", "a = 1\nb = 2\nx = 2"},
      {"CR stays CR", "mac.js", "var a;\rvar b;\r", "var a;\rvar b;\rx = 2"},
      {"the first line break decides", "mixed.vbs", "a = 1\nb = 2\r\n", "a = 1\nb = 2\nx = 2"},
      {"a file without a line break gets CR LF", "one.vbs", "a = 1", "a = 1\r\nx = 2"},
      {"a new script gets CR LF", "new.vbs", "", "a = 1\r\nx = 2"},
  };
  for (const bool enhanced : {true, false}) {
    for (const Case &c : cases) {
      auto *w = new CRunScriptDlg(nullptr, enhanced, Frame());
      w->EnsureInitialized();
      w->ShowDialog(true);
      QString path = QDir(dir.path()).filePath(QString::fromLatin1(c.name));
      if (c.bytes.isEmpty()) {
        QFile::remove(path);
        w->SetEditorText(QStringLiteral("a = 1"));
        w->SetScriptPath(path);
      } else {
        path = WriteScript(QString::fromLatin1(c.name), c.bytes);
        ASSERT_TRUE(w->SetScript(path, -1)) << c.what;
      }
      QPlainTextEdit *editor = enhanced ? static_cast<QPlainTextEdit *>(w->Editor()) : w->PlainEditor();
      editor->moveCursor(QTextCursor::End);
      if (!editor->toPlainText().endsWith(u'\n')) QTest::keyClick(editor, Qt::Key_Return);
      QTest::keyClicks(editor, QStringLiteral("x = 2"));
      w->OnSave();
      EXPECT_EQ(Read(path), c.saved) << c.what << (enhanced ? " (editor view)" : " (plain editor)");
      EXPECT_FALSE(w->IsModified()) << c.what;
      w->SetModified(false);
      delete w;
    }
  }
}

TEST_F(RunScriptWindow, NewSettingsFromTheSetupSheetReachTheOpenWindows) {
  CRunScriptDlg *view = Open();
  ASSERT_TRUE(view->SetScript(QStringLiteral("App.Trace \"traced\""), 2));
  view->OnRun();
  auto *plain = new CRunScriptDlg(nullptr, false, Frame());
  plain->EnsureInitialized();
  plain->ShowDialog(true);
  // A Run script window that the main frame does not own is not told.
  auto *stray = new CRunScriptDlg(nullptr, true);
  stray->EnsureInitialized();
  stray->ShowDialog(true);
  Flush();
  const QColor oldBackground = stray->Editor()->palette().color(QPalette::Base);
  const QString oldFamily = stray->Editor()->font().family();

  const COLORREF background = RGB(20, 40, 60), normal = RGB(250, 240, 230), keyword = RGB(0, 200, 100);
  view_test::DialogAnswer answer([&](QDialog &d) {
    if (auto *chooser = dynamic_cast<CFontChooserDlg *>(&d)) {
      QFont f = chooser->CurrentFont();
      f.setFamily(QStringLiteral("DejaVu Serif"));
      f.setPointSize(14);
      chooser->SetCurrentFont(f);
      return int(QDialog::Accepted);
    }
    auto &sheet = dynamic_cast<CSetupPropSheet &>(d);
    sheet.show();
    EXPECT_TRUE(sheet.SetActivePage(sheet.ColorPage()));
    CSetupColorPage *colors = sheet.ColorPage();
    colors->ColorButton(4)->SetColor(normal);
    colors->ColorButton(5)->SetColor(background);
    colors->ColorButton(7)->SetColor(keyword);
    colors->OnScriptFont();
    sheet.GetButton(ids::IDOK)->click();
    return sheet.result();
  });
  EXPECT_EQ(RunSetupSheet(Frame(), 0), int(QDialog::Accepted));
  EXPECT_EQ(answer.count, 2);
  ASSERT_EQ(theApp.settings().clrColorScriptBk, background);
  const QString family = theApp.settings().lfScriptFont.lfFaceName;
  // The windows take the change when they get to the posted command.
  ASSERT_TRUE(WaitFor([&] { return view->Editor()->palette().color(QPalette::Base) == ColorFromRef(background); }));
  Flush();
  EXPECT_EQ(view->Editor()->palette().color(QPalette::Text), ColorFromRef(normal));
  EXPECT_EQ(view->Editor()->Highlighter()->GetScriptColor(kColorKeyword), ColorFromRef(keyword));
  EXPECT_EQ(view->Editor()->font().family(), family);
  EXPECT_EQ(plain->PlainEditor()->font().family(), family);
  for (CRunScriptDlg *w : {view, plain}) {
    const QImage trace = w->TraceList()->viewport()->grab().toImage();
    EXPECT_EQ(trace.pixelColor(trace.width() - 2, trace.height() - 2), ColorFromRef(background));
  }
  EXPECT_EQ(stray->Editor()->palette().color(QPalette::Base), oldBackground);
  EXPECT_EQ(stray->Editor()->font().family(), oldFamily);
  delete stray;
}

TEST_F(RunScriptWindow, ScreenshotOfAColouredScriptAndItsTrace) {
  CRunScriptDlg *w = Open();
  w->resize(720, 520);
  ASSERT_TRUE(w->SetScript(QStringLiteral("' Lists the album's pictures\r\nDim a, i\r\nSet a = App.GetCurrentAlbum()\r\n"
                                          "For i = 0 To 2\r\n  App.Trace \"Picture \" & i\r\nNext\r\nx = 1 / 0\r\n"),
                           2));
  w->OnRun();
  Flush();
  const QImage shot = w->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(QDir(testing_support::testOutputDir()).filePath(QStringLiteral("run_script_window.png"))));
  // The keywords are drawn in their blue, the comment in its green.
  bool blue = false, green = false;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      blue = blue || (c.blue() > 200 && c.red() < 60 && c.green() < 60);
      green = green || (c.green() > 100 && c.red() < 40 && c.blue() < 40);
    }
  EXPECT_TRUE(blue);
  EXPECT_TRUE(green);
}

}  // namespace
}  // namespace scriptwindow_test
