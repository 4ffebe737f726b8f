// The HTML & contact sheet settings dialog.
#include "publishing/htmlsettingsdlg.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "core/app.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "windows/ctrlid.h"
#include "windows/standarddialogs.h"
#include "windows/widgethelpers.h"

namespace {

// Highest film strip limit ReadControls accepts, itself included; the range message shows it too.
constexpr int kMaxFilmLimit = 10000;

// The three tables here and textNames in the constructor run in one order. Their index is also the
// position in the settings' texts and the bit in showFlags, so a change of order in one must be
// made in all.
constexpr int kShowIds[PageText::Count] = {ids::IDC_HTML_SHOW_TITLE, ids::IDC_HTML_SHOW_SUBTITLE,
                                           ids::IDC_HTML_SHOW_FILENAME, ids::IDC_HTML_SHOW_INFO,
                                           ids::IDC_HTML_SHOW_TIP, ids::IDC_HTML_SHOW_FOOTER};
constexpr int kSelectIds[PageText::Count] = {ids::IDC_HTML_DS_TITLE, ids::IDC_HTML_DS_SUBTITLE,
                                             ids::IDC_HTML_DS_FILENAME, ids::IDC_HTML_DS_INFO,
                                             ids::IDC_HTML_DS_TIP, ids::IDC_HTML_DS_FOOTER};
// Object names, not shown to the user: "title" names the check box and "titleSelect" its button.
constexpr const char *kTextNames[PageText::Count] = {"title", "subTitle", "fileName", "info", "tip", "footer"};

}  // namespace

// Builds the controls without values; those arrive through SetValues and are shown by
// OnInitDialog. The small lambdas give each control its id and object name.
CHtmlSettingsDlg::CHtmlSettingsDlg(QWidget *parent, CView *view, CQuirvelDoc *album)
    : CMyDialog(ids::IDD_HTML_SETTINGS, parent), m_view(view), m_album(album) {
  setObjectName(QStringLiteral("htmlSettings"));
  setWindowTitle(tr("HTML & Contact sheet settings"));
  auto edit = [this](int id, const char *name) {
    auto *e = WithCtrlId(new QLineEdit(this), id);
    e->setObjectName(QLatin1String(name));
    return e;
  };
  auto button = [this](const QString &text, int id, const char *name) {
    auto *b = WithCtrlId(new QPushButton(text, this), id);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // a Select button instead of OK.
    b->setAutoDefault(false);
    return b;
  };
  auto label = [this](const QString &text, QWidget *buddy) {
    auto *l = new QLabel(text, this);
    // The buddy makes the label's "&" shortcut move the focus to the field.
    l->setBuddy(buddy);
    return l;
  };
  auto check = [this](const QString &text, int id, const char *name) {
    auto *c = WithCtrlId(new QCheckBox(text, this), id);
    c->setObjectName(QLatin1String(name));
    return c;
  };

  // The pictures.
  m_bullet = edit(ids::IDC_HTML_BULLET_FILE, "bulletFile");
  m_bulletSelect = button(tr("&Select"), ids::IDC_HTML_BULLET_SELECT, "bulletSelect");
  m_bulletDefault = check(tr("&Use built-in default"), ids::IDC_HTML_BULLET_DEFAULT, "bulletDefault");
  m_back = edit(ids::IDC_HTML_BACK_FILE, "backFile");
  m_backSelect = button(tr("Se&lect"), ids::IDC_HTML_BACK_SELECT, "backSelect");
  m_filmBack = edit(ids::IDC_HTML_FILM_BACK_FILE, "filmBackFile");
  m_filmBackSelect = button(tr("Select"), ids::IDC_HTML_FILM_BACK_SELECT, "filmBackSelect");
  m_filmBackDefault = check(tr("Use built-in &default"), ids::IDC_HTML_FILM_BACK_DEFAULT, "filmBackDefault");
  auto *files = new QGroupBox(tr("Pictures"), this);
  auto *fileGrid = new QGridLayout(files);
  fileGrid->addWidget(label(tr("&Bullet file (HTML):"), m_bullet), 0, 0);
  fileGrid->addWidget(m_bullet, 0, 1);
  fileGrid->addWidget(m_bulletSelect, 0, 2);
  fileGrid->addWidget(m_bulletDefault, 1, 1);
  fileGrid->addWidget(label(tr("Background image:"), m_back), 2, 0);
  fileGrid->addWidget(m_back, 2, 1);
  fileGrid->addWidget(m_backSelect, 2, 2);
  // This label is long, so it spans all three columns and its field goes on the row below.
  fileGrid->addWidget(label(tr("Left frame (film strip) bac&kground image (HTML):"), m_filmBack), 3, 0, 1, 3);
  fileGrid->addWidget(m_filmBack, 4, 1);
  fileGrid->addWidget(m_filmBackSelect, 4, 2);
  fileGrid->addWidget(m_filmBackDefault, 5, 1);
  fileGrid->setColumnStretch(1, 1);

  // The page texts.
  const QString textNames[PageText::Count] = {tr("Page &title"),      tr("Page sub-title"), tr("Picture filename"),
                                              tr("Picture info"),     tr("Picture tip (HTML)"), tr("Page footer")};
  auto *texts = new QGroupBox(tr("Display"), this);
  auto *textGrid = new QGridLayout(texts);
  for (int i = 0; i < PageText::Count; ++i) {
    m_shows[size_t(i)] = check(textNames[i], kShowIds[i], kTextNames[i]);
    // The joined name is a temporary that lives until the end of this statement, long enough for
    // button() to copy it into the object name.
    QPushButton *select =
        button(tr("Select"), kSelectIds[i], (QByteArray(kTextNames[i]) + "Select").constData());
    // The index is captured by value, because the click comes long after the loop has ended.
    connect(select, &QPushButton::clicked, this, [this, i] { OnSelectDisplayString(i); });
    // Two texts to a row, each taking a check box column and a button column: text 3 lands in row
    // 1, columns 2 and 3.
    textGrid->addWidget(m_shows[size_t(i)], i / 2, (i % 2) * 2);
    textGrid->addWidget(select, i / 2, (i % 2) * 2 + 1);
  }

  // The rest.
  m_limit = edit(ids::IDC_HTML_FILM_LIMIT, "filmLimit");
  m_limit->setMaximumWidth(70);
  m_scale = edit(ids::IDC_HTML_SCALE, "scale");
  m_scale->setMaximumWidth(70);
  m_extension = edit(ids::IDC_HTML_EXTENSION, "extension");
  m_extension->setMaximumWidth(90);
  m_encoding = WithCtrlId(new QComboBox(this), ids::IDC_HTML_ENCODING);
  m_encoding->setObjectName(QStringLiteral("encoding"));
  // The position in this list is what the encoding setting stores, so the order of the entries in
  // the string resource must match the encoding numbers.
  m_encoding->addItems(theApp.LoadString(ids::IDS_EXP_HTML_ENCODINGS).split(QLatin1Char('|')));
  m_useScript = check(tr("Use client-side javascript sc&ript"), ids::IDC_HTML_USE_SCRIPT, "useScript");
  m_startBrowser = check(tr("Display the page with the current &Web browser"), ids::IDC_HTML_START_BROWSER, "startBrowser");
  auto *other = new QGridLayout;
  auto *limitRow = new QHBoxLayout;
  limitRow->addWidget(label(tr("L&imit HTML film strip to"), m_limit));
  limitRow->addWidget(m_limit);
  limitRow->addWidget(new QLabel(tr("thumbnails (0 for unlimited)"), this));
  limitRow->addStretch(1);
  other->addLayout(limitRow, 0, 0, 1, 4);
  other->addWidget(label(tr("S&cale pictures:"), m_scale), 1, 0);
  other->addWidget(m_scale, 1, 1);
  other->addWidget(label(tr("HTML extension:"), m_extension), 1, 2);
  other->addWidget(m_extension, 1, 3);
  other->addWidget(label(tr("&File encoding:"), m_encoding), 2, 0);
  other->addWidget(m_encoding, 2, 1, 1, 3);
  other->addWidget(m_useScript, 3, 0, 1, 4);
  other->addWidget(m_startBrowser, 4, 0, 1, 4);

  auto *ok = WithCtrlId(new QPushButton(tr("OK"), this), ids::IDOK);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setDefault(true);
  auto *cancel = WithCtrlId(new QPushButton(tr("Cancel"), this), ids::IDCANCEL);
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setAutoDefault(false);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(files);
  layout->addWidget(texts);
  layout->addLayout(other);
  layout->addLayout(buttons);

  // Only the bullet and the film strip background have a built-in picture, so only their boxes
  // switch fields on and off.
  connect(m_bulletDefault, &QCheckBox::toggled, this, [this] { EnableFiles(); });
  connect(m_filmBackDefault, &QCheckBox::toggled, this, [this] { EnableFiles(); });
  connect(m_bulletSelect, &QPushButton::clicked, this, [this] { OnSelectFile(m_bullet); });
  connect(m_backSelect, &QPushButton::clicked, this, [this] { OnSelectFile(m_back); });
  connect(m_filmBackSelect, &QPushButton::clicked, this, [this] { OnSelectFile(m_filmBack); });
}

// Call it before the dialog is initialised: it only stores the values, and controls already filled
// are not refreshed.
void CHtmlSettingsDlg::SetValues(const ExportSettings &settings) { m_values = settings; }

// Copies only the fields this dialog edits, so the caller's other settings survive. A new setting
// needs a line here, in FillControls and in ReadControls. Call it after OK: before that the values
// lack what was typed, while page texts changed through their Select buttons are already in.
void CHtmlSettingsDlg::GetValues(ExportSettings &s) const {
  s.bulletFile = m_values.bulletFile;
  s.useDefaultBullet = m_values.useDefaultBullet;
  s.backFile = m_values.backFile;
  s.filmBackFile = m_values.filmBackFile;
  s.useDefaultFilmBack = m_values.useDefaultFilmBack;
  s.showFlags = m_values.showFlags;
  s.texts = m_values.texts;
  s.maxThumbsFilm = m_values.maxThumbsFilm;
  s.startBrowser = m_values.startBrowser;
  s.scalePercent = m_values.scalePercent;
  s.useScript = m_values.useScript;
  s.encoding = m_values.encoding;
  s.htmlExtension = m_values.htmlExtension;
}

// The controls are filled here and not in the constructor, because SetValues can only be called
// once the dialog object exists.
bool CHtmlSettingsDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  FillControls();
  return true;
}

void CHtmlSettingsDlg::FillControls() {
  const ExportSettings &v = m_values;
  m_bullet->setText(v.bulletFile);
  m_bulletDefault->setChecked(v.useDefaultBullet);
  m_back->setText(v.backFile);
  m_filmBack->setText(v.filmBackFile);
  m_filmBackDefault->setChecked(v.useDefaultFilmBack);
  for (int i = 0; i < PageText::Count; ++i) m_shows[size_t(i)]->setChecked(v.Shows(i));
  m_limit->setText(QString::number(v.maxThumbsFilm));
  m_scale->setText(QString::number(v.scalePercent));
  m_extension->setText(v.htmlExtension);
  // An encoding outside the list selects the nearest entry instead of none: with six entries, 9
  // shows the last and -1 the first.
  m_encoding->setCurrentIndex(std::clamp(v.encoding, 0, m_encoding->count() - 1));
  m_useScript->setChecked(v.useScript);
  m_startBrowser->setChecked(v.startBrowser);
  // Needed although the boxes are connected: setChecked emits toggled only when the state changes,
  // so a box that already had the right state would leave its field unadjusted.
  EnableFiles();
}

// A disabled field keeps its text and ReadControls still stores it, so clearing the box later
// brings the user's file back.
void CHtmlSettingsDlg::EnableFiles() {
  m_bullet->setEnabled(!m_bulletDefault->isChecked());
  m_bulletSelect->setEnabled(!m_bulletDefault->isChecked());
  m_filmBack->setEnabled(!m_filmBackDefault->isChecked());
  m_filmBackSelect->setEnabled(!m_filmBackDefault->isChecked());
}

// Checks both numbers before it stores anything, so a refused entry leaves m_values as it was.
// Only the first problem is reported, the limit before the scale.
bool CHtmlSettingsDlg::ReadControls() {
  bool limitOk = false, scaleOk = false;
  // Blank or non-numeric text clears the ok flag, which is tested below; the 0 returned with it
  // would otherwise pass as "unlimited".
  const int limit = m_limit->text().trimmed().toInt(&limitOk);
  const uint scale = m_scale->text().trimmed().toUInt(&scaleOk);
  QString problem;
  QLineEdit *wrong = nullptr;
  if (!limitOk || limit < 0 || limit > kMaxFilmLimit) {
    problem = theApp.LoadString(ids::IDS_SETUP_RANGE).arg(0).arg(kMaxFilmLimit);
    wrong = m_limit;
  } else if (!scaleOk) {
    problem = theApp.LoadString(ids::IDS_ENTER_POSITIVE_INTEGER);
    wrong = m_scale;
  }
  if (wrong) {
    MessageService::show(problem, theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, this);
    // With the wrong entry focused and selected, the user can type the correction straight over
    // it.
    wrong->setFocus();
    wrong->selectAll();
    return false;
  }
  ExportSettings &v = m_values;
  v.bulletFile = m_bullet->text();
  v.useDefaultBullet = m_bulletDefault->isChecked();
  v.backFile = m_back->text();
  v.filmBackFile = m_filmBack->text();
  v.useDefaultFilmBack = m_filmBackDefault->isChecked();
  for (int i = 0; i < PageText::Count; ++i) {
    // Sets or clears one bit per text and leaves bits above these alone. With showFlags 5, box 0
    // ticked, box 1 newly ticked and box 2 cleared, the value goes 5, 7, 3.
    if (m_shows[size_t(i)]->isChecked()) v.showFlags |= 1 << i;
    else v.showFlags &= ~(1 << i);
  }
  v.maxThumbsFilm = limit;
  v.scalePercent = scale;
  v.htmlExtension = m_extension->text().trimmed();
  // The list index is stored as the encoding, the counterpart of setCurrentIndex in FillControls.
  v.encoding = m_encoding->currentIndex();
  v.useScript = m_useScript->isChecked();
  v.startBrowser = m_startBrowser->isChecked();
  return true;
}

void CHtmlSettingsDlg::OnOK() {
  // The limit outside its range keeps the dialog open.
  if (!ReadControls()) return;
  CMyDialog::OnOK();
}

// Serves all three picture fields. The choice goes into the field only and reaches m_values
// through ReadControls; a cancelled chooser returns an empty name and leaves the field as it was.
void CHtmlSettingsDlg::OnSelectFile(QLineEdit *field) {
  const QString file = ChooseFileToOpen(this, theApp.LoadString(ids::IDS_SELECT_PICTURE_FILE),
                                        FileDialogNameFilters(theApp.LoadString(ids::IDS_SELECT_PICTURE_FILTER)));
  if (file.isEmpty()) return;
  field->setText(file);
}

// Works on a copy, which replaces the stored text only when the edit is accepted. No control here
// shows the text, so it goes straight into m_values and ReadControls has nothing to collect for
// it.
void CHtmlSettingsDlg::OnSelectDisplayString(int text) {
  QString value = m_values.texts[size_t(text)];
  if (EditDisplayString(m_view, m_album, nullptr, value)) m_values.texts[size_t(text)] = value;
}
