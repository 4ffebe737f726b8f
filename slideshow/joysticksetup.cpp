// The joystick set-up dialog: the command list, assigning buttons by holding them, and storing the
// result.
#include "slideshow/joysticksetup.h"

#include <QtGui/QPainter>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyledItemDelegate>
#include <algorithm>

#include "core/app.h"
#include "resources/ids.h"
#include "windows/ctrlid.h"

namespace {

// Only the buttons held at the moment of a poll count, so a press that begins and ends between two
// polls goes unseen.
constexpr int kPollMs = 200;
// The same combination read on this many more polls (about 600 ms) is assigned.
constexpr int kPollsToAssign = 3;
// The list's tab stop, in dialog units (a quarter of the average character width each).
constexpr int kTabStopDialogUnits = 128;

// Returns the widget with its own type, so that creating it, giving it its id and storing it in a
// member fit in one expression.
template <typename W>
W *Control(W *widget, int id) {
  SetCtrlId(widget, id);
  return widget;
}

// Draws a line's part after its tab at the list's tab stop, as a list box with tab stops does.
class TabStopDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The style draws the item with its text emptied, which leaves the background and the selection;
  // the two parts of the text are then drawn over it by hand.
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    // Without a tab this is -1: left(-1) then gives the whole text as the name, and the second
    // part is not drawn.
    const int tab = text.indexOf(QLatin1Char('\t'));
    const QRect area = opt.rect.adjusted(4, 0, -2, 0);
    // With an average character width of 8 pixels the stop lies at 128 * 8 / 4 = 256 pixels from
    // the left edge of the text area.
    const int stop = kTabStopDialogUnits * opt.fontMetrics.averageCharWidth() / 4;
    painter->save();
    painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    const QString name = text.left(tab);
    painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, name);
    // A name longer than the tab stop pushes the rest further, as a tab does.
    const int x = std::max(stop, opt.fontMetrics.horizontalAdvance(name) + 2 * opt.fontMetrics.averageCharWidth());
    if (tab >= 0) painter->drawText(area.adjusted(x, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text.mid(tab + 1));
    painter->restore();
  }
};

}  // namespace

// Builds the controls and the layout only. The number's range and value, the list's lines and the
// signals that edit the map wait for OnInitDialog.
CJoystickSetupDlg::CJoystickSetupDlg(int joystick, std::vector<JoyCommand> map, QWidget *parent)
    : CMyDialog(ids::IDD_JOYSTICK_SETUP, parent), m_nJoystick(joystick), m_map(std::move(map)) {
  setWindowTitle(theApp.LoadString(ids::IDD_JOYSTICK_SETUP));
  setSizeGripEnabled(true);

  auto *numberLabel = new QLabel(tr("&Use joystick:"), this);
  m_number = Control(new QSpinBox(this), ids::IDC_JOY_NUMBER_SPIN);
  // The number is chosen with the arrows only.
  if (auto *edit = m_number->findChild<QLineEdit *>()) {
    edit->setReadOnly(true);
    SetCtrlId(edit, ids::IDC_JOY_NUMBER);
  }
  numberLabel->setBuddy(m_number);
  auto *listLabel = new QLabel(tr("&Commands:"), this);
  m_list = Control(new QListWidget(this), ids::IDC_JOY_COMMANDS);
  // The list does not take ownership of its delegate, so the delegate gets the list as its parent
  // and is deleted with it.
  m_list->setItemDelegate(new TabStopDelegate(m_list));
  m_list->setMinimumWidth(360);
  listLabel->setBuddy(m_list);
  m_status = Control(new QLabel(QStringLiteral("-"), this), ids::IDC_JOY_STATUS);
  m_assign = Control(new QPushButton(tr("&Assign joystick button(s)"), this), ids::IDC_JOY_ASSIGN);
  m_clear = Control(new QPushButton(tr("C&lear"), this), ids::IDC_JOY_CLEAR);

  auto *buttons = new QDialogButtonBox(this);
  m_ok = Control(buttons->addButton(QDialogButtonBox::Ok), ids::IDOK);
  m_cancel = Control(buttons->addButton(QDialogButtonBox::Cancel), ids::IDCANCEL);
  Control(buttons->addButton(tr("&Help"), QDialogButtonBox::HelpRole), ids::IDC_HELP_BUTTON);
  // The buttons act through CMyDialog's connections by control id, not the box's own roles.
  for (QAbstractButton *b : buttons->buttons())
    if (auto *push = qobject_cast<QPushButton *>(b)) push->setAutoDefault(false);
  // With auto-default off for the buttons of the box, OK stays the one that Enter presses when the
  // focus is on Help, for example.
  m_ok->setDefault(true);

  auto *grid = new QGridLayout(this);
  grid->addWidget(numberLabel, 0, 0);
  grid->addWidget(m_number, 0, 1, Qt::AlignLeft);
  grid->addWidget(listLabel, 1, 0, 1, 3);
  grid->addWidget(m_list, 2, 0, 1, 3);
  grid->addWidget(m_status, 3, 0, 1, 3);
  auto *row = new QHBoxLayout;
  row->addWidget(m_assign);
  row->addWidget(m_clear);
  row->addStretch();
  grid->addLayout(row, 4, 0, 1, 3);
  grid->addWidget(buttons, 5, 0, 1, 3);
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(2, 1);

  // The timer is only set up here; SetAssigning starts and stops it.
  m_poll.setInterval(kPollMs);
  connect(&m_poll, &QTimer::timeout, this, &CJoystickSetupDlg::PollButtons);
}

CJoystickSetupDlg::~CJoystickSetupDlg() = default;

bool CJoystickSetupDlg::OnInitDialog() {
  m_number->setRange(0, 1);
  m_number->setValue(m_nJoystick);
  // Connected after the starting value is set, so that filling in the number does not count as a
  // change by the user.
  connect(m_number, &QSpinBox::valueChanged, this, &CJoystickSetupDlg::OnChangeJoystick);
  connect(m_assign, &QPushButton::clicked, this, &CJoystickSetupDlg::OnAssign);
  connect(m_clear, &QPushButton::clicked, this, &CJoystickSetupDlg::OnClear);
  connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
    if (!IsAssigning()) OnAssign();
  });
  FillList(0);
  return CMyDialog::OnInitDialog();
}

// Counts from the lowest bit and stops at two numbers: mask 22 (bits 1, 2 and 4) gives "2,3". The
// text is for display; the mask itself keeps its other buttons.
QString CJoystickSetupDlg::ButtonNumbers(std::uint32_t mask) {
  QStringList numbers;
  for (int b = 0; b < 32 && numbers.size() < 2; ++b)
    if (mask & (1u << b)) numbers << QString::number(b + 1);
  return numbers.isEmpty() ? QStringLiteral("-") : numbers.join(QLatin1Char(','));
}

QString CJoystickSetupDlg::CommandLine(const JoyCommand &entry) {
  QString name;
  // Numbers from 100 up are custom tools: 103 is the tool at index 3. If there is no such tool,
  // the name stays empty and the line still shows its buttons.
  if (entry.nCommand >= 100) {
    const int tool = entry.nCommand - 100;
    if (tool < theApp.m_customTools.size()) name = theApp.m_customTools[tool].sCaption;
  } else {
    name = theApp.LoadString(ids::IDS_JOYCMD_FIRST + entry.nCommand);
  }
  return name + QLatin1Char('\t') + theApp.LoadString(ids::IDS_JOY_BUTTON) + ButtonNumbers(entry.dwButtons);
}

// Lines are added in the order of m_map, so a row number is also an index into the map; Selected,
// OnClear and PollButtons rely on this.
void CJoystickSetupDlg::FillList(int select) {
  m_list->clear();
  for (const JoyCommand &entry : m_map) m_list->addItem(CommandLine(entry));
  // A row of -1 becomes 0 and one past the end becomes the last. The count is tested first because
  // clamp needs an upper bound that is not below the lower one.
  if (m_list->count() > 0) m_list->setCurrentRow(std::clamp(select, 0, m_list->count() - 1));
}

int CJoystickSetupDlg::Selected() const {
  const int row = m_list->currentRow();
  return row >= 0 && row < int(m_map.size()) ? row : -1;
}

void CJoystickSetupDlg::OnChangeJoystick(int number) {
  if (number < 0 || number > 1 || number == m_nJoystick) return;
  // The other joystick's map as the profile holds it: changes not confirmed with OK are dropped.
  m_nJoystick = number;
  m_map = theApp.ReadJoystickCommandMap(number);
  // The current row is read before FillList clears the list, so the same line stays selected for
  // the other joystick.
  FillList(m_list->currentRow());
}

// The enabled state of OK is the only record of the mode, so nothing but SetAssigning may change
// it.
bool CJoystickSetupDlg::IsAssigning() const { return !m_ok->isEnabled(); }

// Disabling the list and the number keeps the user from changing the row or the map while buttons
// are awaited, so the combination goes to the command that was selected at the start.
void CJoystickSetupDlg::SetAssigning(bool assigning) {
  for (QWidget *w : {static_cast<QWidget *>(m_ok), static_cast<QWidget *>(m_number), static_cast<QWidget *>(m_list),
                     static_cast<QWidget *>(m_assign), static_cast<QWidget *>(m_clear)})
    w->setEnabled(!assigning);
  if (assigning) {
    m_poll.start();
    m_cancel->setFocus();
  } else {
    m_poll.stop();
    m_device.Close();
    // The focus can return only now: a disabled widget does not take it, and the loop above has
    // just enabled the button again.
    m_assign->setFocus();
  }
}

void CJoystickSetupDlg::OnAssign() {
  if (Selected() < 0) return;
  // The device is opened before the mode changes, so a failure leaves the dialog usable with only
  // the status text changed.
  if (!m_device.Open(m_nJoystick)) {
    m_status->setText(theApp.LoadString(ids::IDS_NO_JOYSTICK));
    return;
  }
  m_countdown = kPollsToAssign;
  // Zero never equals a combination that is held, so the first one read is always taken as new.
  m_lastButtons = 0;
  m_status->setText(theApp.LoadString(ids::IDS_PRESS_JOY_BUTTONS));
  SetAssigning(true);
}

void CJoystickSetupDlg::OnClear() {
  const int row = Selected();
  if (row < 0) return;
  m_map[std::size_t(row)].dwButtons = 0;
  // Only this line's text is replaced, which keeps the selection; an empty mask shows as "-".
  m_list->item(row)->setText(CommandLine(m_map[std::size_t(row)]));
}

void CJoystickSetupDlg::PollButtons() {
  // A joystick that stopped answering leaves the dialog waiting; Cancel ends the wait.
  if (!m_device.IsOpen()) return;
  const std::uint32_t buttons = m_device.Buttons();
  // A poll with no button held changes nothing: the last combination and its countdown stay as
  // they are.
  if (buttons == 0) return;
  // A changed combination starts the count again. If button 1 (mask 1) is held and button 3 is
  // added, mask 5 needs its own full count, so buttons need not go down together.
  if (buttons != m_lastButtons) {
    m_lastButtons = buttons;
    m_countdown = kPollsToAssign;
    return;
  }
  // The poll that first sees a combination only records it; the next three take the countdown from
  // 3 to 2, 1 and 0, and the last of them assigns.
  if (--m_countdown > 0) return;
  const int row = Selected();
  if (row >= 0) {
    // The whole mask replaces the old one, with no check whether another command already has the
    // same combination.
    m_map[std::size_t(row)].dwButtons = buttons;
    m_list->item(row)->setText(CommandLine(m_map[std::size_t(row)]));
    m_list->setCurrentRow(row);
  }
  m_status->setText(theApp.LoadString(ids::IDS_BUTTON_ASSIGNED));
  SetAssigning(false);
}

void CJoystickSetupDlg::OnCancel() {
  if (IsAssigning()) {
    // Cancel ends the wait for buttons, not the dialog.
    SetAssigning(false);
    m_status->setText(theApp.LoadString(ids::IDS_CANCELED_BY_USER));
    return;
  }
  CMyDialog::OnCancel();
}

// The caller's joystick and map are written only after the dialog was accepted.
bool RunJoystickSetup(QWidget *parent, int &joystick, std::vector<JoyCommand> &map) {
  CJoystickSetupDlg dialog(joystick, map, parent);
  if (dialog.DoModal() != QDialog::Accepted) return false;
  joystick = dialog.Joystick();
  // Exactly as many entries as the caller's map: the dialog's map has that length unless the
  // joystick changed while custom tools were added elsewhere.
  const std::vector<JoyCommand> &edited = dialog.Map();
  // Entries are matched by position. With 12 in the caller's map and 13 in the dialog's, the first
  // 12 are copied; if the dialog's is shorter, the caller's remaining entries keep their values.
  for (std::size_t i = 0; i < map.size() && i < edited.size(); ++i) map[i] = edited[i];
  return true;
}

void StoreJoystickSetup(int joystick, const std::vector<JoyCommand> &map) {
  theApp.settings().nJoystick = joystick;
  theApp.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("NumJoystick"), joystick);
  // The map and its count are set together, so that nJoyCommands matches the length of
  // pJoyCommands.
  theApp.input().pJoyCommands = map;
  theApp.input().nJoyCommands = int(map.size());
  // The key holds the command's number, not its row: command 103 of joystick 1 goes to
  // "Joy1CmdBtn103". Commands without buttons are written too, as 0, so that a cleared one
  // replaces its old value.
  for (const JoyCommand &entry : map)
    theApp.WriteProfileInt(QStringLiteral("Settings"),
                           QStringLiteral("Joy%1CmdBtn%2").arg(joystick).arg(entry.nCommand), int(entry.dwButtons));
}

bool RunJoystickSetup(QWidget *parent) {
  int joystick = theApp.settings().nJoystick;
  std::vector<JoyCommand> map = theApp.input().pJoyCommands;
  // An empty map in the application is filled from the profile, for the joystick in the settings,
  // before the dialog is shown.
  if (map.empty()) map = theApp.ReadJoystickCommandMap(joystick);
  if (!RunJoystickSetup(parent, joystick, map)) return false;
  StoreJoystickSetup(joystick, map);
  return true;
}
