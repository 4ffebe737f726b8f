// The Customize dialog of the Tools menu and its hot-key field.
#include "automation/scriptwindow/customizetooldlg.h"

#include "automation/scriptwindow/runscriptdlg.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include "core/app.h"
#include "core/customtoolwrite.h"
#include "platform/messageservice.h"
#include "resources/ids/command_ids.h"
#include "resources/ids/scriptwindow_ids.h"
#include "windows/controls/updownctrl.h"
#include "windows/ctrlid.h"
#include "windows/virtualkeys.h"

namespace {

// Lets the user edit the list of custom tools, and records a shortcut from the keys pressed in a
// field. CCustomizeToolDlg works on its own copy, m_tools, whose indexes match the rows of the
// list widget; selecting a row fills the fields, and the fields change a tool only through Add or
// Modify. OK numbers the copy and puts it in theApp, after which RunCustomizeTools stores it and
// passes the new count to the joystick map. A handler that changes the list must change m_tools
// first, as selecting a row reads from it.
const QString kPlacement = QStringLiteral("CustomizeTool");
constexpr int kToolRole = Qt::UserRole + 1;

// Tags a widget with its control id and object name and hands it back, so that creating, tagging
// and keeping it fit in one expression.
template <typename W>
W *Control(W *widget, int id, const char *name) {
  SetCtrlId(widget, id);
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// Kinds 1 File, 2 VBScript, 3 JScript and the radio buttons 0, 1, 2.
int kindIndexOf(int kind) { return std::clamp(kind - 1, 0, 2); }

}  // namespace

// ---------------------------------------------------------------------------------------------

CHotKeyCtrl::CHotKeyCtrl(QWidget *parent) : QLineEdit(parent) {
  setReadOnly(true);
  setText(QStringLiteral("None"));
}

QString CHotKeyCtrl::HotKeyText(int virtualKey, int modifiers) {
  if (virtualKey == 0) return QStringLiteral("None");
  // The leading :: picks the global function; the bare name would call this method again without
  // end.
  return ::HotKeyText(virtualKey, modifiers);
}

void CHotKeyCtrl::SetHotKey(int virtualKey, int modifiers) {
  m_nKey = virtualKey;
  // Without a key the modifiers are dropped too, so "None" is stored as 0 and 0.
  m_nModifiers = virtualKey ? modifiers : 0;
  setText(HotKeyText(m_nKey, m_nModifiers));
}

void CHotKeyCtrl::keyPressEvent(QKeyEvent *event) {
  const int key = event->key();
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  // A modifier pressed alone is not a shortcut yet; the recorded one stays until another key joins
  // it.
  if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta) return;
  const Qt::KeyboardModifiers mods = event->modifiers();
  // Plain Backspace or Delete clears the shortcut; with Shift, Ctrl or Alt held, the same keys go
  // on to be recorded.
  if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && !(mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
    SetHotKey(0, 0);
    return;
  }
  const int virtualKey = VirtualKeyFromEvent(*event);
  if (virtualKey == 0) return;
  int bits = 0;
  if (mods & Qt::ShiftModifier) bits |= CustomTool::kModShift;
  if (mods & Qt::ControlModifier) bits |= CustomTool::kModCtrl;
  if (mods & Qt::AltModifier) bits |= CustomTool::kModAlt;
  if (mods & Qt::KeypadModifier) bits |= CustomTool::kModExtended;
  SetHotKey(virtualKey, bits);
  event->accept();
}

// ---------------------------------------------------------------------------------------------

CCustomizeToolDlg::CCustomizeToolDlg(QWidget *parent) : CMyDialog(ids::IDD_CUSTOMIZE_TOOLS, parent) {
  setWindowTitle(theApp.LoadString(ids::IDS_CUSTOMIZE_TOOLS_CAPTION));
  auto *layout = new QVBoxLayout(this);

  auto *listRow = new QHBoxLayout;
  auto *listColumn = new QVBoxLayout;
  auto *listLabel = new QLabel(QStringLiteral("&Custom Tools:"), this);
  m_list = Control(new QListWidget(this), 1283, "tools");
  listLabel->setBuddy(m_list);
  listColumn->addWidget(listLabel);
  listColumn->addWidget(m_list, 1);
  listRow->addLayout(listColumn, 1);
  auto *move = Control(new CUpDownCtrl(this), 1278, "moveTool");
  listRow->addWidget(move, 0, Qt::AlignVCenter);
  auto *actions = new QVBoxLayout;
  auto *add = Control(new QPushButton(QStringLiteral("&Add"), this), 1284, "add");
  auto *remove = Control(new QPushButton(QStringLiteral("&Remove"), this), 1285, "remove");
  auto *modify = Control(new QPushButton(QStringLiteral("Modif&y"), this), 1286, "modify");
  actions->addWidget(add);
  actions->addWidget(remove);
  actions->addWidget(modify);
  actions->addStretch(1);
  listRow->addLayout(actions);
  layout->addLayout(listRow, 1);

  auto *fields = new QGridLayout;
  auto *captionLabel = new QLabel(QStringLiteral("Ca&ption:"), this);
  m_caption = Control(new QLineEdit(this), 1287, "caption");
  captionLabel->setBuddy(m_caption);
  auto *keyLabel = new QLabel(QStringLiteral("Shortc&ut:"), this);
  m_hotKey = Control(new CHotKeyCtrl(this), 1282, "hotKey");
  keyLabel->setBuddy(m_hotKey);
  fields->addWidget(captionLabel, 0, 0);
  fields->addWidget(m_caption, 0, 1);
  fields->addWidget(keyLabel, 0, 2);
  fields->addWidget(m_hotKey, 0, 3);
  layout->addLayout(fields);

  auto *scriptRow = new QHBoxLayout;
  m_scriptColumn = new QVBoxLayout;
  QVBoxLayout *scriptColumn = m_scriptColumn;
  auto *scriptLabel = new QLabel(QStringLiteral("&Script:"), this);
  m_file = Control(new QLineEdit(this), 1259, "scriptFile");
  m_script = Control(new QPlainTextEdit(this), 1293, "scriptText");
  // Tab types a tab into the script instead of leaving the editor.
  m_script->setTabChangesFocus(false);
  scriptLabel->setBuddy(m_file);
  scriptColumn->addWidget(scriptLabel);
  scriptColumn->addWidget(m_file);
  scriptColumn->addWidget(m_script, 1);
  // Takes the room of the script text while the file field is shown.
  scriptColumn->addStretch(0);
  scriptRow->addLayout(scriptColumn, 1);
  auto *kinds = new QVBoxLayout;
  // The group's ids 0 to 2 are the kind indexes that OnKind receives. idClicked comes from a
  // user's click and not from setChecked, so OnSelChange has to call ShowKindFields itself.
  auto *group = new QButtonGroup(this);
  const char *kindTexts[] = {"&File", "&VBScript", "&JScript"};
  const char *kindNames[] = {"kindFile", "kindVBScript", "kindJScript"};
  for (int i = 0; i < 3; ++i) {
    m_kinds[i] = Control(new QRadioButton(QLatin1String(kindTexts[i]), this), 1290 + i, kindNames[i]);
    group->addButton(m_kinds[i], i);
    kinds->addWidget(m_kinds[i]);
  }
  m_kinds[0]->setChecked(true);
  m_browse = Control(new QPushButton(QStringLiteral("&Browse..."), this), 1289, "browse");
  kinds->addWidget(m_browse);
  kinds->addStretch(1);
  scriptRow->addLayout(kinds);
  layout->addLayout(scriptRow, 1);

  auto *bottom = new QHBoxLayout;
  bottom->addStretch(1);
  auto *ok = Control(new QPushButton(QStringLiteral("OK"), this), 1, "ok");
  ok->setDefault(true);
  auto *cancel = Control(new QPushButton(QStringLiteral("Cancel"), this), 2, "cancel");
  auto *help = Control(new QPushButton(QStringLiteral("&Help"), this), 1105, "help");
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  bottom->addWidget(help);
  layout->addLayout(bottom);

  connect(m_list, &QListWidget::currentRowChanged, this, [this] { OnSelChange(); });
  connect(add, &QPushButton::clicked, this, &CCustomizeToolDlg::OnAdd);
  connect(remove, &QPushButton::clicked, this, &CCustomizeToolDlg::OnRemove);
  connect(modify, &QPushButton::clicked, this, &CCustomizeToolDlg::OnModify);
  connect(m_browse, &QPushButton::clicked, this, &CCustomizeToolDlg::OnBrowse);
  // Up moves the tool towards the top.
  connect(move, &CUpDownCtrl::deltaPos, this, [this](int delta) { OnMoveItem(-delta); });
  connect(group, &QButtonGroup::idClicked, this, &CCustomizeToolDlg::OnKind);
}

bool CCustomizeToolDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  RestorePlacement(kPlacement);
  // Edits stay in this copy until OnOK, so Cancel leaves the program's tools as they were.
  m_tools = theApp.m_customTools;
  for (const CustomTool &tool : m_tools) m_list->addItem(tool.sCaption);
  if (m_list->count() > 0) m_list->setCurrentRow(0);
  // With no tools no row gets selected and no signal comes, so the fields are set up by this call.
  OnSelChange();
  return true;
}

int CCustomizeToolDlg::KindIndex() const {
  for (int i = 0; i < 3; ++i)
    if (m_kinds[i]->isChecked()) return i;
  return 0;
}

void CCustomizeToolDlg::ShowKindFields(int index) {
  // The stretch item is found as the last one in the column; a widget added after it in the
  // constructor would get the stretch instead.
  m_scriptColumn->setStretch(m_scriptColumn->count() - 1, index == 0 ? 1 : 0);
  m_file->setVisible(index == 0);
  m_script->setVisible(index != 0);
  m_browse->setEnabled(index == 0);
}

void CCustomizeToolDlg::OnSelChange() {
  const int row = m_list->currentRow();
  // The row is -1 when nothing is selected; the texts in the fields are then left alone.
  if (row < 0 || row >= m_tools.size()) {
    ShowKindFields(0);
    return;
  }
  const CustomTool &tool = m_tools[row];
  m_caption->setText(tool.sCaption);
  m_hotKey->SetHotKey(tool.nVirtKey, tool.nModifiers);
  // Kinds outside 1 to 3 are clamped to the nearest button: kind 3 gives index 2, and kind -1,
  // also a file, gives 0.
  const int index = kindIndexOf(tool.nType);
  m_kinds[index]->setChecked(true);
  if (index == 0) {
    m_file->setText(tool.sCommand);
    // Emptied so that switching the kind does not bring up the text of the tool selected before.
    m_script->clear();
  } else {
    // Works on a copy because replace changes the string in place. The editor gets LF line ends,
    // and ToolFromFields turns them back into CR LF.
    QString shown = tool.sCommand;
    m_script->setPlainText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_file->clear();
  }
  ShowKindFields(index);
}

std::optional<CustomTool> CCustomizeToolDlg::ToolFromFields() const {
  const int index = KindIndex();
  CustomTool tool;
  tool.sCaption = m_caption->text();
  // Reverses kindIndexOf: button 1, VBScript, is stored as kind 2.
  tool.nType = index + 1;
  // Script text keeps CR LF line ends, as the profile and the script host take it.
  tool.sCommand = index == 0 ? m_file->text() : m_script->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  tool.nVirtKey = std::uint16_t(m_hotKey->VirtualKey());
  tool.nModifiers = std::uint16_t(m_hotKey->Modifiers());
  // A tool needs a caption and a command, while the shortcut may be missing. On nullopt, Add and
  // Modify do nothing and show no message.
  if (tool.sCaption.isEmpty() || tool.sCommand.isEmpty()) return std::nullopt;
  return tool;
}

void CCustomizeToolDlg::OnAdd() {
  const std::optional<CustomTool> tool = ToolFromFields();
  if (!tool || m_tools.size() >= kMaxCustomTools) return;
  // Goes before the selection below: setCurrentRow triggers OnSelChange, which would find no tool
  // at the new row if m_tools were still one short.
  m_tools.append(*tool);
  m_list->addItem(tool->sCaption);
  m_list->setCurrentRow(m_list->count() - 1);
}

void CCustomizeToolDlg::OnModify() {
  const int row = m_list->currentRow();
  const std::optional<CustomTool> tool = ToolFromFields();
  if (row < 0 || row >= m_tools.size() || !tool) return;
  m_tools[row] = *tool;
  m_list->item(row)->setText(tool->sCaption);
  m_list->setCurrentRow(row);
  // Selecting the row that is already current sends no signal, so the fields are reloaded from the
  // stored tool directly.
  OnSelChange();
}

void CCustomizeToolDlg::OnRemove() {
  const int row = m_list->currentRow();
  if (row < 0 || row >= m_tools.size()) return;
  m_tools.removeAt(row);
  // takeItem gives up ownership of the item, so it must be deleted here.
  delete m_list->takeItem(row);
  // The tool that moved up into the gap is selected, or the new last one: after removing row 2 of
  // 3, min(2, 1) selects row 1.
  if (m_list->count() > 0) m_list->setCurrentRow(std::min(row, m_list->count() - 1));
  // The current row may already be the right one after takeItem, without a further signal, and an
  // emptied list selects nothing; this call covers both.
  OnSelChange();
}

void CCustomizeToolDlg::OnMoveItem(int step) {
  const int row = m_list->currentRow();
  // Only the sign of step counts; each call moves the tool by one row.
  const int to = step < 0 ? row - 1 : row + 1;
  if (row < 0 || to < 0 || to >= m_list->count()) return;
  m_tools.move(row, to);
  QListWidgetItem *item = m_list->takeItem(row);
  m_list->insertItem(to, item);
  // Taking the item out moved the selection to a neighbour; this brings it back to the moved tool,
  // so repeated clicks carry the same one on.
  m_list->setCurrentRow(to);
}

void CCustomizeToolDlg::OnKind(int index) { ShowKindFields(index); }

void CCustomizeToolDlg::OnBrowse() {
  QFileDialog dialog(this, theApp.LoadString(ids::IDS_SCRIPT_LOAD_TITLE));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(ScriptFileFilters());
  // The chosen path only fills the field; the tool itself changes with Add or Modify.
  if (MessageService::runModal(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    m_file->setText(dialog.selectedFiles().first());
}

void CCustomizeToolDlg::OnOK() {
  for (qsizetype i = 0; i < m_tools.size(); ++i) {
    // Command ids follow the final order, so the third tool gets ID_CUSTOM_TOOL_FIRST + 2, and
    // moving or removing tools changes the ids of others.
    m_tools[i].nCmdId = ids::ID_CUSTOM_TOOL_FIRST + int(i);
    m_tools[i].nFlags = 0;
  }
  theApp.m_customTools = m_tools;
  SavePlacement(kPlacement);
  CMyDialog::OnOK();
}

bool RunCustomizeTools(QWidget *parent) {
  CCustomizeToolDlg dialog(parent);
  if (dialog.DoModal() != QDialog::Accepted) return false;
  // OnOK has already put the new list in theApp by the time DoModal returns Accepted, so both
  // calls here work from the edited tools.
  WriteCustomTools(theApp.m_customTools);
  FitJoystickMapToTools(int(theApp.m_customTools.size()));
  return true;
}
