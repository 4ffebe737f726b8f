// The script editor: the colouring of both languages as a table of snippets, each line painted
// as one letter per character (K keyword, C comment, S string, # number, P preprocessor, . normal
// text), states carried over lines, the language switched under a text, and the editor's own
// operations (whole text, the marked error line and the scrolling it does).
#include <gtest/gtest.h>

#include <QtGui/QTextBlock>
#include <QtGui/QTextLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include "automation/scripthost.h"
#include "automation/scriptwindow/scripteditor.h"

namespace {

// Each line of the editor, one letter per character, lines joined by "|".
QString Paint(const CMyCrystalView &view) {
  const ScriptHighlighter &h = *view.Highlighter();
  const std::pair<int, QChar> codes[] = {{kColorKeyword, u'K'}, {kColorComment, u'C'}, {kColorString, u'S'},
                                         {kColorNumber, u'#'}, {kColorPreprocessor, u'P'}};
  QStringList lines;
  for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
    QString line(b.length() - 1, u'.');
    for (const QTextLayout::FormatRange &r : b.layout()->formats()) {
      QChar code = u'.';
      for (const auto &[index, c] : codes)
        if (r.format.foreground().color() == h.GetScriptColor(index)) code = c;
      for (int i = r.start; i < r.start + r.length && i < line.size(); ++i) line[i] = code;
    }
    lines << line;
  }
  return lines.join(u'|');
}

struct Snippet {
  int language;
  const char *text;
  const char *paint;
};

class ScriptEditor : public ::testing::Test {
 protected:
  QString Colour(int language, const QString &text) {
    view.SetLanguage(language);
    view.setPlainText(text);
    return Paint(view);
  }
  CMyCrystalView view;
};

TEST_F(ScriptEditor, ColoursEachLanguageByItsOwnRules) {
  const Snippet snippets[] = {
      // VBScript: keywords without regard to case, comments from a quote or Rem, "&H" numbers.
      {2, "Dim x = 5 ' hi", "KKK.....#.CCCC"},
      {2, "If x Then", "KK...KKKK"},
      {2, "if X then", "KK...KKKK"},
      {2, "Rem note", "CCCCCCCC"},
      {2, "x = 1 : rem note", "....#...CCCCCCCC"},
      {2, "xrem note", "........."},
      {2, "a = rem", "....KKK"},
      {2, "s = \"it's\" ' c", "....SSSSSS.CCC"},
      {2, "h = &H1F + &hZZ", "....####......."},
      {2, "x = 1.5e3", "....#####"},
      {2, "App.Trace \"a\"", "..........SSS"},
      // A string never runs on into the next line.
      {2, "s = \"open\nnext", "....SSSSS|KKKK"},
      // JScript: keywords with their case, C comments over lines, "0x" numbers, both quotes.
      {3, "if (x) // c", "KK.....CCCC"},
      {3, "If (x)", "......"},
      {3, "var h = 0x1F, H = 0X1F;", "KKK.....####..........."},
      {3, "/* a\nb */ var", "CCCC|CCCC.KKK"},
      {3, "s = 'a\\'b' + \"x\\\"y\"", "....SSSSSS...SSSSSS"},
      {3, "#include x", "PPPPPPPPPP"},
      {3, "  # x // c", "..PPPPCCCC"},
      {3, "x = 1; # not", "....#......."},
      {3, "a = \"one\\\ntwo\" + 1", "....SSSSS|SSSS...#"},
      // An empty line ends nothing but a block comment.
      {3, "/*\n\nx */ 1", "CC||CCCC.#"},
  };
  for (const Snippet &s : snippets)
    EXPECT_EQ(Colour(s.language, QString::fromUtf8(s.text)).toStdString(), s.paint) << s.text;
}

TEST_F(ScriptEditor, FollowsTheLanguageChosenForTheSameText) {
  const QString text = QStringLiteral("if x then ' c\nvar y = 0x10 // d");
  EXPECT_EQ(Colour(2, text), QStringLiteral("KK...KKKK.CCC|................."));
  // The quote opens a string in JScript, and runs to the end of the line.
  EXPECT_EQ(Colour(3, text), QStringLiteral("KK........SSS|KKK.....####.CCCC"));
  // A language no rules are known for stays uncoloured.
  EXPECT_EQ(Colour(101, text), QStringLiteral(".............|................."));
}

// An engine named in the profile colours its scripts by their extension: Perl-like for ".pl" and
// ".pls", not at all for any other.
TEST_F(ScriptEditor, EnginesOfTheProfileAreColouredByTheirExtension) {
  ProfileScriptEngines() = {};
  for (const char *value : {"PerlScript|Perl|.pl", "PerlScript.Secure|Secure Perl|.pls", "RubyScript|Ruby|.rb"}) {
    ScriptEngineInfo engine;
    ASSERT_TRUE(engine.Parse(QString::fromUtf8(value), 101 + int(ProfileScriptEngines().size())));
    ProfileScriptEngines().append(engine);
  }
  const QString text = QStringLiteral("Sub x # c");
  EXPECT_EQ(Colour(101, text), QStringLiteral("KKK...CCC"));
  EXPECT_EQ(Colour(102, text), QStringLiteral("KKK...CCC"));
  EXPECT_EQ(Colour(103, text), QStringLiteral("........."));
  EXPECT_EQ(Colour(104, text), QStringLiteral("........."));  // no such engine
  ProfileScriptEngines().clear();
}

TEST(ScriptSyntax, PerlLikeRulesAndNumberTests) {
  // A double-quoted string runs on over lines until its quote or an empty line.
  QList<ScriptColorBlock> blocks;
  int state = ParseScriptLine(ScriptSyntax::Perl, 0, QStringLiteral("my $s = \"open"), blocks);
  EXPECT_EQ(state, kStateDoubleString);
  blocks.clear();
  EXPECT_EQ(ParseScriptLine(ScriptSyntax::Perl, state, QStringLiteral("still"), blocks), kStateDoubleString);
  EXPECT_EQ(blocks, (QList<ScriptColorBlock>{{0, kColorString}}));
  EXPECT_EQ(ParseScriptLine(ScriptSyntax::Perl, state, QString(), blocks), 0);
  blocks.clear();
  EXPECT_EQ(ParseScriptLine(ScriptSyntax::Perl, 0, QStringLiteral("Sub x # c"), blocks), 0);
  EXPECT_EQ(blocks, (QList<ScriptColorBlock>{{0, kColorKeyword}, {3, kColorNormalText}, {6, kColorComment}}));
  EXPECT_EQ(SyntaxOfLanguage(101, QStringLiteral(".pl")), ScriptSyntax::Perl);
  EXPECT_EQ(SyntaxOfLanguage(101, QStringLiteral(".rb")), ScriptSyntax::None);

  const std::tuple<const char *, bool, bool> numbers[] = {
      {"0x1f", true, false}, {"0X1F", false, false}, {"0x", false, false},  {"&H1F", false, true},
      {"&h", false, false},  {"12", true, true},      {"1.5e+3", true, true}, {"1a", false, false},
      {"e5", false, false},
  };
  for (const auto &[text, c, basic] : numbers) {
    EXPECT_EQ(IsCNumber(QString::fromLatin1(text)), c) << text;
    EXPECT_EQ(IsBasicNumber(QString::fromLatin1(text)), basic) << text;
  }
}

TEST_F(ScriptEditor, GivesTheWholeTextWithItsLineBreaks) {
  view.setPlainText(QString());
  EXPECT_EQ(view.GetScriptText(), QString());
  view.setPlainText(QStringLiteral("a\nb\n"));
  EXPECT_EQ(view.GetScriptText(), QStringLiteral("a\r\nb\r\n"));
}

TEST_F(ScriptEditor, MarksOneErrorLineAndScrollsItIntoView) {
  QStringList lines;
  for (int i = 0; i < 200; ++i) lines << QStringLiteral("x = %1").arg(i);
  view.setPlainText(lines.join(u'\n'));
  view.resize(300, 200);
  view.show();
  QApplication::processEvents();
  const int shown = view.VisibleLineCount();
  ASSERT_GT(shown, 1);
  ASSERT_EQ(view.FirstVisibleLine(), 0);

  // Below the visible lines: it becomes the last one shown.
  view.MarkErrorLine(150);
  EXPECT_EQ(view.FirstVisibleLine(), 150 - shown + 1);
  ASSERT_EQ(view.extraSelections().size(), 1);
  EXPECT_EQ(view.extraSelections()[0].cursor.blockNumber(), 150);
  EXPECT_EQ(view.extraSelections()[0].format.background().color(), QColor(255, 0, 0));
  // Above them: it becomes the first; the mark leaves the other line.
  view.MarkErrorLine(10);
  EXPECT_EQ(view.FirstVisibleLine(), 10);
  ASSERT_EQ(view.extraSelections().size(), 1);
  EXPECT_EQ(view.extraSelections()[0].cursor.blockNumber(), 10);
  // Clearing another line leaves the mark; clearing its own takes it away.
  view.ClearErrorLine(150);
  EXPECT_EQ(view.MarkedErrorLine(), 10);
  view.ClearErrorLine(-1);
  EXPECT_EQ(view.MarkedErrorLine(), 10);
  view.ClearErrorLine(10);
  EXPECT_TRUE(view.extraSelections().isEmpty());
}

}  // namespace
