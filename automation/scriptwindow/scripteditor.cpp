// The script editor and its colouring.
#include "automation/scriptwindow/scripteditor.h"

#include <algorithm>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QFontMetricsF>
#include <QtGui/QKeyEvent>
#include <QtGui/QPalette>
#include <QtGui/QTextBlock>
#include <QtWidgets/QScrollBar>

#include "automation/scripthost.h"
#include "core/app.h"
#include "platform/logfont.h"
#include "windows/controls/colorbutton.h"

// Colours script text while it is edited and keeps at most one error line marked. The view's
// highlighter works on its document: SetLanguage chooses the parser, SetColors the colours. Qt
// calls highlightBlock line by line, and the state stored with one line is where the next begins,
// so opening a comment can recolour the lines below it. The error mark is apart from this:
// UpdateMark rebuilds it from m_nErrorLine. Line ends take their saved form only when
// GetScriptText reads the text out.
ScriptColors ScriptColors::FromSettings() {
  const AppSettings &s = theApp.settings();
  ScriptColors c;
  c.background = s.clrColorScriptBk;
  c.normal = s.clrColorScriptNormal;
  c.comment = s.clrColorScriptComment;
  c.keyword = s.clrColorScriptKeyword;
  c.string = s.clrColorScriptString;
  c.number = s.clrColorScriptNumber;
  return c;
}

// The first break decides for the whole text, so "a\nb\r\n" gives LF. A CR that is the last
// character counts as a lone CR.
QString lineends::Detect(const QString &text, const QString &fallback) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n') return QStringLiteral("\n");
    if (text[i] == u'\r') return i + 1 < text.size() && text[i + 1] == u'\n' ? kCrLf : QStringLiteral("\r");
  }
  return fallback;
}

QString lineends::Apply(const QString &text, const QString &lineEnd) {
  QString out;
  out.reserve(text.size() + text.size() / 16);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      // The LF of a CR LF pair is skipped, or the pair would give two line ends: "a\r\n\rb" has
      // two breaks, not three.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += lineEnd;
    } else {
      out += c;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------

ScriptHighlighter::ScriptHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

void ScriptHighlighter::SetSyntax(ScriptSyntax syntax) {
  // An unchanged syntax returns early, as rehighlight parses the whole document again.
  if (syntax == m_syntax) return;
  m_syntax = syntax;
  rehighlight();
}

void ScriptHighlighter::SetColors(const ScriptColors &colors) {
  m_colors = colors;
  rehighlight();
}

QColor ScriptHighlighter::GetScriptColor(int index) const {
  switch (index) {
    case kColorWhiteSpace:
    case kColorBackground:
    // Selected text swaps the two basic colours: it is drawn in the background colour on the
    // normal text colour.
    case kColorSelText: return ColorFromRef(m_colors.background);
    case kColorNormalText:
    case kColorSelBackground: return ColorFromRef(m_colors.normal);
    case kColorSelMargin: return QPalette().color(QPalette::Button);
    case kColorKeyword: return ColorFromRef(m_colors.keyword);
    case kColorComment: return ColorFromRef(m_colors.comment);
    case kColorNumber: return ColorFromRef(m_colors.number);
    case kColorOperator: return QColor(0, 0, 0);
    case kColorPreprocessor: return QColor(0, 128, 192);
    // The string colour also serves any index without a case of its own.
    default: return ColorFromRef(m_colors.string);
  }
}

void ScriptHighlighter::highlightBlock(const QString &text) {
  const int previous = previousBlockState();
  QList<ScriptColorBlock> blocks;
  // Qt gives -1 when there is no earlier state, as for the first line. The parser's states are bit
  // flags, and -1 would read as all of them set, so such a line starts from 0.
  const int next = ParseScriptLine(m_syntax, previous < 0 ? 0 : previous, text, blocks);
  setCurrentBlockState(next);
  for (qsizetype i = 0; i < blocks.size(); ++i) {
    const int start = blocks[i].start;
    // A block holds only its start and reaches to the next block or the line's end. The line "ab"
    // with its quotes has four characters and gives a string block at 0 and a normal one at 4; the
    // second is empty and is skipped.
    const int end = i + 1 < blocks.size() ? blocks[i + 1].start : int(text.size());
    if (end <= start) continue;
    setFormat(start, end - start, GetScriptColor(blocks[i].color));
  }
}

// ---------------------------------------------------------------------------------------------

CMyCrystalView::CMyCrystalView(QWidget *parent) : QPlainTextEdit(parent), m_highlighter(new ScriptHighlighter(document())) {
  setObjectName(QStringLiteral("CrystalEditScript"));
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setTabChangesFocus(false);
  connect(this, &QPlainTextEdit::blockCountChanged, this, [this] {
    // The mark belongs to a line number, not to the text. When lines are added or removed it is
    // set again on the same number, and dropped when that line no longer exists.
    if (m_nErrorLine >= blockCount()) m_nErrorLine = -1;
    UpdateMark();
  });
}

void CMyCrystalView::SetLanguage(int language) {
  m_nLanguage = language;
  // An engine of the profile is coloured by its scripts' extension.
  const ScriptEngineInfo *engine = ProfileScriptEngine(language);
  m_highlighter->SetSyntax(SyntaxOfLanguage(language, engine ? engine->GetExtension() : QString()));
}

void CMyCrystalView::SetColors(const ScriptColors &colors) {
  QPalette p = palette();
  // The palette colours whatever no highlighter format covers, which is the whole text when the
  // language has no parser.
  p.setColor(QPalette::Base, ColorFromRef(colors.background));
  p.setColor(QPalette::Text, ColorFromRef(colors.normal));
  setPalette(p);
  m_highlighter->SetColors(colors);
}

void CMyCrystalView::SetScriptFont(const LOGFONT &font) {
  QFont f = LogFontToQFont(font);
  f.setStyleHint(QFont::Monospace);
  setFont(f);
  setTabStopDistance(QFontMetricsF(f).horizontalAdvance(QLatin1Char(' ')) * 4);
}

QString CMyCrystalView::GetScriptText() const {
  // The document keeps its lines joined by line feeds.
  const QString text = toPlainText();
  if (text.isEmpty()) return QString();
  return lineends::Apply(text, m_strLineEnd);
}

void CMyCrystalView::MarkErrorLine(int line) {
  if (line < 0 || line >= blockCount()) return;
  m_nErrorLine = line;
  UpdateMark();
  const int first = FirstVisibleLine();
  const int count = std::max(1, VisibleLineCount());
  if (line < first) verticalScrollBar()->setValue(line);
  else if (line > first + count - 1) verticalScrollBar()->setValue(line - count + 1);
}

void CMyCrystalView::ClearErrorLine(int line) {
  // Only the marked line itself can be cleared, so a late call for an older error leaves a newer
  // mark alone.
  if (line == -1 || line >= blockCount() || line != m_nErrorLine) return;
  m_nErrorLine = -1;
  UpdateMark();
}

void CMyCrystalView::UpdateMark() {
  QList<QTextEdit::ExtraSelection> marks;
  if (m_nErrorLine >= 0) {
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(document()->findBlockByNumber(m_nErrorLine));
    mark.format.setBackground(QColor(255, 0, 0));
    mark.format.setForeground(QColor(255, 255, 255));
    mark.format.setProperty(QTextFormat::FullWidthSelection, true);
    marks << mark;
  }
  setExtraSelections(marks);
}

void CMyCrystalView::GoToLine(int line) {
  const QTextBlock block = document()->findBlockByNumber(std::clamp(line, 0, blockCount() - 1));
  QTextCursor cursor(block);
  setTextCursor(cursor);
  ensureCursorVisible();
  setFocus();
}

// Without wrapping each block takes one row and the bar counts rows, so its value is a zero-based
// line number. MarkErrorLine relies on this.
int CMyCrystalView::FirstVisibleLine() const { return verticalScrollBar()->value(); }

int CMyCrystalView::VisibleLineCount() const {
  const int lineHeight = std::max(1, fontMetrics().lineSpacing());
  return std::max(1, viewport()->height() / lineHeight);
}

QString CMyCrystalView::WordAtCaret() const {
  const QTextCursor cursor = textCursor();
  const QString text = cursor.block().text();
  const int pos = cursor.positionInBlock();
  auto wordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
  // Both ends start at the caret and move outwards, so a caret inside or at either edge of a word
  // finds it; between two blanks the result is empty.
  int begin = pos, end = pos;
  while (begin > 0 && wordChar(text[begin - 1])) --begin;
  while (end < text.size() && wordChar(text[end])) ++end;
  return text.mid(begin, end - begin);
}

void CMyCrystalView::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
    emit runRequested();
    // The key stops here and the base editor does not see it. F5 with a modifier goes on to the
    // base class.
    return;
  }
  if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_O) {
    emit loadRequested();
    return;
  }
  if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_S) {
    emit saveRequested();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

// Accepting the event without calling the base class means that no standard menu opens and the
// parent is not asked for one.
void CMyCrystalView::contextMenuEvent(QContextMenuEvent *event) { event->accept(); }
