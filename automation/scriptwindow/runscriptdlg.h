// CRunScriptDlg: the Run script window, the face of a script runner. A modeless, resizable window
// with the script editor, the history of script files, the language list, Load, Save, Run/Stop and
// the trace list with the script's trace lines, its errors (a click on an error goes to its line)
// and its result. One window serves one runner: the interactive window of the Run script command,
// and the windows that requests and failed runs of the script host open.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include "automation/scripthost.h"
#include "windows/mydialog.h"

class CMyCrystalView;
class CReportListBox;
class CSplitterBar;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;


// The file-dialog filters of script files.
QStringList ScriptFileFilters();

class CRunScriptDlg : public CMyDialog {
  Q_OBJECT
 public:
  // The window takes the runner (null: a new one of its own). A plain editor stands in for the
  // colouring one in windows that nobody edits in.
  explicit CRunScriptDlg(ScriptRunner *runner = nullptr, bool enhancedEditor = true, QWidget *parent = nullptr);
  ~CRunScriptDlg() override;

  bool OnInitDialog() override;
  // Shows and enables the window, or hides and disables it.
  void ShowDialog(bool show);

  // Kind 1 or -1: the file is loaded, its extension choosing the language; any other kind: the
  // text is a script in that language. False when the script could not be given.
  bool SetScript(const QString &scriptOrPath, int kind);
  // The Run button (also F5): starts a run, or stops the running one.
  void OnRun();
  void OnLoad();
  void OnSave();
  // Writes the trace to "ScriptTrace.log" in the current folder (UTF-16LE lines); with Ctrl held
  // copies it to the clipboard instead.
  void OnSaveTrace(bool toClipboard = false);
  void OnClose();
  void OnCancel() override;
  // Asks to save a modified script: false when the user cancelled.
  bool SaveModified();
  void OnLanguageChange(int index);
  void OnHistorySelect(int index);
  void OnSplitterMoved(int position);
  void OnSettingsChanged();

  ScriptRunner *Runner() const { return m_runner; }
  CMyCrystalView *Editor() const { return m_view; }
  QPlainTextEdit *PlainEditor() const { return m_plain; }
  CReportListBox *TraceList() const { return m_trace; }
  QComboBox *History() const { return m_history; }
  QPushButton *RunButton() const { return m_run; }
  int Language() const { return m_nLanguage; }
  int Split() const { return m_nSplit; }
  QString ScriptPath() const;
  void SetScriptPath(const QString &path);
  // The editor's text with the script's line ends.
  QString EditorText() const;
  void SetEditorText(const QString &text);
  // The line end the script is saved with: that of the file or text it came from, CR LF for a new
  // script.
  QString LineEnd() const;
  void SetLineEnd(const QString &lineEnd);
  bool IsModified() const;
  void SetModified(bool modified);
  bool ErrorFlag() const { return m_bError; }
  // The history of script files as the combo holds it, newest first.
  QStringList HistoryEntries() const;

  // The path of the last script loaded; it lives for the whole run.
  static QString &LastScript();

 protected:
  // Takes the commands posted to the window (new settings).
  bool event(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

 private:
  void Build();
  void LayoutControls();
  void ConnectRunner();
  void UpdateRunState(bool running);
  bool LoadScriptFile(const QString &path);
  void SelectLanguage(int language);
  void AddToHistory(const QString &path);
  void SaveHistory();
  void LoadHistory();
  void FocusEditor();
  void OnTraceClicked(int row);
  void MarkError(int line);
  void OnScriptSet();

  QPointer<ScriptRunner> m_runner;
  bool m_bEnhanced;
  bool m_bInteractive;
  bool m_bError = false;
  bool m_bFirstShow = true;
  bool m_bPlainModified = false;
  int m_nLanguage = 2;
  int m_nSplit = 30;
  int m_nErrorLine = -1;
  QString m_strLineEnd = QStringLiteral("\r\n");
  CMyCrystalView *m_view = nullptr;
  QPlainTextEdit *m_plain = nullptr;
  QComboBox *m_history = nullptr;
  QComboBox *m_languages = nullptr;
  QCheckBox *m_runAndStop = nullptr;
  QCheckBox *m_allowDebug = nullptr;
  QPushButton *m_load = nullptr, *m_save = nullptr, *m_run = nullptr, *m_close = nullptr, *m_help = nullptr,
              *m_saveTrace = nullptr;
  CReportListBox *m_trace = nullptr;
  CSplitterBar *m_splitter = nullptr;
  QWidget *m_upper = nullptr;
  QVBoxLayout *m_layout = nullptr;
};
