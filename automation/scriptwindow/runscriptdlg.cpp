// The Run script window.
#include "automation/scriptwindow/runscriptdlg.h"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QCloseEvent>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

#include "automation/scripthost.h"
#include "automation/scriptwindow/scripteditor.h"
#include "core/app.h"
#include "core/safesavefile.h"
#include "imaging/openfile.h"
#include "platform/appevents.h"
#include "platform/logfont.h"
#include "platform/messageservice.h"
#include "resources/ids/command_ids.h"
#include "resources/ids/scripthost_ids.h"
#include "resources/ids/scriptwindow_ids.h"
#include "windows/controls/colorbutton.h"
#include "windows/controls/reportlistbox.h"
#include "windows/controls/splitterbar.h"
#include "windows/commands/longloop.h"
#include "windows/ctrlid.h"

namespace {

// Limits both the list in the window and the numbered profile keys, which run from Script_00 to
// Script_19.
constexpr int kMaxHistory = 20;
const QString kHistorySection = QStringLiteral("Recent Scripts");
const QString kPlacement = QStringLiteral("RunScript");
// An index into the strip drawn by traceIconStrip: 2 is the third picture, the arrow, at pixels 32
// to 47.
constexpr int kResultIcon = 2;
// Has to stay equal to the colour traceIconStrip fills the strip with, or the background of the
// icons no longer matches the mask given to LoadIcons.
constexpr COLORREF kIconMask = RGB(0, 255, 255);

QString text(int id) { return theApp.LoadString(id); }

// Returns the same pointer with its own type, so a control is created, numbered and named in one
// expression.
template <typename W>
W *Control(W *widget, int id, const char *name) {
  SetCtrlId(widget, id);
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// The trace list's icons: information, success, result, warning and error.
QImage traceIconStrip(const QStyle *style) {
  // The order is fixed: trace entries choose their icon by position here, and kResultIcon counts
  // on the arrow being the third.
  const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxInformation, QStyle::SP_DialogApplyButton,
                                          QStyle::SP_ArrowRight, QStyle::SP_MessageBoxWarning,
                                          QStyle::SP_MessageBoxCritical};
  // Five icons make a strip of 80 by 16 pixels. The format has no alpha channel, so the fill
  // colour alone tells the empty pixels from the drawn ones.
  QImage strip(16 * int(std::size(icons)), 16, QImage::Format_RGB32);
  strip.fill(QColor(0, 255, 255));
  QPainter painter(&strip);
  for (int i = 0; i < int(std::size(icons)); ++i) painter.drawPixmap(i * 16, 0, style->standardIcon(icons[i]).pixmap(16, 16));
  return strip;
}

// The line of an error entry of the trace ("...\t\tLine:N"), one-based; 0 for none.
int errorLineOf(const QString &entry) {
  // The pattern is tied to the end of the entry, so "Line:" inside the message text does not
  // count. An entry ending in a tab and "Line:12" gives 12; a number too large for an int gives 0,
  // as toInt does on failure.
  static const QRegularExpression re(QStringLiteral("\\tLine:(\\d+)$"));
  const QRegularExpressionMatch m = re.match(entry);
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

}  // namespace

// Turns the resource string into the form Qt's file dialogs take: "Scripts|*.a;*.b|" becomes
// "Scripts (*.a *.b)". Empty parts are skipped, so the closing bar adds no entry, and a last name
// without globs is left out by the loop's test.
QStringList ScriptFileFilters() {
  // The string holds "Name|globs|" pairs.
  const QStringList parts = text(ids::IDS_SCRIPT_FILTER).split(QLatin1Char('|'), Qt::SkipEmptyParts);
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2)
    filters << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
  // Then the engines of the profile, by their own names.
  for (const ScriptEngineInfo &engine : ProfileScriptEngines())
    filters << QStringLiteral("%1 (*%2)").arg(engine.sName, engine.sExtension);
  return filters;
}

// One path for all the windows of this process, kept in memory only. It is returned by reference
// because LoadScriptFile and OnSave assign to it; OnInitDialog reads it.
QString &CRunScriptDlg::LastScript() {
  static QString last;
  return last;
}

// Without a runner the window makes its own and counts as interactive, which later lets
// OnInitDialog load the last script. In both cases the window becomes the runner's parent and so
// its owner; the caller must not delete it.
CRunScriptDlg::CRunScriptDlg(ScriptRunner *runner, bool enhancedEditor, QWidget *parent)
    : CMyDialog(ids::IDD_RUN_SCRIPT, parent), m_runner(runner ? runner : new ScriptRunner(false)),
      m_bEnhanced(enhancedEditor), m_bInteractive(!runner) {
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, true);
  setWindowTitle(text(ids::IDS_RUN_SCRIPT_CAPTION));
  m_runner->setParent(this);
  m_runner->setWindow(this);
  // Read before Build, which hands the language to the editor and ends by selecting it in the
  // list.
  m_nLanguage = m_runner->language();
  // The controls must exist before ConnectRunner, which at once copies the runner's trace and
  // script into them.
  Build();
  ConnectRunner();
  // Created hidden and disabled: ShowDialog shows it.
  setEnabled(false);
}

CRunScriptDlg::~CRunScriptDlg() {
  // The runner dies with the window; its engine must not outlive it executing.
  if (m_runner) m_runner->stop();
}

// Creates the controls from top to bottom: the file row, the editor beside its buttons, the
// splitter and the trace. The signals of the buttons and lists are connected last, so filling the
// controls sets off none of their handlers.
void CRunScriptDlg::Build() {
  m_layout = new QVBoxLayout(this);
  auto *top = new QHBoxLayout;
  auto *label = new QLabel(QStringLiteral("Script &file:"), this);
  m_history = Control(new QComboBox(this), 1259, "scriptFile");
  m_history->setEditable(true);
  m_history->setMaxCount(kMaxHistory);
  // The combo box adds nothing by itself when Enter is pressed; AddToHistory alone decides on
  // order and duplicates.
  m_history->setInsertPolicy(QComboBox::NoInsert);
  m_history->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  label->setBuddy(m_history);
  top->addWidget(label);
  top->addWidget(m_history, 1);
  m_layout->addLayout(top);

  m_upper = new QWidget(this);
  auto *upper = new QHBoxLayout(m_upper);
  upper->setContentsMargins(0, 0, 0, 0);
  QWidget *editor = nullptr;
  // Exactly one of m_view and m_plain is created here and the other stays null. The other methods
  // test m_view to choose between them.
  if (m_bEnhanced) {
    m_view = Control(new CMyCrystalView(m_upper), 1253, "editor");
    m_view->SetColors(ScriptColors::FromSettings());
    m_view->SetScriptFont(theApp.settings().lfScriptFont);
    m_view->SetLanguage(m_nLanguage);
    // The editor's own requests go to the same slots as the buttons, so both ways run the same
    // checks.
    connect(m_view, &CMyCrystalView::runRequested, this, &CRunScriptDlg::OnRun);
    connect(m_view, &CMyCrystalView::loadRequested, this, &CRunScriptDlg::OnLoad);
    connect(m_view, &CMyCrystalView::saveRequested, this, &CRunScriptDlg::OnSave);
    editor = m_view;
  } else {
    m_plain = Control(new QPlainTextEdit(m_upper), 1253, "editor");
    m_plain->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_plain->setFont(LogFontToQFont(theApp.settings().lfScriptFont));
    // Keeps m_bPlainModified in step with the document while the user types; IsModified reads that
    // flag for the plain editor.
    connect(m_plain->document(), &QTextDocument::modificationChanged, this, [this](bool m) { m_bPlainModified = m; });
    editor = m_plain;
  }
  upper->addWidget(editor, 1);

  auto *buttons = new QVBoxLayout;
  m_load = Control(new QPushButton(QStringLiteral("&Load..."), m_upper), 1261, "load");
  m_save = Control(new QPushButton(QStringLiteral("&Save"), m_upper), 1263, "save");
  m_languages = Control(new QComboBox(m_upper), 1405, "language");
  // The item data holds the language number, not the row. SelectLanguage searches by it and
  // OnLanguageChange reads it back, so each added entry needs its number.
  m_languages->addItem(text(ids::IDS_SCRIPT_LANGUAGE_VBSCRIPT), 2);
  m_languages->addItem(text(ids::IDS_SCRIPT_LANGUAGE_JSCRIPT), 3);
  for (const ScriptEngineInfo &engine : ProfileScriptEngines()) m_languages->addItem(engine.sProgId, engine.nId);
  m_runAndStop = Control(new QCheckBox(QStringLiteral("R&un && stop"), m_upper), 1271, "runAndStop");
  m_runAndStop->setChecked(m_runner->runAndStop());
  m_run = Control(new QPushButton(text(ids::IDS_SCRIPT_RUN), m_upper), 1255, "run");
  m_run->setDefault(true);
  m_close = Control(new QPushButton(QStringLiteral("Close"), m_upper), 1272, "close");
  m_help = Control(new QPushButton(QStringLiteral("&Help"), m_upper), 1105, "help");
  m_saveTrace = Control(new QPushButton(QStringLiteral("Save &trace"), m_upper), 1265, "saveTrace");
  m_allowDebug = Control(new QCheckBox(QStringLiteral("&Allow debug."), m_upper), 1437, "allowDebug");
  m_allowDebug->setVisible(false);
  for (QWidget *w : std::initializer_list<QWidget *>{m_load, m_save, m_languages, m_runAndStop, m_run, m_close, m_help})
    buttons->addWidget(w);
  buttons->addStretch(1);
  buttons->addWidget(m_saveTrace);
  upper->addLayout(buttons);
  m_layout->addWidget(m_upper);

  m_splitter = new CSplitterBar(this);
  m_splitter->Create(QRect(0, 0, 100, CSplitterBar::kThickness), this, 1479);
  m_splitter->setObjectName(QStringLiteral("splitter"));
  m_splitter->setFixedHeight(CSplitterBar::kThickness);
  m_splitter->setCursor(Qt::SplitVCursor);
  m_layout->addWidget(m_splitter);

  m_trace = Control(new CReportListBox(this), 1257, "trace");
  m_trace->LoadIcons(16, traceIconStrip(style()), kIconMask);
  const AppSettings &s = theApp.settings();
  m_trace->SetColors(s.clrColorScriptBk, s.clrColorScriptBk, s.clrColorScriptNormal, s.clrColorScriptNormal);
  m_trace->SetHighlightSelection(false);
  m_layout->addWidget(m_trace);
  LayoutControls();

  connect(m_run, &QPushButton::clicked, this, &CRunScriptDlg::OnRun);
  connect(m_load, &QPushButton::clicked, this, &CRunScriptDlg::OnLoad);
  connect(m_save, &QPushButton::clicked, this, &CRunScriptDlg::OnSave);
  // Ctrl is read at the moment of the click: held down, it sends the trace to the clipboard
  // instead of the file.
  connect(m_saveTrace, &QPushButton::clicked, this,
          [this] { OnSaveTrace(QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier)); });
  connect(m_close, &QPushButton::clicked, this, &CRunScriptDlg::OnClose);
  // The activated signal comes from the user's choice only. SelectLanguage can therefore set the
  // current index without being called again through this slot.
  connect(m_languages, &QComboBox::activated, this, &CRunScriptDlg::OnLanguageChange);
  connect(m_history, &QComboBox::activated, this, &CRunScriptDlg::OnHistorySelect);
  connect(m_runAndStop, &QCheckBox::toggled, this, [this](bool on) {
    if (m_runner) m_runner->setRunAndStop(on);
  });
  // A double click empties the list and the runner's stored trace together, so the two stay alike.
  connect(m_trace, &QListWidget::itemDoubleClicked, this, [this] {
    m_trace->Clear();
    if (m_runner) m_runner->clearTrace();
  });
  connect(m_trace, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { OnTraceClicked(m_trace->row(item)); });
  connect(m_splitter, &CSplitterBar::splitterMoved, this,
          [this](int, unsigned, int position, int) { OnSplitterMoved(position); });
  setAcceptDrops(true);
  // Comes last because it needs the filled language list and the editor.
  SelectLanguage(m_nLanguage);
}

void CRunScriptDlg::ConnectRunner() {
  connect(m_runner, &ScriptRunner::traceLineAdded, this, [this](const QString &line, int colour, int icon) {
    // A negative colour means the line has none of its own and is passed on as CLR_NONE. The icon
    // number goes through unchanged.
    const int row = m_trace->AddLine(line, colour < 0 ? CLR_NONE : COLORREF(colour), icon);
    m_trace->setCurrentRow(row);
    m_trace->scrollToItem(m_trace->item(row));
  });
  connect(m_runner, &ScriptRunner::traceCleared, this, [this] { m_trace->Clear(); });
  connect(m_runner, &ScriptRunner::scriptSet, this, &CRunScriptDlg::OnScriptSet);
  connect(m_runner, &ScriptRunner::stateChanged, this, [this](bool running, bool) { UpdateRunState(running); });
  connect(m_runner, &ScriptRunner::errorLineSet, this, &CRunScriptDlg::MarkError);
  // What the runner had before the window existed: its script, its trace and its error.
  for (const QString &line : m_runner->traceLines()) m_trace->AddLine(line, CLR_NONE, -1);
  if (!m_runner->scriptText().isEmpty()) OnScriptSet();
  // The line is only noted here. ShowDialog marks it in the editor when the window is first shown.
  m_nErrorLine = m_runner->errorLine();
}

bool CRunScriptDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  m_bError = false;
  LoadHistory();
  // Deferred until the event loop runs again, so the focus is set after the current initialization
  // has finished.
  if (!m_runner->isRunOnly()) QTimer::singleShot(0, this, [this] { FocusEditor(); });
  // The window the user opened starts with the last script; a request's window gets its own.
  if (m_bInteractive && !LastScript().isEmpty() && !m_runner->isRunOnly()) {
    SetScriptPath(LastScript());
    SetScript(LastScript(), scriptlang::kFileAlt);
  }
  return true;
}

// m_nSplit is the trace's share in percent: with 30, the upper part gets a stretch of 70 and the
// trace 30.
void CRunScriptDlg::LayoutControls() {
  m_layout->setStretchFactor(m_upper, 100 - m_nSplit);
  m_layout->setStretchFactor(m_trace, m_nSplit);
}

// Turns the splitter's position into the trace's share. In a window 500 high, position 350 gives
// 100 - 70 = 30. The limits 1 and 99 keep both stretch factors above zero, and the minimum height
// of 1 prevents a division by zero.
void CRunScriptDlg::OnSplitterMoved(int position) {
  const int h = std::max(1, height());
  m_nSplit = std::clamp(100 - position * 100 / h, 1, 99);
  LayoutControls();
}

// Placement, the early error mark and the result line belong to the first showing only; later
// calls just show or hide. The window is enabled together with being shown, which undoes the
// disabling in the constructor.
void CRunScriptDlg::ShowDialog(bool show) {
  EnsureInitialized();
  if (show && m_bFirstShow) {
    m_bFirstShow = false;
    RestorePlacement(kPlacement);
    LayoutControls();
    FocusEditor();
    if (m_nErrorLine >= 0) MarkError(m_nErrorLine);
    if (m_runner && !m_runner->resultText().isEmpty()) {
      // The result goes below the trace lines copied in by ConnectRunner and is selected as the
      // newest entry.
      const int row = m_trace->AddLine(m_runner->resultText(), CLR_NONE, kResultIcon);
      m_trace->setCurrentRow(row);
    }
  }
  setVisible(show);
  setEnabled(show);
  if (show) {
    raise();
    activateWindow();
  }
}

QString CRunScriptDlg::ScriptPath() const { return m_history->currentText(); }

// Sets the name in the field and in the runner but reads no file; callers follow it with SetScript
// to load the text.
void CRunScriptDlg::SetScriptPath(const QString &path) {
  m_history->setEditText(path);
  if (m_runner) m_runner->setScriptFile(path);
}

// The plain editor's text holds "\n" alone, so the script's own line ends are put back here. Both
// running and saving take their text from this method.
QString CRunScriptDlg::EditorText() const {
  return m_view ? m_view->GetScriptText() : lineends::Apply(m_plain->toPlainText(), m_strLineEnd);
}

QString CRunScriptDlg::LineEnd() const { return m_view ? m_view->LineEnd() : m_strLineEnd; }

// Stored in the member as well as in the enhanced editor, since EditorText needs the member when
// the plain editor is in use.
void CRunScriptDlg::SetLineEnd(const QString &lineEnd) {
  m_strLineEnd = lineEnd;
  if (m_view) m_view->SetLineEnd(lineEnd);
}

// The counterpart of EditorText: line ends become "\n" for display. The modified flag is cleared,
// so a script that was just loaded does not raise the save question. The line end to save with is
// not changed here; callers set it through SetLineEnd.
void CRunScriptDlg::SetEditorText(const QString &script) {
  const QString shown = lineends::Apply(script, QStringLiteral("\n"));
  if (m_view) m_view->setPlainText(shown);
  else m_plain->setPlainText(shown);
  SetModified(false);
}

bool CRunScriptDlg::IsModified() const { return m_view ? m_view->document()->isModified() : m_bPlainModified; }

void CRunScriptDlg::SetModified(bool modified) {
  if (m_view) m_view->document()->setModified(modified);
  else m_plain->document()->setModified(modified);
  // The document signals only a change of its flag, so the copy is set directly and is right even
  // when nothing changed.
  m_bPlainModified = modified;
}

// Brings the member, the list, the editor and the runner to the same language. A number missing
// from the list leaves the list's selection as it was, while the others still take it.
void CRunScriptDlg::SelectLanguage(int language) {
  m_nLanguage = language;
  const int index = m_languages->findData(language);
  if (index >= 0) m_languages->setCurrentIndex(index);
  if (m_view) m_view->SetLanguage(language);
  if (m_runner) m_runner->setLanguage(language);
}

// Script text goes straight to the runner, a path through LoadScriptFile. Neither way fills the
// editor on success; OnScriptSet does that when the runner signals scriptSet.
bool CRunScriptDlg::SetScript(const QString &scriptOrPath, int kind) {
  if (!scriptlang::isFile(kind)) return m_runner->setScript(scriptOrPath, kind);
  return LoadScriptFile(scriptOrPath);
}

// On failure the editor is emptied, its line end goes back to CR LF, and LastScript keeps the
// earlier path. Only a script that loaded is remembered for the next window.
bool CRunScriptDlg::LoadScriptFile(const QString &path) {
  if (!m_runner->setScript(path, scriptlang::kFileAlt)) {
    SetEditorText(QString());
    SetLineEnd(lineends::kCrLf);
    m_bError = true;
    return false;
  }
  LastScript() = path;
  // A load while the window is still hidden leaves the history alone.
  if (isVisible()) AddToHistory(path);
  return true;
}

void CRunScriptDlg::OnScriptSet() {
  SelectLanguage(m_runner->language());
  // Saving writes the line ends the script came with; a script without any gets those of a new one.
  SetLineEnd(lineends::Detect(m_runner->scriptText()));
  // The editor receives "\n" line ends only, which is why the original ones were taken from the
  // runner's text and not from the editor.
  SetEditorText(m_runner->scriptText());
  // A script that came as text has no file, and the name in the field then stays as it is.
  if (!m_runner->scriptFile().isEmpty()) m_history->setEditText(m_runner->scriptFile());
  if (m_view) m_view->viewport()->update();
}

// One button both starts and stops: while the runner is running, this call only stops it.
// Otherwise the runner gets the text as it stands in the editor, so changes can be tried without
// saving them.
void CRunScriptDlg::OnRun() {
  if (!m_runner) return;
  if (m_runner->isRunning()) {
    m_runner->stop();
    if (!m_runner->isRunOnly()) FocusEditor();
    return;
  }
  if (m_view && m_nErrorLine >= 0) m_view->ClearErrorLine(m_nErrorLine);
  // Error lines count from zero, so -1 stands for none and 0 is the first line.
  m_nErrorLine = -1;
  m_runner->setScriptText(EditorText());
  m_runner->setLanguage(m_nLanguage);
  m_runner->setRunAndStop(m_runAndStop->isChecked());
  // The window can be destroyed while onRun is at work. The guarded pointer is tested first after
  // the return, before any member is touched, since the members would be gone with the window.
  const QPointer<CRunScriptDlg> self(this);
  m_runner->onRun();
  if (!self || !m_runner) return;
  m_bError = !m_runner->succeeded();
  UpdateRunState(m_runner->isRunning());
}

void CRunScriptDlg::UpdateRunState(bool running) {
  m_run->setText(text(running ? ids::IDS_SCRIPT_STOP : ids::IDS_SCRIPT_RUN));
  // While the script runs the window waits for it; Stop alone gets its clicks.
  m_run->setProperty(LongLoop::kStopControl, running);
  // The cast gives both branches the common type QWidget, which the conditional expression needs
  // for two unrelated editor classes.
  QWidget *editor = m_view ? static_cast<QWidget *>(m_view) : m_plain;
  // Locks what could change the script or close the window during a run. The run button is left
  // out because it now serves as Stop, and the trace stays usable.
  for (QWidget *w : std::initializer_list<QWidget *>{m_history, editor, m_load, m_save, m_languages, m_runAndStop, m_close})
    w->setEnabled(!running);
}

// Takes a zero-based line. The runner's errorLineSet signal, ShowDialog and, for the plain editor,
// OnTraceClicked lead here.
void CRunScriptDlg::MarkError(int line) {
  m_nErrorLine = line;
  m_bError = true;
  if (m_view) {
    m_view->MarkErrorLine(line);
  } else if (m_plain) {
    QTextCursor cursor(m_plain->document()->findBlockByNumber(line));
    // The plain editor has no error mark of its own, so the line is shown by selecting it.
    // Wrapping is off there, so a displayed line is a whole line of the script.
    cursor.select(QTextCursor::LineUnderCursor);
    m_plain->setTextCursor(cursor);
    m_plain->ensureCursorVisible();
  }
}

void CRunScriptDlg::OnTraceClicked(int row) {
  QListWidgetItem *item = m_trace->item(row);
  const int line = item ? errorLineOf(item->text()) : 0;
  if (line <= 0) return;
  if (m_view) {
    m_view->GoToLine(line - 1);
    m_view->MarkErrorLine(line - 1);
  } else {
    MarkError(line - 1);
    m_plain->setFocus();
  }
}

// The enhanced editor takes the focus each time; the plain one takes it only while an error line
// is noted.
void CRunScriptDlg::FocusEditor() {
  if (m_view) m_view->setFocus();
  else if (m_plain && m_nErrorLine >= 0) m_plain->setFocus();
}

// True means the caller may replace the text or close. After Yes, the answer comes from the
// modified flag, because OnSave returns nothing: a cancelled file dialog or a failed write leaves
// the flag set and gives false. After No, the changes are given up.
bool CRunScriptDlg::SaveModified() {
  if (!IsModified()) return true;
  const int answer = MessageService::show(text(ids::IDS_SCRIPT_MODIFIED), theApp.LoadString(40152),
                                          mb::MB_YESNOCANCEL | mb::MB_ICONWARNING, this);
  if (answer == mb::IDCANCEL) return false;
  if (answer == mb::IDYES) {
    OnSave();
    return !IsModified();
  }
  return true;
}

void CRunScriptDlg::OnLoad() {
  if (!SaveModified()) return;
  QStringList filters = ScriptFileFilters();
  QFileDialog dialog(this, text(ids::IDS_SCRIPT_LOAD_TITLE));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(filters);
  if (MessageService::runModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
    const QString path = dialog.selectedFiles().first();
    SetScriptPath(path);
    SetScript(path, scriptlang::kFileAlt);
  }
  FocusEditor();
}

// Saves under the name in the file field, so typing another name there saves to that file. The
// dialog appears only when the field is empty or holds nothing but spaces.
void CRunScriptDlg::OnSave() {
  QString path = ScriptPath().trimmed();
  if (path.isEmpty()) {
    QFileDialog dialog(this, text(ids::IDS_SCRIPT_SAVE_TITLE));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(ScriptFileFilters());
    if (MessageService::runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
      FocusEditor();
      return;
    }
    path = dialog.selectedFiles().first();
    SetScriptPath(path);
  }
  // The old file stays whole until the new one is complete.
  SafeSaveFile file(path);
  // Encoded once, so that the count of written bytes is compared with the UTF-8 size and not with
  // the number of characters.
  const QByteArray bytes = EditorText().toUtf8();
  // The first failing step ends the chain, so commit is reached only after every byte was written.
  // On failure the text stays marked as modified, which SaveModified relies on.
  if (file.create().isError() || file.write(bytes) != bytes.size() || file.commit().isError()) {
    MessageService::show(text(ids::IDS_SCRIPT_SAVE_FAILED), theApp.LoadString(40151), mb::MB_OK | mb::MB_ICONWARNING, this);
    FocusEditor();
    return;
  }
  SetModified(false);
  LastScript() = path;
  if (m_runner) m_runner->setScriptFile(path);
  AddToHistory(path);
  FocusEditor();
}

void CRunScriptDlg::OnSaveTrace(bool toClipboard) {
  if (toClipboard) {
    m_trace->CopyToClipboard();
    return;
  }
  // The current folder may be anyone's: the trace is never written through a link planted there.
  QFile file;
  bool ok = OpenLogFile(file, QStringLiteral("ScriptTrace.log"), true, nullptr);
  // The test of ok ends the loop at the first failed write, and the message below then reports it.
  for (int i = 0; ok && i < m_trace->count(); ++i) {
    const QString line = m_trace->item(i)->text() + QStringLiteral("\r\n");
    // Each UTF-16 unit becomes two bytes, the low one first, whatever the byte order of the
    // machine: "A" is written as 41 00. A line of 10 characters with its CR LF takes 24 bytes.
    QByteArray bytes(line.size() * 2, Qt::Uninitialized);
    for (qsizetype k = 0; k < line.size(); ++k) {
      const char16_t c = line[k].unicode();
      bytes[2 * k] = char(c & 0xFF);
      bytes[2 * k + 1] = char(c >> 8);
    }
    ok = file.write(bytes) == bytes.size();
  }
  // Buffered data may fail to reach the disk only at this point, so the flush counts towards
  // success too.
  if (ok) ok = file.flush();
  if (!ok)
    MessageService::show(text(ids::IDS_SCRIPT_TRACE_SAVE_FAILED), theApp.LoadString(40151),
                         mb::MB_OK | mb::MB_ICONWARNING, this);
}

// The save question comes first, as Cancel must leave everything untouched. The visibility test
// and the placement come before hide, while the window is still on screen. Deletion is deferred
// because this may be running inside a signal of the window's own button.
void CRunScriptDlg::OnClose() {
  if (!SaveModified()) return;
  if (isVisible()) {
    AddToHistory(ScriptPath());
    SaveHistory();
  }
  SavePlacement(kPlacement);
  if (m_runner) m_runner->stop();
  hide();
  deleteLater();
}

// Ignored while the script is executing. If the runner is running but not executing, closing goes
// on and OnClose stops it.
void CRunScriptDlg::OnCancel() {
  if (m_runner && m_runner->isRunning() && m_runner->isExecuting()) return;
  OnClose();
}

bool CRunScriptDlg::event(QEvent *event) {
  if (event->type() == AppMessageEvent::eventType()) {
    const auto *message = static_cast<AppMessageEvent *>(event);
    // The low word of wParam holds the command number; the mask removes the high word, which
    // WM_COMMAND uses for other data.
    if (message->message() == msg::WM_COMMAND && int(message->wParam() & 0xFFFF) == ids::ID_SCRIPT_SETTINGS_CHANGED) {
      OnSettingsChanged();
      return true;
    }
  }
  return CMyDialog::event(event);
}

void CRunScriptDlg::closeEvent(QCloseEvent *event) {
  // An accepted close would delete the window at once, because WA_DeleteOnClose is set. Ignoring
  // it leaves the decision to OnCancel and OnClose, where the user can still keep the window.
  event->ignore();
  OnCancel();
}

void CRunScriptDlg::OnLanguageChange(int index) {
  SelectLanguage(m_languages->itemData(index).toInt());
  if (m_view) m_view->viewport()->update();
}

void CRunScriptDlg::OnHistorySelect(int index) {
  // Copied before anything else, because AddToHistory reorders the list and the index may then
  // point to another entry.
  const QString chosen = m_history->itemText(index);
  const QString current = m_runner ? m_runner->scriptFile() : QString();
  if (!SaveModified()) {
    // After Cancel the old script stays in the editor, so the field gets its file name back from
    // the runner.
    m_history->setEditText(current);
    return;
  }
  SetScriptPath(chosen);
  SetScript(chosen, scriptlang::kFileAlt);
  FocusEditor();
}

// Applies new colours and fonts to the open window; text, modified flag and trace entries are not
// touched.
void CRunScriptDlg::OnSettingsChanged() {
  const AppSettings &s = theApp.settings();
  if (m_view) {
    m_view->SetColors(ScriptColors::FromSettings());
    m_view->SetScriptFont(s.lfScriptFont);
  } else {
    m_plain->setFont(LogFontToQFont(s.lfScriptFont));
  }
  m_trace->SetColors(s.clrColorScriptBk, s.clrColorScriptBk, s.clrColorScriptNormal, s.clrColorScriptNormal);
  m_trace->viewport()->update();
}

QStringList CRunScriptDlg::HistoryEntries() const {
  QStringList entries;
  for (int i = 0; i < m_history->count(); ++i) entries << m_history->itemText(i);
  return entries;
}

// Moves a known path to the top instead of listing it twice, then drops entries from the end
// beyond the limit.
void CRunScriptDlg::AddToHistory(const QString &path) {
  if (path.isEmpty()) return;
  const QString shown = m_history->currentText();
  const int existing = m_history->findText(path);
  if (existing >= 0) m_history->removeItem(existing);
  m_history->insertItem(0, path);
  while (m_history->count() > kMaxHistory) m_history->removeItem(m_history->count() - 1);
  // Removing and inserting items can change the edit field, so the text shown before is put back.
  m_history->setEditText(shown);
}

void CRunScriptDlg::LoadHistory() {
  m_history->clear();
  for (int i = 0; i < kMaxHistory; ++i) {
    const QString entry = theApp.GetProfileString(kHistorySection, QStringLiteral("Script_%1").arg(i, 2, 10, QLatin1Char('0')));
    // Empty keys are skipped, so gaps in the profile close up in the list.
    if (!entry.isEmpty()) m_history->addItem(entry);
  }
  // Adding the first item to an empty combo box selects it and shows its text; the field is
  // cleared again so that no script seems to be loaded.
  m_history->setEditText(QString());
}

// Writes all twenty keys each time. With 3 entries, Script_03 to Script_19 are set to empty, so
// older paths do not come back in LoadHistory.
void CRunScriptDlg::SaveHistory() {
  for (int i = 0; i < kMaxHistory; ++i)
    theApp.WriteProfileString(kHistorySection, QStringLiteral("Script_%1").arg(i, 2, 10, QLatin1Char('0')),
                              i < m_history->count() ? m_history->itemText(i) : QString());
}

void CRunScriptDlg::dragEnterEvent(QDragEnterEvent *event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Takes the first dropped item only, and only if it is a local file. The script in the editor is
// replaced after SaveModified agrees.
void CRunScriptDlg::dropEvent(QDropEvent *event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  const QString path = urls.first().toLocalFile();
  event->acceptProposedAction();
  if (!SaveModified()) return;
  SetScriptPath(path);
  SetScript(path, scriptlang::kFileAlt);
}
