// The screen saver's settings dialog.
#include "screensaver/saverconfigdlg.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>
#include <cmath>

#include "core/app.h"
#include "core/diagnostics.h"
#include "platform/messageservice.h"
#include "platform/profilestore.h"
#include "resources/ids.h"
#include "windows/ctrlid.h"
#include "windows/standarddialogs.h"

namespace {

QCheckBox *Check(const QString &text, int id, QWidget *parent) { return WithCtrlId(new QCheckBox(text, parent), id); }

// A label that takes its text from the language file by its place among the dialog's labels.
QLabel *Label(const QString &text, QWidget *buddy, QWidget *parent) {
  auto *label = WithCtrlId(new QLabel(text, parent), -1);
  // The buddy gives the label's "&" letter its effect: the shortcut moves the focus to that
  // control.
  label->setBuddy(buddy);
  return label;
}

QSpinBox *GridSpin(int id, QWidget *parent) {
  auto *spin = WithCtrlId(new QSpinBox(parent), id);
  // These are the bounds SaverSettings::Read clamps to, so a grid read from the profile fits the
  // box unchanged. 0 has to stay allowed, as it leaves the program's own count.
  spin->setRange(0, SaverSettings::kMaxMultiCells);
  return spin;
}

}  // namespace

// Builds the controls, their layout and the connections only; the stored values are filled in by
// OnInitDialog. Until then the boxes do not reflect m_settings, so ReadControls must not run
// before it.
CSaverConfigDlg::CSaverConfigDlg(const SaverSettings &settings, QWidget *parent)
    : CMyDialog(ids::IDD_SAVER_CONFIG, parent), m_settings(settings) {
  setWindowTitle(QStringLiteral("Quirvel Screen Saver Setup"));
  m_album = WithCtrlId(new QLineEdit(this), ids::IDC_SAVER_ALBUM);
  m_album->setMinimumWidth(320);
  auto *browse = WithCtrlId(new QPushButton(QStringLiteral("&Browse..."), this), ids::IDC_SAVER_BROWSE);
  // The edit and its arrows, which step whole seconds.
  m_delay = WithCtrlId(new QDoubleSpinBox(this), ids::IDC_SAVER_DELAY);
  // One decimal is as fine as the stored tenths of a second can hold: 7.5 here is 75 in the
  // profile.
  m_delay->setDecimals(1);
  m_delay->setSingleStep(1.0);
  m_wholeScreen = Check(QStringLiteral("Use the &whole virtual screen"), ids::IDC_SAVER_WHOLE_SCREEN, this);
  m_comments = Check(QStringLiteral("Display &comments"), ids::IDC_SAVER_COMMENTS, this);
  m_random = Check(QStringLiteral("&Random order"), ids::IDC_SAVER_RANDOM, this);
  m_shuffle = Check(QStringLiteral("Shuff&le order"), ids::IDC_SAVER_SHUFFLE, this);
  m_multi = Check(QStringLiteral("&Multi mode"), ids::IDC_SAVER_MULTI, this);
  // The index in this array is the stored multiSubMode (0 sequential, 1 random, 2 floating), which
  // OnInitDialog and ReadControls both rely on; reordering the buttons would change the meaning of
  // saved profiles. Sharing one parent makes the three exclude each other.
  m_arrangement[0] = WithCtrlId(new QRadioButton(QStringLiteral("Se&quential"), this), ids::IDC_SAVER_SEQUENTIAL);
  m_arrangement[1] = WithCtrlId(new QRadioButton(QStringLiteral("Ra&ndom"), this), ids::IDC_SAVER_RANDOM_ARRANGEMENT);
  m_arrangement[2] = WithCtrlId(new QRadioButton(QStringLiteral("&Floating"), this), ids::IDC_SAVER_FLOATING);
  m_columns = GridSpin(ids::IDC_SAVER_COLUMNS, this);
  m_rows = GridSpin(ids::IDC_SAVER_ROWS, this);
  m_skipNonGraphic = Check(QStringLiteral("&Skip non-graphic files"), ids::IDC_SAVER_SKIP_NON_GRAPHIC, this);
  m_skipVideo = Check(QStringLiteral("Skip &videos"), ids::IDC_SAVER_SKIP_VIDEO, this);
  m_silent = Check(QStringLiteral("S&ilent"), ids::IDC_SAVER_SILENT, this);
  m_keyword = WithCtrlId(new QLineEdit(this), ids::IDC_SAVER_KEYWORD);
  m_wallpaper = Check(QStringLiteral("Set last picture as desktop wallpaper"), ids::IDC_SAVER_WALLPAPER, this);
  // The blank at the end separates the name from the version number that OnInitDialog appends.
  m_version = WithCtrlId(new QLabel(QStringLiteral("Quirvel Screen Saver "), this), ids::IDC_SAVER_VERSION);
  auto *ok = WithCtrlId(new QPushButton(QStringLiteral("OK"), this), ids::IDOK);
  auto *cancel = WithCtrlId(new QPushButton(QStringLiteral("Cancel"), this), ids::IDCANCEL);
  auto *help = WithCtrlId(new QPushButton(QStringLiteral("&Help"), this), ids::IDC_HELP_BUTTON);
  ok->setDefault(true);

  // The labels are made in the order in which the language file numbers them.
  auto *albumLabel = Label(QStringLiteral("&Album:"), m_album, this);
  auto *delayLabel = Label(QStringLiteral("&Delay (s):"), m_delay, this);
  // Kept as a member, unlike the other labels, because OnMultiMode enables and disables it
  // together with the two grid boxes.
  m_gridLabel = Label(QStringLiteral("Col&umns / Rows:"), m_columns, this);
  auto *keywordLabel = Label(QStringLiteral("Filter pictures using &keyword:"), m_keyword, this);

  auto *top = new QGridLayout;
  top->addWidget(albumLabel, 0, 0);
  top->addWidget(m_album, 0, 1, 1, 2);
  top->addWidget(browse, 0, 3);
  top->addWidget(delayLabel, 1, 0);
  top->addWidget(m_delay, 1, 1);
  // The empty third column takes the spare width, so the delay box stays narrow while the album
  // field, spanning columns 1 and 2, grows with the dialog.
  top->setColumnStretch(2, 1);

  auto *order = new QHBoxLayout;
  order->addWidget(m_random);
  order->addWidget(m_shuffle);
  order->addStretch();

  auto *arrangement = new QHBoxLayout;
  // The left margin of 24 sets this row, and the grid row below, under the multi mode box they
  // depend on.
  arrangement->setContentsMargins(24, 0, 0, 0);
  for (QRadioButton *r : m_arrangement) arrangement->addWidget(r);
  arrangement->addStretch();
  auto *grid = new QHBoxLayout;
  grid->setContentsMargins(24, 0, 0, 0);
  grid->addWidget(m_gridLabel);
  grid->addWidget(m_columns);
  grid->addWidget(m_rows);
  grid->addStretch();

  auto *skip = new QHBoxLayout;
  skip->addWidget(m_skipNonGraphic);
  skip->addWidget(m_skipVideo);
  skip->addStretch();

  auto *keyword = new QHBoxLayout;
  keyword->addWidget(keywordLabel);
  keyword->addWidget(m_keyword, 1);

  auto *buttons = new QHBoxLayout;
  buttons->addWidget(m_version, 1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(help);

  auto *layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(m_wholeScreen);
  layout->addWidget(m_comments);
  layout->addLayout(order);
  layout->addWidget(m_multi);
  layout->addLayout(arrangement);
  layout->addLayout(grid);
  layout->addLayout(skip);
  layout->addWidget(m_silent);
  layout->addLayout(keyword);
  layout->addWidget(m_wallpaper);
  layout->addSpacing(6);
  layout->addLayout(buttons);

  // A box that showed "as the program says" is the user's once clicked: on or off from then on.
  for (QCheckBox *box : findChildren<QCheckBox *>())
    connect(box, &QCheckBox::clicked, box, [box] {
      // Qt takes a click on an undecided box to checked, so a 2 becomes 1; dropping the third
      // state then leaves later clicks only 1 and 0. The loop finds just the boxes that exist by
      // now, so a box created after it would keep its third state.
      if (box->checkState() != Qt::PartiallyChecked) box->setTristate(false);
    });
  connect(browse, &QPushButton::clicked, this, &CSaverConfigDlg::OnBrowse);
  // The clicked signal comes from the user's clicks and not from a state set by code, which is why
  // OnInitDialog has to call OnMultiMode itself. These connections come after the loop above, so a
  // decided box has already lost its third state when the handlers read it.
  connect(m_multi, &QCheckBox::clicked, this, &CSaverConfigDlg::OnMultiMode);
  connect(m_random, &QCheckBox::clicked, this, &CSaverConfigDlg::OnRandom);
  connect(m_shuffle, &QCheckBox::clicked, this, &CSaverConfigDlg::OnShuffle);
}

bool CSaverConfigDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  // Appended to the text the label holds at that moment, so running this method twice on one
  // dialog would show the version twice.
  m_version->setText(m_version->text() + GetModuleVersionString());
  const SaverSettings &s = m_settings;
  m_album->setText(s.album);
  // The range has to come before the value: a QDoubleSpinBox starts with a maximum near 100 and
  // would cut a stored delay of 300 seconds down to it.
  m_delay->setRange(0, SaverSettings::kMaxDelaySeconds);
  // Tenths become seconds: 50 shows as 5.0. A delay outside the range is shown at the nearest
  // limit, so 9000 appears as 600.0 and is stored as 6000 if the user presses OK.
  m_delay->setValue(s.delay / 10.0);
  // Boxes show the stored values as they are: a 2 ("as the program says") shows undecided and
  // stays 2 unless the box is changed.
  ShowTriStateValue(m_wholeScreen, s.useAllVirtSpace);
  ShowTriStateValue(m_comments, s.displayComment);
  ShowTriStateValue(m_random, s.random);
  ShowTriStateValue(m_shuffle, s.shuffle);
  ShowTriStateValue(m_multi, s.multi);
  // A stored number outside 0 to 2 checks no button; ReadControls then finds none checked and
  // keeps that number as it was.
  for (int i = 0; i < 3; ++i) m_arrangement[i]->setChecked(s.multiSubMode == i);
  m_columns->setValue(s.multiX);
  m_rows->setValue(s.multiY);
  ShowTriStateValue(m_skipNonGraphic, s.skipNonGraphic);
  ShowTriStateValue(m_skipVideo, s.skipVideo);
  ShowTriStateValue(m_silent, s.silent);
  m_keyword->setText(s.keywordFilter);
  ShowTriStateValue(m_wallpaper, s.setLastAsWallpaper);
  // Comes after the boxes are filled, since it reads the multi box and may overwrite the comments
  // box.
  OnMultiMode();
  return true;
}

void CSaverConfigDlg::OnMultiMode() {
  // Only a definite 1 counts as multi mode. With 2 the main program decides, so the arrangement
  // and grid stay disabled just as with 0.
  const bool multi = TriStateValue(m_multi) == 1;
  // Comments do not go with several pictures on the screen at once.
  if (multi) ShowTriStateValue(m_comments, 0);
  // Leaving multi mode enables the box again but does not bring back its earlier value: it stays
  // at the 0 set above until the user changes it.
  m_comments->setEnabled(!multi);
  // The casts give the braced list one element type, without which the loop would not compile.
  // Disabled controls keep their values, and ReadControls still stores them.
  for (QWidget *w : {static_cast<QWidget *>(m_arrangement[0]), static_cast<QWidget *>(m_arrangement[1]),
                     static_cast<QWidget *>(m_arrangement[2]), static_cast<QWidget *>(m_gridLabel),
                     static_cast<QWidget *>(m_columns), static_cast<QWidget *>(m_rows)})
    w->setEnabled(multi);
}

void CSaverConfigDlg::OnRandom() {
  // Random and shuffle exclude each other, but only a definite 1 clears the other box; 0 or 2
  // leaves it alone. Clearing cannot bounce back, because OnShuffle acts on 1 only.
  if (TriStateValue(m_random) == 1) ShowTriStateValue(m_shuffle, 0);
}

void CSaverConfigDlg::OnShuffle() {
  if (TriStateValue(m_shuffle) == 1) ShowTriStateValue(m_random, 0);
}

void CSaverConfigDlg::OnBrowse() {
  // The chooser opens in the folder of the album now in the field.
  const QString chosen = ChooseFileToOpen(this, QStringLiteral("Select the album file"),
                                          {QStringLiteral("Quirvel file (*.alb)"), QStringLiteral("All files (*)")},
                                          QFileInfo(m_album->text()).absolutePath());
  // An empty answer leaves the field as it was.
  if (!chosen.isEmpty()) m_album->setText(chosen);
}

bool CSaverConfigDlg::ReadControls() {
  bool ok = m_delay->hasAcceptableInput();
  // The number is taken from the text as it stands in the edit. The -1 stands for text the box
  // does not accept, and it also fails the range test below.
  const double seconds = ok ? m_delay->valueFromText(m_delay->cleanText()) : -1;
  if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > SaverSettings::kMaxDelaySeconds) {
    MessageService::show(theApp.LoadString(ids::IDS_DURATION_RANGE).arg(0).arg(SaverSettings::kMaxDelaySeconds),
                         windowTitle(), mb::MB_OK | mb::MB_ICONWARNING, this);
    m_delay->setFocus();
    // With the whole entry selected, typing replaces the rejected value at once.
    m_delay->selectAll();
    return false;
  }
  // Nothing is written to m_settings before the delay has passed its check, so a refused entry
  // leaves the copy untouched.
  SaverSettings &s = m_settings;
  s.album = m_album->text().trimmed();
  // Seconds go back to tenths, 7.5 to 75. Rounding instead of cutting keeps a product that falls a
  // hair under a whole number from losing a tenth.
  s.delay = int(std::lround(seconds * 10));
  s.useAllVirtSpace = TriStateValue(m_wholeScreen);
  s.displayComment = TriStateValue(m_comments);
  s.random = TriStateValue(m_random);
  s.shuffle = TriStateValue(m_shuffle);
  s.multi = TriStateValue(m_multi);
  for (int i = 0; i < 3; ++i)
    if (m_arrangement[i]->isChecked()) s.multiSubMode = i;
  s.multiX = m_columns->value();
  s.multiY = m_rows->value();
  s.skipNonGraphic = TriStateValue(m_skipNonGraphic);
  s.skipVideo = TriStateValue(m_skipVideo);
  s.silent = TriStateValue(m_silent);
  // Stored exactly as typed, blanks at the ends included, whereas the album path is trimmed.
  s.keywordFilter = m_keyword->text();
  s.setLastAsWallpaper = TriStateValue(m_wallpaper);
  return true;
}

void CSaverConfigDlg::OnOK() {
  if (!ReadControls()) return;
  ProfileStore &profile = ProfileStore::instance();
  // By now m_settings holds the new values even if storing fails. The dialog then stays open with
  // its controls unchanged, and another OK reads and writes everything again.
  if (!m_settings.Write(profile)) {
    MessageService::show(theApp.LoadString(ids::IDS_SAVER_NOT_SAVED).arg(profile.lastError()), windowTitle(),
                         mb::MB_OK | mb::MB_ICONWARNING, this);
    return;
  }
  // The base class is reached only after the profile has taken the settings, so the dialog never
  // closes as accepted with unsaved values.
  CMyDialog::OnOK();
}
