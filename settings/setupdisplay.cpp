// The Display & Slideshow page of the setup sheet: navigation, slideshow options, the pointer's
// hiding, the multi-picture display, the panning steps and the joystick's command map.
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <algorithm>

#include "core/app.h"
#include "core/valueforms.h"
#include "resources/ids.h"
#include "settings/albuminfopages.h"
#include "settings/setuppages.h"
#include "settings/setupsheet.h"

namespace {

using albuminfo::Control;

// The spin controls in member order: edit id, spin id, name, range.
struct SpinRow {
  int editId, spinId;
  const char *name;
  int low, high;
};
// The row number is a contract: m_spins, the labels in the constructor and the position arrays of
// OnInitDialog and ReadControls use the same order. Rows 0 to 2 belong to the multi display and 3
// to 6 to panning, so a new row means changing those places together.
constexpr SpinRow kSpins[7] = {{1087, 1089, "multiX", 1, 20},        {1088, 1090, "multiY", 1, 20},
                               {1091, 1094, "multiPercentage", 1, 100}, {1096, 1095, "lineScroll", 1, 50},
                               {1098, 1097, "pageScroll", 1, 200},    {1100, 1099, "wheelScroll", 1, 200},
                               {1116, 1115, "joystickScroll", 1, 200}};

// A rectangle as four whole numbers separated by commas or blanks.
bool IsRectangleText(const QString &text) {
  // Checks the form and nothing else: "10,20,300,200" passes, "10,20,300" fails on the count and
  // "10,20,300,x" on the conversion.
  const QStringList parts = SplitTokens(text, QStringLiteral(", \t"));
  if (parts.size() != 4) return false;
  for (const QString &p : parts) {
    bool ok = false;
    p.toInt(&ok);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// Creates the controls, wires them and lays them out. No setting is shown yet: OnInitDialog copies
// the members into the controls, ReadControls copies them back.
CSetupSlideshowPage::CSetupSlideshowPage() : CSetupPage(ids::IDD_SETUP_SLIDESHOW) {
  setWindowTitle(QStringLiteral("Display && Slideshow"));
  m_space = Control(new QCheckBox(QStringLiteral("Use &Space bar"), this), 1086, "useSpace");
  m_mouse = Control(new QCheckBox(QStringLiteral("Use &Mouse"), this), 1085, "useMouse");
  m_joystick = Control(new QCheckBox(QStringLiteral("Use &Joystick"), this), 1083, "useJoystick");
  m_setup = Control(new QPushButton(QStringLiteral("Se&tup..."), this), 1335, "joystickSetup");
  m_saver = Control(new QCheckBox(QStringLiteral("S&uspend screensaver"), this), 1108, "suspendSaver");
  m_errors = Control(new QCheckBox(QStringLiteral("I&gnore errors"), this), 1128, "ignoreErrors");
  m_video = Control(new QCheckBox(QStringLiteral("Wait for &video to end"), this), 1133, "waitVideo");
  m_autoHideBox = Control(new QCheckBox(QStringLiteral("Auto &hide mouse after:"), this), 1333, "autoHide");
  m_autoHide = Control(new QLineEdit(this), 1334, "autoHideSeconds");
  m_autoHide->setMaximumWidth(m_autoHide->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
  m_windowed = Control(new QCheckBox(QStringLiteral("Use windowed full-screen view"), this), 1620, "windowed");
  m_rect = Control(new QLineEdit(this), 1621, "fullScreenRect");
  m_rectLabel = new QLabel(QStringLiteral("Full-screen view rectangle:"), this);
  m_rectLabel->setBuddy(m_rect);
  for (int i = 0; i < 7; ++i) {
    m_spins[i] = Control(new QSpinBox(this), kSpins[i].spinId, kSpins[i].name);
    m_spins[i]->setRange(kSpins[i].low, kSpins[i].high);
  }
  // The button's index is one less than m_nMultiSubMode: 0 for mode 1, 1 for mode 2, 2 for mode 3.
  // OnInitDialog and ReadControls both rely on this order.
  m_position[0] = Control(new QRadioButton(QStringLiteral("Se&quential"), this), 1117, "sequential");
  m_position[1] = Control(new QRadioButton(QStringLiteral("R&andom"), this), 1118, "random");
  m_position[2] = Control(new QRadioButton(QStringLiteral("&Floating"), this), 1119, "floating");
  // clicked comes from the user and not from setChecked, so filling the page does not run these
  // handlers; OnInitDialog sets the enabled states itself.
  connect(m_autoHideBox, &QCheckBox::clicked, this, &CSetupSlideshowPage::OnAutoHideMouse);
  connect(m_joystick, &QCheckBox::clicked, this, &CSetupSlideshowPage::OnUseJoystick);
  connect(m_setup, &QPushButton::clicked, this, &CSetupSlideshowPage::OnJoystickSetup);

  auto *nav = new QGroupBox(QStringLiteral("Navigation"), this);
  auto *ng = new QGridLayout(nav);
  ng->addWidget(m_space, 0, 0, 1, 2);
  ng->addWidget(m_mouse, 1, 0, 1, 2);
  ng->addWidget(m_joystick, 2, 0);
  ng->addWidget(m_setup, 2, 1);

  auto *show = new QGroupBox(QStringLiteral("During slideshow"), this);
  auto *sg = new QVBoxLayout(show);
  sg->addWidget(m_saver);
  sg->addWidget(m_errors);
  sg->addWidget(m_video);

  auto *hide = new QHBoxLayout;
  hide->addWidget(m_autoHideBox);
  hide->addWidget(m_autoHide);
  hide->addWidget(new QLabel(QStringLiteral("s"), this));
  hide->addStretch(1);

  auto *multi = new QGroupBox(QStringLiteral("Multi display"), this);
  auto *mg = new QGridLayout(multi);
  const char *multiLabels[3] = {"&Columns:", "&Rows:", "&Image size (%)"};
  for (int i = 0; i < 3; ++i) {
    auto *label = new QLabel(QString::fromLatin1(multiLabels[i]), multi);
    label->setBuddy(m_spins[i]);
    mg->addWidget(label, i, 0);
    mg->addWidget(m_spins[i], i, 1);
  }
  mg->addWidget(new QLabel(QStringLiteral("Image position:"), multi), 0, 2);
  for (int i = 0; i < 3; ++i) mg->addWidget(m_position[i], i + 1, 2);

  auto *panning = new QGroupBox(QStringLiteral("Image panning speed (pixels)"), this);
  auto *pg = new QGridLayout(panning);
  const char *panLabels[4] = {"Cursor &keys:", "&Page up/down:", "Mouse &wheel:", "Jo&ystick speed (%):"};
  for (int i = 0; i < 4; ++i) {
    auto *label = new QLabel(QString::fromLatin1(panLabels[i]), panning);
    label->setBuddy(m_spins[3 + i]);
    pg->addWidget(label, i / 2, (i % 2) * 2);
    pg->addWidget(m_spins[3 + i], i / 2, (i % 2) * 2 + 1);
  }

  auto *grid = new QGridLayout(this);
  grid->addWidget(nav, 0, 0);
  grid->addWidget(show, 0, 1);
  grid->addLayout(hide, 1, 0, 1, 2);
  grid->addWidget(multi, 2, 0, 1, 2);
  grid->addWidget(panning, 3, 0, 1, 2);
  grid->addWidget(m_windowed, 4, 0, 1, 2);
  grid->addWidget(m_rectLabel, 5, 0);
  grid->addWidget(m_rect, 5, 1);
  grid->setRowStretch(6, 1);
  // Shown in the diagnostic mode only.
  m_windowed->hide();
  m_rect->hide();
  m_rectLabel->hide();
}

bool CSetupSlideshowPage::OnInitDialog() {
  Fill();
  const int positions[7] = {m_nMultiX, m_nMultiY, m_nMultiPercentage, m_nLineScroll, m_nPageScroll, m_nWheelScroll,
                            m_nJoystickScroll};
  // setValue pulls a number outside the range to its nearest end: a stored column count of 25
  // shows as 20, and ReadControls then stores 20.
  for (int i = 0; i < 7; ++i) m_spins[i]->setValue(positions[i]);
  // Modes 2 and 3 pick random and floating; whatever else is stored shows as sequential and is
  // read back as 1.
  m_position[m_nMultiSubMode == 2 ? 1 : m_nMultiSubMode == 3 ? 2 : 0]->setChecked(true);
  // Tests a single bit, so 2 and 3 show these controls while 1 and 4 leave them hidden as the
  // constructor did.
  if (theApp.settings().nDebug & 2) {
    m_windowed->show();
    m_rect->show();
    m_rectLabel->show();
  }
  if (!SetupHooks().joystickSetup) m_setup->setToolTip(theApp.LoadString(ids::IDS_SETUP_NO_JOYSTICK));
  // Must follow Fill, because the enabled state of the seconds and of the setup button is taken
  // from the boxes it ticks.
  m_autoHide->setEnabled(m_autoHideBox->isChecked());
  OnUseJoystick();
  return CSetupPage::OnInitDialog();
}

void CSetupSlideshowPage::Fill() {
  m_space->setChecked(m_bSpace);
  m_mouse->setChecked(m_bMouse);
  m_joystick->setChecked(m_bJoystick);
  m_saver->setChecked(m_bSuspendSaver);
  m_errors->setChecked(m_bIgnoreErrors);
  m_video->setChecked(m_bWaitVideo);
  m_autoHideBox->setChecked(m_bAutoHide);
  m_autoHide->setText(QString::number(m_nAutoHide));
  m_windowed->setChecked(m_bWindowed);
  m_rect->setText(m_strRect);
}

// Controls to members. Both checks that can fail come before the first assignment, so a refusal
// leaves the page's settings as they were; the user has been told by then.
bool CSetupSlideshowPage::ReadControls() {
  // An unopened page has not had its members put into the controls; reading them would replace the
  // settings with the controls' initial states. It counts as success, so it does not hold up the
  // sheet.
  if (!IsOpened()) return true;
  const std::optional<int> seconds = ReadIntControl(this, m_autoHide, 0, 99);
  if (!seconds) return false;
  if (!IsRectangleText(m_rect->text())) {
    RefuseControlInput(this, m_rect, theApp.LoadString(ids::IDS_SETUP_RECTANGLE));
    return false;
  }
  m_nAutoHide = *seconds;
  m_strRect = m_rect->text();
  m_bSpace = m_space->isChecked();
  m_bMouse = m_mouse->isChecked();
  m_bJoystick = m_joystick->isChecked();
  m_bSuspendSaver = m_saver->isChecked();
  m_bIgnoreErrors = m_errors->isChecked();
  m_bWaitVideo = m_video->isChecked();
  m_bAutoHide = m_autoHideBox->isChecked();
  m_bWindowed = m_windowed->isChecked();
  // Must list the members in the same order as the array in OnInitDialog, or values would change
  // places between showing and reading.
  int *positions[7] = {&m_nMultiX, &m_nMultiY, &m_nMultiPercentage, &m_nLineScroll, &m_nPageScroll, &m_nWheelScroll,
                       &m_nJoystickScroll};
  for (int i = 0; i < 7; ++i) *positions[i] = m_spins[i]->value();
  m_nMultiSubMode = m_position[0]->isChecked() ? 1 : m_position[1]->isChecked() ? 2 : 3;
  return true;
}

void CSetupSlideshowPage::OnAutoHideMouse() { m_autoHide->setEnabled(m_autoHideBox->isChecked()); }

// The setup button needs both a ticked box and an installed joystickSetup hook; without the hook
// it stays disabled whatever the user ticks.
void CSetupSlideshowPage::OnUseJoystick() {
  m_setup->setEnabled(m_joystick->isChecked() && SetupHooks().joystickSetup);
}

void CSetupSlideshowPage::OnJoystickSetup() {
  if (!SetupHooks().joystickSetup) return;
  // The dialog edits a copy; the page takes it only on OK, and only as many entries as it has.
  int joystick = m_nJoystick;
  std::vector<JoyCommand> copy = m_joyCommands;
  if (!SetupHooks().joystickSetup(this, joystick, copy)) return;
  // Written straight to the members, since ReadControls does not read the joystick's number or
  // commands. The number is held to 0 or 1: 3 becomes 1, -1 becomes 0.
  m_nJoystick = std::clamp(joystick, 0, 1);
  // A shorter copy leaves the tail of the page's commands alone; of 12 entries returned for a page
  // with 10, the first 10 count.
  for (std::size_t i = 0; i < m_joyCommands.size() && i < copy.size(); ++i) m_joyCommands[i] = copy[i];
}
