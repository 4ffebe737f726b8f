// CMyCrystalView: the script editor of the Run script window. A plain-text editor that colours
// its lines with the parser of the window's language, in the six script colours of the settings,
// marks the line of a script error in white on red, keeps the line ends of the file its text came
// from, and hands F5, Ctrl+O and Ctrl+S to its window (Run, Load, Save).
#pragma once

#include <QtGui/QSyntaxHighlighter>
#include <QtWidgets/QPlainTextEdit>
#include <functional>

#include "automation/scriptwindow/scriptsyntax.h"
#include "platform/dibtypes.h"

struct LOGFONT;

// The six colours of the editor.
struct ScriptColors {
  COLORREF background = RGB(255, 255, 255);
  COLORREF normal = RGB(0, 0, 0);
  COLORREF comment = RGB(0, 128, 0);
  COLORREF keyword = RGB(0, 0, 255);
  COLORREF string = RGB(255, 0, 255);
  COLORREF number = RGB(128, 0, 0);
  // The colours of the settings ("ColorScriptBk", "ColorScriptNormal", ...).
  static ScriptColors FromSettings();
};

// Line ends of script files.
namespace lineends {
inline const QString kCrLf = QStringLiteral("\r\n");
// The line end of a text: that of its first line break (CR LF, LF or CR), or the fallback when it
// has none.
QString Detect(const QString &text, const QString &fallback = kCrLf);
// The text with every line break (CR LF, LF or CR) made the given line end.
QString Apply(const QString &text, const QString &lineEnd);
}  // namespace lineends

class ScriptHighlighter : public QSyntaxHighlighter {
  Q_OBJECT
 public:
  explicit ScriptHighlighter(QTextDocument *document);
  void SetSyntax(ScriptSyntax syntax);
  ScriptSyntax Syntax() const { return m_syntax; }
  void SetColors(const ScriptColors &colors);
  // The colour of an index of the colour scheme.
  QColor GetScriptColor(int index) const;

 protected:
  void highlightBlock(const QString &text) override;

 private:
  ScriptSyntax m_syntax = ScriptSyntax::None;
  ScriptColors m_colors;
};

class CMyCrystalView : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit CMyCrystalView(QWidget *parent = nullptr);

  // The language whose rules colour the text (the window's language id).
  void SetLanguage(int language);
  int Language() const { return m_nLanguage; }
  void SetColors(const ScriptColors &colors);
  void SetScriptFont(const LOGFONT &font);
  ScriptHighlighter *Highlighter() const { return m_highlighter; }

  // The whole text with the buffer's line ends; empty for a buffer of one empty line.
  QString GetScriptText() const;
  // The line end the text is given and saved with: CR LF for a new buffer, else that of the file
  // the text came from.
  void SetLineEnd(const QString &lineEnd) { m_strLineEnd = lineEnd; }
  const QString &LineEnd() const { return m_strLineEnd; }
  // Marks a zero-based line as the error line (only one line is marked) and scrolls it into view.
  void MarkErrorLine(int line);
  void ClearErrorLine(int line);
  int MarkedErrorLine() const { return m_nErrorLine; }
  // Puts the caret at the start of a zero-based line and shows it.
  void GoToLine(int line);
  int FirstVisibleLine() const;
  int VisibleLineCount() const;
  // The word at the caret (letters, digits and underscores around it).
  QString WordAtCaret() const;

 signals:
  void runRequested();
  void loadRequested();
  void saveRequested();

 protected:
  void keyPressEvent(QKeyEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;

 private:
  void UpdateMark();
  ScriptHighlighter *m_highlighter;
  int m_nLanguage = -1;
  int m_nErrorLine = -1;
  QString m_strLineEnd = lineends::kCrLf;
};
