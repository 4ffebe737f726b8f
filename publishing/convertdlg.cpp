// The Convert and resize dialog.
#include "publishing/convertdlg.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/docview.h"
#include "publishing/dialogreporter.h"
#include "publishing/exportfields.h"
#include "resources/ids.h"
#include "windows/controls/colorbutton.h"
#include "windows/ctrlid.h"
#include "windows/standarddialogs.h"
#include "windows/widgethelpers.h"

namespace {

// Builds the dialog's controls, moves values between them and one ConvertSettings, and runs a
// PictureConverter on it. OnInitDialog loads the settings and shows them through FillControls;
// ReadControls takes them back, and OnBrowse, OnSelectStampFile and OnStart call it before they go
// on. OnStart converts inside the click handler and returns when the run is over; meanwhile
// m_converting turns OnCancel from closing the dialog into a request to stop. The ids below stand
// in the order of the size choices 0 to 8, so a button's index is also its value in sizeChoice.
constexpr int kSizeIds[9] = {ids::IDC_CONV_SIZE_320,  ids::IDC_CONV_SIZE_640,  ids::IDC_CONV_SIZE_800,
                             ids::IDC_CONV_SIZE_1024, ids::IDC_CONV_SIZE_1152, ids::IDC_CONV_SIZE_1280,
                             ids::IDC_CONV_SIZE_1600, ids::IDC_CONV_SIZE_CUSTOM, ids::IDC_CONV_SIZE_NONE};
// The running conversion's mark in the slideshow-mode word: other exports wait for it.
constexpr int kConverting = 99;

}  // namespace

// The constructor builds and connects the controls; apart from the album's target folder, the
// values to show are loaded later, in OnInitDialog.
CConvertDlg::CConvertDlg(QWidget *parent, CQuirvelDoc &album, CView *view)
    : CMyDialog(ids::IDD_CONVERT, parent), m_album(album), m_view(view) {
  setObjectName(QStringLiteral("convert"));
  setWindowTitle(tr("Convert and resize pictures"));
  m_settings.targetFolder = album.sConvertText;
  // A width of 0, the default, sets no limit and lets the field grow with the layout; another
  // value is its largest width in pixels.
  auto edit = [this](int id, const char *name, int width = 0) {
    auto *e = WithCtrlId(new QLineEdit(this), id);
    e->setObjectName(QLatin1String(name));
    if (width) e->setMaximumWidth(width);
    return e;
  };
  auto check = [this](const QString &text, int id, const char *name) {
    auto *c = WithCtrlId(new QCheckBox(text, this), id);
    c->setObjectName(QLatin1String(name));
    return c;
  };
  auto label = [this](const QString &text, QWidget *buddy) {
    auto *l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  };
  // Without autoDefault, a focused button made here does not take the Enter key away from Start,
  // the dialog's default button.
  auto button = [this](const QString &text, int id, const char *name) {
    auto *b = WithCtrlId(new QPushButton(text, this), id);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
  };

  // The target format.
  m_type = WithCtrlId(new QListWidget(this), ids::IDC_CONV_TYPE);
  m_type->setObjectName(QStringLiteral("type"));
  auto *typeBox = new QGroupBox(tr("&Convert to:"), this);
  auto *typeLayout = new QVBoxLayout(typeBox);
  typeLayout->addWidget(m_type);

  // The size.
  m_sizes = new QButtonGroup(this);
  // The names follow the same order as kSizeIds. Moving an entry in one list but not in the other
  // would store a different sizeChoice than the label shows.
  const QString sizeNames[9] = {tr("&320 x 200"),   tr("&640 x 480"),  tr("&800 x 600"),
                                tr("&1024 x 768"),  tr("1152 x 870"),  tr("1280 x 1024"),
                                tr("1600 x 1200"),  tr("C&ustom"),     tr("&No resize")};
  auto *sizeBox = new QGroupBox(tr("Size"), this);
  auto *sizeGrid = new QGridLayout(sizeBox);
  for (int i = 0; i < 9; ++i) {
    auto *r = WithCtrlId(new QRadioButton(sizeNames[i], this), kSizeIds[i]);
    r->setObjectName(QStringLiteral("size%1").arg(i));
    m_sizes->addButton(r, i);
    // The seven standard sizes fill two columns of four rows: choice 5 goes to row 1, column 1.
    // Custom (7) and No resize (8) follow in rows 4 and 5 of column 0, which leaves row 4, column
    // 1 for the custom width and height.
    sizeGrid->addWidget(r, i < 7 ? i % 4 : 4 + (i - 7), i < 7 ? i / 4 : 0);
  }
  m_width = edit(ids::IDC_CONV_WIDTH, "width", 70);
  m_height = edit(ids::IDC_CONV_HEIGHT, "height", 70);
  auto *customRow = new QHBoxLayout;
  customRow->addWidget(m_width);
  customRow->addWidget(new QLabel(QStringLiteral("x"), this));
  customRow->addWidget(m_height);
  customRow->addStretch(1);
  sizeGrid->addLayout(customRow, 4, 1);
  m_portrait = check(tr("Portrait / Landscape"), ids::IDC_CONV_PORTRAIT, "portrait");
  m_exact = check(tr("Exact si&ze"), ids::IDC_CONV_EXACT, "exact");
  m_fill = WithCtrlId(new CColorButton(this), ids::IDC_CONV_FILL);
  m_fill->setText(tr("Fill Backg&round"));
  m_fill->setObjectName(QStringLiteral("fill"));
  m_useCrop = check(tr("&Use picture cropping rectangle"), ids::IDC_CONV_USE_CROP, "useCrop");
  sizeGrid->addWidget(m_portrait, 6, 0);
  sizeGrid->addWidget(m_exact, 6, 1);
  sizeGrid->addWidget(m_fill, 7, 1);
  sizeGrid->addWidget(m_useCrop, 7, 0);

  // Where.
  m_folder = edit(ids::IDC_CONV_FOLDER, "folder");
  m_browse = button(tr("&Browse"), ids::IDC_EXP_BROWSE, "browse");
  m_level = edit(ids::IDC_CONV_SUBFOLDER_LEVEL, "subFolderLevel", 70);
  m_skip = check(tr("S&kip existing files"), ids::IDC_CONV_SKIP_EXISTING, "skipExisting");
  auto *whereBox = new QGroupBox(tr("New files"), this);
  auto *whereGrid = new QGridLayout(whereBox);
  whereGrid->addWidget(label(tr("&Target folder:"), m_folder), 0, 0);
  whereGrid->addWidget(m_folder, 0, 1);
  whereGrid->addWidget(m_browse, 0, 2);
  whereGrid->addWidget(label(tr("Sub fol&der level:"), m_level), 1, 0);
  whereGrid->addWidget(m_level, 1, 1, Qt::AlignLeft);
  whereGrid->addWidget(m_skip, 2, 1);
  whereGrid->setColumnStretch(1, 1);

  // Which pictures.
  m_scopes = new QButtonGroup(this);
  auto *scopeBox = new QGroupBox(tr("Pictures"), this);
  auto *scopeLayout = new QVBoxLayout(scopeBox);
  const std::pair<int, QString> scopes[] = {{ids::IDC_EXP_SCOPE_ALL, tr("&All")},
                                            {ids::IDC_EXP_SCOPE_VISIBLE, tr("Only &visible")},
                                            {ids::IDC_EXP_SCOPE_SELECTED, tr("Onl&y selected")}};
  // The index is both the button's id in the group and the value of ConvertSettings::scope: 0 all,
  // 1 visible, 2 selected.
  for (int i = 0; i < 3; ++i) {
    auto *r = WithCtrlId(new QRadioButton(scopes[i].second, this), scopes[i].first);
    r->setObjectName(QStringLiteral("scope%1").arg(i));
    m_scopes->addButton(r, i);
    scopeLayout->addWidget(r);
  }

  // The stamp.
  m_stamp = check(tr("Stamp"), ids::IDC_CONV_STAMP, "stamp");
  m_stampKinds = new QButtonGroup(this);
  auto *stampText = WithCtrlId(new QRadioButton(tr("Text"), this), ids::IDC_CONV_STAMP_TEXT);
  stampText->setObjectName(QStringLiteral("stampText"));
  auto *stampPicture = WithCtrlId(new QRadioButton(tr("Bitmap"), this), ids::IDC_CONV_STAMP_PICTURE);
  stampPicture->setObjectName(QStringLiteral("stampPicture"));
  // The group's ids are one less than the values of ConvertSettings::stamp, where 0 means no
  // stamp; FillControls and ReadControls convert between the two.
  m_stampKinds->addButton(stampText, 0);
  m_stampKinds->addButton(stampPicture, 1);
  m_stampX = edit(ids::IDC_CONV_STAMP_X, "stampX", 60);
  m_stampY = edit(ids::IDC_CONV_STAMP_Y, "stampY", 60);
  m_displayString = button(tr("Display string..."), ids::IDC_CONV_STAMP_DS, "displayString");
  m_font = button(tr("&Font..."), ids::IDC_CONV_STAMP_FONT, "font");
  m_stampFile = edit(ids::IDC_CONV_STAMP_FILE, "stampFile");
  m_stampSelect = button(tr("Select..."), ids::IDC_CONV_STAMP_FILE_SELECT, "stampSelect");
  m_stereo = check(tr("Stereo stamp, offset :"), ids::IDC_CONV_STEREO, "stereo");
  m_stereoOffset = edit(ids::IDC_CONV_STEREO_OFFSET, "stereoOffset", 60);
  auto *stampBox = new QGroupBox(tr("Stamp"), this);
  auto *stampGrid = new QGridLayout(stampBox);
  stampGrid->addWidget(m_stamp, 0, 0);
  stampGrid->addWidget(stampText, 0, 1);
  stampGrid->addWidget(stampPicture, 0, 2);
  auto *positionRow = new QHBoxLayout;
  positionRow->addWidget(label(tr("&Position:"), m_stampX));
  positionRow->addWidget(m_stampX);
  positionRow->addWidget(m_stampY);
  positionRow->addStretch(1);
  stampGrid->addLayout(positionRow, 1, 0, 1, 3);
  stampGrid->addWidget(m_displayString, 2, 1);
  stampGrid->addWidget(m_font, 2, 2);
  stampGrid->addWidget(m_stampFile, 3, 0, 1, 2);
  stampGrid->addWidget(m_stampSelect, 3, 2);
  auto *stereoRow = new QHBoxLayout;
  stereoRow->addWidget(m_stereo);
  stereoRow->addWidget(m_stereoOffset);
  stereoRow->addStretch(1);
  stampGrid->addLayout(stereoRow, 4, 0, 1, 3);

  const ExportStatusControls statusControls = MakeExportStatusControls(this);
  m_status = statusControls.status;
  m_progress = statusControls.progress;
  // Shows the counted steps instead of a percentage, for example "3 / 12".
  m_progress->setFormat(QStringLiteral("%v / %m"));
  m_start = WithCtrlId(new QPushButton(tr("&Start"), this), ids::IDC_EXP_START);
  m_start->setObjectName(QStringLiteral("start"));
  m_start->setDefault(true);
  m_close = button(tr("C&lose"), ids::IDCANCEL, "close");

  auto *left = new QVBoxLayout;
  left->addWidget(typeBox);
  left->addWidget(scopeBox);
  auto *right = new QVBoxLayout;
  right->addWidget(sizeBox);
  right->addWidget(whereBox);
  right->addWidget(stampBox);
  auto *columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addLayout(right, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_start);
  buttons->addWidget(m_close);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addWidget(m_status);
  layout->addWidget(m_progress);
  layout->addLayout(buttons);

  // toggled also fires when FillControls changes the box from code, so the dependent fields follow
  // both a click and a refill.
  connect(m_exact, &QCheckBox::toggled, this, [this] { EnableControls(); });
  connect(m_stereo, &QCheckBox::toggled, this, [this] { EnableControls(); });
  connect(m_fill, &QPushButton::clicked, this, [this] { m_fill->ChooseColor(this); });
  connect(m_browse, &QPushButton::clicked, this, &CConvertDlg::OnBrowse);
  connect(m_displayString, &QPushButton::clicked, this, &CConvertDlg::OnDisplayString);
  connect(m_font, &QPushButton::clicked, this, &CConvertDlg::OnFont);
  connect(m_stampSelect, &QPushButton::clicked, this, &CConvertDlg::OnSelectStampFile);
  connect(m_start, &QPushButton::clicked, this, [this] { OnStart(); });
}

CConvertDlg::~CConvertDlg() = default;

bool CConvertDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  // Loading comes first: the type list needs targetType to select its entry, and FillControls
  // shows whatever m_settings holds.
  m_settings.Load(m_album);
  FillFileTypeList(m_type, m_settings.targetType, 1);
  // The list must be filled before this, because the column's size hint is measured from its
  // items. The frame on both sides and 8 pixels are added to it, so a hint of 120 with a frame of
  // 1 gives 130.
  m_type->setMinimumWidth(m_type->sizeHintForColumn(0) + 2 * m_type->frameWidth() + 8);
  FillControls();
  RestorePlacement(QStringLiteral("ConvertPictures"));
  return true;
}

void CConvertDlg::OnCancel() {
  // While pictures are converted, Close only stops the conversion after the current picture.
  if (m_converting) {
    // OnStart is still on the call stack here and its converter refers to m_settings, so the
    // dialog must not close yet. Setting the flag asks the loop to end; closing takes another
    // press once OnStart has returned.
    theApp.busy().bAbort = true;
    return;
  }
  SavePlacement(QStringLiteral("ConvertPictures"));
  CMyDialog::OnCancel();
}

QString CConvertDlg::StatusText() const { return m_status->text(); }

// Overwrites the fields from m_settings, so a handler that ends with this has to call ReadControls
// first or the user's typing is lost. The target type, the display string and the stamp's font are
// not touched here.
void CConvertDlg::FillControls() {
  const ConvertSettings &s = m_settings;
  // A stored choice outside the range is brought to the nearest valid one, so that a button is
  // checked in every case: 12 shows as 8, No resize.
  if (QAbstractButton *b = m_sizes->button(std::clamp(s.sizeChoice, 0, 8))) b->setChecked(true);
  m_width->setText(QString::number(s.customWidth));
  m_height->setText(QString::number(s.customHeight));
  m_portrait->setChecked(s.portraitLandscape);
  m_exact->setChecked(s.exactSize);
  m_fill->SetColor(s.fillColor);
  m_useCrop->setChecked(s.useCrop);
  m_folder->setText(s.targetFolder);
  m_level->setText(QString::number(s.subFolderLevel));
  m_skip->setChecked(s.skipExisting);
  if (QAbstractButton *b = m_scopes->button(std::clamp(s.scope, 0, 2))) b->setChecked(true);
  m_stamp->setChecked(s.stamp != 0);
  // Both 0 and 1 select Text, so a kind is chosen even while the Stamp box is off.
  if (QAbstractButton *b = m_stampKinds->button(s.stamp == 2 ? 1 : 0)) b->setChecked(true);
  m_stampX->setText(QString::number(s.stampX));
  m_stampY->setText(QString::number(s.stampY));
  m_stampFile->setText(s.stampFile);
  m_stereo->setChecked(s.stereoStamp);
  m_stereoOffset->setText(QString::number(s.stereoOffset));
  // Needed although the boxes are connected: toggled does not fire when setChecked leaves a box as
  // it was.
  EnableControls();
}

void CConvertDlg::EnableControls() {
  m_fill->Enable(m_exact->isChecked());
  m_stereoOffset->setEnabled(m_stereo->isChecked());
}

// Takes the controls into m_settings, except the target type, which OnStart reads from the list.
// The numbers come first: when ReadNumberFields refuses one, the choices, texts and colour below
// are not taken over and the caller gives up.
bool CConvertDlg::ReadControls() {
  ConvertSettings &s = m_settings;
  if (!ReadNumberFields(this, {{m_width, &s.customWidth, true},
                               {m_height, &s.customHeight, true},
                               {m_level, &s.subFolderLevel, true},
                               {m_stampX, &s.stampX, false},
                               {m_stampY, &s.stampY, false},
                               {m_stereoOffset, &s.stereoOffset, false}}))
    return false;
  // checkedId is -1 when no button of the group is checked; max turns that into choice 0.
  s.sizeChoice = std::max(0, m_sizes->checkedId());
  s.portraitLandscape = m_portrait->isChecked();
  s.exactSize = m_exact->isChecked();
  s.fillColor = m_fill->m_Color;
  s.useCrop = m_useCrop->isChecked();
  s.targetFolder = m_folder->text();
  s.skipExisting = m_skip->isChecked();
  s.scope = std::max(0, m_scopes->checkedId());
  // With the box on, Text (id 0) gives 1 and Bitmap (id 1) gives 2; with it off the result is 0
  // whichever kind is selected.
  s.stamp = m_stamp->isChecked() ? 1 + std::max(0, m_stampKinds->checkedId()) : 0;
  s.stampFile = m_stampFile->text();
  s.stereoStamp = m_stereo->isChecked();
  return true;
}

void CConvertDlg::OnBrowse() {
  // The fields are read before the folder is chosen because FillControls writes them all again at
  // the end. A number that is not valid therefore keeps the folder dialog from opening.
  if (!ReadControls()) return;
  const QString folder = BrowseForFolder(this, theApp.LoadString(ids::IDS_CONV_FOLDER_TITLE), true, m_settings.targetFolder);
  if (!folder.isEmpty()) m_settings.targetFolder = folder;
  FillControls();
}

void CConvertDlg::OnDisplayString() {
  // The editor works on a copy, so the stored text changes only when EditDisplayString returns
  // true. No control shows the text, so nothing has to be refilled.
  QString text = m_settings.stampText;
  if (EditDisplayString(m_view, &m_album, nullptr, text)) m_settings.stampText = text;
}

void CConvertDlg::OnFont() {
  COLORREF colour = m_settings.stampColor;
  // The stamp's font keeps its height in pixels of the picture; one not set yet starts at 12 points.
  const int dpi = logicalDpiY();
  // The font dialog works in points while the settings hold pixels; both conversions must use the
  // same dpi or the height would change with each visit. At 96 dpi, 12 points are 16 pixels.
  LOGFONT font = FontToPoints(m_settings.stampFont, dpi);
  if (m_settings.stampFont.lfHeight == 0) font.lfHeight = 12;
  // Font and colour are taken over together, after the user accepts; until then both are local
  // copies.
  if (!ChooseFont(font, &colour)) return;
  m_settings.stampFont = FontToPixels(font, dpi);
  m_settings.stampColor = colour;
}

void CConvertDlg::OnSelectStampFile() {
  if (!ReadControls()) return;
  const QString file = ChooseFileToOpen(this, theApp.LoadString(ids::IDS_SELECT_PICTURE_FILE),
                                        FileDialogNameFilters(theApp.LoadString(ids::IDS_ADD_FILES_FILTER)));
  if (!file.isEmpty()) m_settings.stampFile = file;
  FillControls();
}

// Checks that nothing runs yet, that a target type is selected and that the fields are valid, in
// this order, before anything is saved or started. The result is for callers; the Start button's
// connection drops it.
bool CConvertDlg::OnStart() {
  if (m_converting) return false;
  if (!m_type->currentItem()) return false;
  if (!ReadControls()) return false;
  m_settings.targetType = m_type->currentItem()->data(Qt::UserRole).toInt();
  // Saved before the run, so the choices are kept even when the conversion fails or is stopped.
  m_settings.Save(m_album);
  int &mode = theApp.slideshow().nSlideshowMode;
  // Replaces the low byte and keeps the rest while the run lasts: 0x10005 becomes 0x10063, since
  // 99 is 0x63. The line after the run clears the low 16 bits, which leaves 0x10000.
  mode = (mode & ~0xFF) | kConverting;
  m_converting = true;
  m_start->setEnabled(false);
  bool done = false;
  {
    // The block ends the reporter's life before the flags are reset, so the progress bar is hidden
    // by the time Start can be pressed again. The converter is declared second and so destroyed
    // first, while the reporter it was given still exists.
    DialogExportReporter reporter(m_status, m_progress, m_close);
    PictureConverter converter(m_settings, m_album, m_view, reporter);
    converter.SetThreads(m_threads);
    done = converter.Run();
  }
  m_converting = false;
  mode &= ~0xFFFF;
  m_start->setEnabled(true);
  return done;
}

void RunConvertDialog(CView *view, CQuirvelDoc &album) {
  // Without a view the dialog has no parent window. It keeps a reference to the album, which has
  // to stay alive until DoModal returns.
  CConvertDlg dialog(view ? view->GetWidget() : nullptr, album, view);
  dialog.DoModal();
}
