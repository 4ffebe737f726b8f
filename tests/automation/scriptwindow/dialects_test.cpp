// Scripts in the dialects real scripts use, run as the Run script window runs them: every row of
// the engines' dialect tables with Main's value traced, an error shown with its line; and a user's
// script that walks the album with p.Next and turns the Unix times of its pictures into dates, in
// both languages.
#include <gtest/gtest.h>

#include "core/albumdoc.h"
#include "core/picture.h"
#include "tests/automation/dialectcases.h"
#include "tests/automation/scriptwindow/scriptwindowtest.h"
#include "windows/quirvelview.h"

namespace scriptwindow_test {
namespace {

class ScriptDialects : public ScriptWindowFixture {
 protected:
  // Runs the script in a new Run script window and gives its trace.
  QStringList RunInWindow(const QString &script, int language) {
    CRunScriptDlg *w = OpenRunScriptWindow(Frame());
    EXPECT_TRUE(w->SetScript(script, language));
    w->OnRun();
    Flush();
    const QStringList trace = Trace(w);
    delete w;
    Flush();
    return trace;
  }
  void RunTable(const dialect::Case *cases, std::size_t count, int language, const QString &traceMain) {
    for (std::size_t i = 0; i < count; ++i) {
      const dialect::Case &c = cases[i];
      const QStringList trace = RunInWindow(QString::fromUtf8(c.script) + traceMain, language);
      const QString expected = QString::fromUtf8(c.expected);
      if (!expected.startsWith(QLatin1String("error "))) {
        EXPECT_EQ(trace, QStringList{dialect::tracedText(c.expected)}) << c.what;
        continue;
      }
      // "error N line L: description": the trace ends with the error at its line.
      const QString line = expected.section(u' ', 3, 3).chopped(1);
      const QString description = expected.section(QStringLiteral(": "), 1);
      ASSERT_FALSE(trace.isEmpty()) << c.what;
      EXPECT_TRUE(trace.last().startsWith(QStringLiteral("---> "))) << c.what;
      EXPECT_TRUE(trace.last().contains(u'\t' + description + u'\t')) << c.what << ": " << trace.last().toStdString();
      EXPECT_TRUE(trace.last().endsWith(QStringLiteral("Line:") + line)) << c.what << ": " << trace.last().toStdString();
    }
  }
};

TEST_F(ScriptDialects, VBScriptAsTheWindowRunsIt) {
  RunTable(dialect::kVbScript, std::size(dialect::kVbScript), 2, QStringLiteral("\nApp.Trace Main()\n"));
}

TEST_F(ScriptDialects, JScriptAsTheWindowRunsIt) {
  RunTable(dialect::kJScript, std::size(dialect::kJScript), 3, QStringLiteral("\nApp.Trace(Main());\n"));
}

TEST_F(ScriptDialects, AUserScriptWalksTheAlbumWithNextAndConvertsUnixTimes) {
  CQuirvelView *view = NewAlbumView();
  AddFilesByDialog(view, {WriteJpeg(QStringLiteral("a.jpg")), WriteJpeg(QStringLiteral("b.jpg")),
                          WriteJpeg(QStringLiteral("c.jpg"))});
  int day = 0;
  for (MyPicture *p = view->GetAlbum()->pFirstPicture; p; p = p->pNext) p->lFileTime = 1700000000 + 86400 * day++;
  ASSERT_EQ(day, 3);

  const QString vbs = QStringLiteral(
      "' Lists each picture with the date of its file, from the Unix time the album keeps.\r\n"
      "Dim alb, p, stamp\r\n"
      "Set alb = App.GetCurrentAlbum()\r\n"
      "Set p = alb.GetPicture(0)\r\n"
      "Do While Not p Is Nothing\r\n"
      "  stamp = DateAdd(\"s\", p.lFileTime, \"01/01/1970 00:00:00\")\r\n"
      "  App.Trace p.sShortFileName & \" \" & stamp\r\n"
      "  Set p = p.Next\r\n"
      "Loop\r\n");
  EXPECT_EQ(RunInWindow(vbs, 2), (QStringList{QStringLiteral("a.jpg 11/14/2023 10:13:20 PM"),
                                               QStringLiteral("b.jpg 11/15/2023 10:13:20 PM"),
                                               QStringLiteral("c.jpg 11/16/2023 10:13:20 PM")}));

  const QString js = QStringLiteral(
      "var alb = App.GetCurrentAlbum();\n"
      "for (var p = alb.GetPicture(0); p != null; p = p.Next) {\n"
      "  var d = new Date(p.lFileTime * 1000);\n"
      "  App.Trace(p.sShortFileName + \" \" + (d.getUTCMonth() + 1) + \"/\" + d.getUTCDate() + \"/\" + d.getUTCFullYear() +\n"
      "            \" \" + d.getUTCHours() + \":\" + d.getUTCMinutes());\n"
      "}\n");
  EXPECT_EQ(RunInWindow(js, 3), (QStringList{QStringLiteral("a.jpg 11/14/2023 22:13"), QStringLiteral("b.jpg 11/15/2023 22:13"),
                                             QStringLiteral("c.jpg 11/16/2023 22:13")}));
}

}  // namespace
}  // namespace scriptwindow_test
