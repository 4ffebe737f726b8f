// The Export album dialog.
#include "publishing/exportdlg.h"

#include <QtCore/QUrl>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/docview.h"
#include "core/helpers.h"
#include "platform/messageservice.h"
#include "publishing/contactsheet.h"
#include "publishing/dialogreporter.h"
#include "publishing/exportfields.h"
#include "publishing/htmlexport.h"
#include "publishing/htmlsettingsdlg.h"
#include "publishing/textexport.h"
#include "publishing/thumbnailexport.h"
#include "resources/ids.h"
#include "windows/controls/colorbutton.h"
#include "windows/ctrlid.h"
#include "windows/widgethelpers.h"

namespace {

// Builds the export dialog, keeps its controls in step with one ExportSettings, and runs the
// exporter that the chosen kind asks for. OnInitDialog loads the settings and FillControls shows
// them. A click on a kind goes through EnableControls, which reads the fields, switches the groups
// on or off and fills the fields again. OnStart reads and saves the settings, then runs a single
// exporter to its end with a DialogExportReporter on the status line and bar. While it runs,
// m_running makes OnCancel ask for a stop instead of closing the dialog.
QLineEdit *numberEdit(QWidget *parent, int id, const char *name) {
  auto *edit = WithCtrlId(new QLineEdit(parent), id);
  edit->setObjectName(QLatin1String(name));
  // Nine digits at most keep a typed number within a 32-bit int: 999999999 is below 2147483647.
  edit->setMaxLength(9);
  edit->setMaximumWidth(70);
  return edit;
}

// The value becomes the button's id in the group. FillControls finds the button by it and
// ReadControls stores it as the setting, so a changed value also changes the meaning of settings
// already saved.
QRadioButton *radio(QWidget *parent, QButtonGroup *group, const QString &text, int id, int value, const char *name) {
  auto *button = WithCtrlId(new QRadioButton(text, parent), id);
  button->setObjectName(QLatin1String(name));
  group->addButton(button, value);
  return button;
}

QLabel *label(QWidget *parent, const QString &text, QWidget *buddy) {
  auto *l = new QLabel(text, parent);
  // The buddy receives the focus when the label's & shortcut is pressed.
  l->setBuddy(buddy);
  return l;
}

}  // namespace

CExportAlbumDlg::CExportAlbumDlg(QWidget *parent, CQuirvelDoc &album, CView *view)
    : CMyDialog(ids::IDD_EXPORT_ALBUM, parent), m_album(album), m_view(view) {
  setObjectName(QStringLiteral("exportAlbum"));
  setWindowTitle(tr("Export album"));
  m_settings.TakeAlbumValues(album);

  // The output folder.
  m_outputFolder = WithCtrlId(new QLineEdit(this), ids::IDC_EXP_OUTPUT_FOLDER);
  m_outputFolder->setObjectName(QStringLiteral("outputFolder"));
  m_browse = WithCtrlId(new QPushButton(tr("Bro&wse"), this), ids::IDC_EXP_BROWSE);
  m_browse->setObjectName(QStringLiteral("browse"));
  // Keeps Enter for Start, the default button, when this one has the focus.
  m_browse->setAutoDefault(false);
  auto *folderRow = new QHBoxLayout;
  folderRow->addWidget(label(this, tr("&Output folder:"), m_outputFolder));
  folderRow->addWidget(m_outputFolder, 1);
  folderRow->addWidget(m_browse);

  // What is exported.
  m_kinds = new QButtonGroup(this);
  // The kinds, the text forms and the HTML forms share one group box, where Qt would treat their
  // radio buttons as a single exclusive set. Separate groups allow one choice of each to be
  // checked at the same time.
  m_textForms = new QButtonGroup(this);
  m_htmlForms = new QButtonGroup(this);
  auto *kindBox = new QGroupBox(tr("Export"), this);
  auto *kindGrid = new QGridLayout(kindBox);
  // The ids of the kinds run from 0 to 3: list, thumbnails, HTML, contact sheet. They are stored
  // as listType, compared with the ExportKind values, and added to a string id in EnableControls,
  // so their order matters in three places.
  kindGrid->addWidget(radio(this, m_kinds, tr("Simple text &List"), ids::IDC_EXP_KIND_LIST, 0, "kindList"), 0, 0);
  m_outputFile = WithCtrlId(new QLineEdit(this), ids::IDC_EXP_OUTPUT_FILE);
  m_outputFile->setObjectName(QStringLiteral("outputFile"));
  auto *fileRow = new QHBoxLayout;
  fileRow->addWidget(label(this, tr("Output &file:"), m_outputFile));
  fileRow->addWidget(m_outputFile, 1);
  kindGrid->addLayout(fileRow, 0, 1);
  auto *textRow = new QHBoxLayout;
  textRow->addWidget(radio(this, m_textForms, tr("&Bare"), ids::IDC_EXP_TEXT_BARE, 0, "textBare"));
  textRow->addWidget(radio(this, m_textForms, tr("Standard"), ids::IDC_EXP_TEXT_STANDARD, 1, "textStandard"));
  textRow->addWidget(radio(this, m_textForms, tr("Verbose"), ids::IDC_EXP_TEXT_VERBOSE, 2, "textVerbose"));
  textRow->addWidget(radio(this, m_textForms, tr("CSV format"), ids::IDC_EXP_TEXT_CSV, 3, "textCsv"));
  textRow->addStretch(1);
  kindGrid->addLayout(textRow, 1, 1);

  kindGrid->addWidget(radio(this, m_kinds, tr("&Save thumbnails in"), ids::IDC_EXP_KIND_THUMBNAILS, 1, "kindThumbnails"),
                      2, 0);
  m_thumbFolder = WithCtrlId(new QLineEdit(this), ids::IDC_EXP_THUMB_FOLDER);
  m_thumbFolder->setObjectName(QStringLiteral("thumbFolder"));
  m_thumbFolder->setPlaceholderText(tr("sub-folder of the output folder"));
  kindGrid->addWidget(m_thumbFolder, 2, 1);

  kindGrid->addWidget(radio(this, m_kinds, tr("&HTML Pages"), ids::IDC_EXP_KIND_HTML, 2, "kindHtml"), 3, 0);
  auto *htmlGrid = new QGridLayout;
  htmlGrid->addWidget(radio(this, m_htmlForms, tr("&One page text list"), ids::IDC_EXP_HTML_LIST, 0, "htmlList"), 0, 0);
  htmlGrid->addWidget(radio(this, m_htmlForms, tr("&Image list page"), ids::IDC_EXP_HTML_IMAGES, 1, "htmlImages"), 0, 1);
  htmlGrid->addWidget(
      radio(this, m_htmlForms, tr("&Multiple pages with thumbnails"), ids::IDC_EXP_HTML_PAGES, 2, "htmlPages"), 1, 0);
  htmlGrid->addWidget(
      radio(this, m_htmlForms, tr("&Two frame page (film strip)"), ids::IDC_EXP_HTML_FILMSTRIP, 3, "htmlFilmStrip"), 1, 1);
  kindGrid->addLayout(htmlGrid, 3, 1);

  kindGrid->addWidget(radio(this, m_kinds, tr("&Contact sheet"), ids::IDC_EXP_KIND_SHEET, 3, "kindSheet"), 4, 0);
  m_baseName = WithCtrlId(new QLineEdit(this), ids::IDC_EXP_BASE_NAME);
  m_baseName->setObjectName(QStringLiteral("baseName"));
  m_sheetWidth = numberEdit(this, ids::IDC_EXP_SHEET_WIDTH, "sheetWidth");
  m_sheetHeight = numberEdit(this, ids::IDC_EXP_SHEET_HEIGHT, "sheetHeight");
  m_sheetThumb = numberEdit(this, ids::IDC_EXP_SHEET_THUMB_SIZE, "sheetThumbnail");
  // Shown but not typed: the size is a result of building a contact sheet. OnStart takes it from
  // the builder and FillControls puts it here.
  m_sheetThumb->setReadOnly(true);
  m_shadow = numberEdit(this, ids::IDC_EXP_SHADOW_SIZE, "shadow");
  m_titleFont = WithCtrlId(new QPushButton(tr("Title font..."), this), ids::IDC_EXP_TITLE_FONT);
  m_titleFont->setObjectName(QStringLiteral("titleFont"));
  m_captionFont = WithCtrlId(new QPushButton(tr("Filename font..."), this), ids::IDC_EXP_CAPTION_FONT);
  m_captionFont->setObjectName(QStringLiteral("captionFont"));
  m_useThumbnails = WithCtrlId(new QCheckBox(tr("Use thumbnail pictures"), this), ids::IDC_EXP_USE_THUMBNAILS);
  m_useThumbnails->setObjectName(QStringLiteral("useThumbnails"));
  m_buildMap = WithCtrlId(new QCheckBox(tr("Build HTML map"), this), ids::IDC_EXP_BUILD_MAP);
  m_buildMap->setObjectName(QStringLiteral("buildMap"));
  m_shadowColor = WithCtrlId(new CColorButton(this), ids::IDC_EXP_SHADOW_COLOR);
  m_shadowColor->setText(tr("Shadow color"));
  m_shadowColor->setObjectName(QStringLiteral("shadowColor"));
  auto *sheetGrid = new QGridLayout;
  sheetGrid->addWidget(label(this, tr("B&ase file name:"), m_baseName), 0, 0);
  sheetGrid->addWidget(m_baseName, 0, 1);
  sheetGrid->addWidget(label(this, tr("Sheet si&ze:"), m_sheetWidth), 0, 2);
  auto *sizeRow = new QHBoxLayout;
  sizeRow->addWidget(m_sheetWidth);
  sizeRow->addWidget(new QLabel(QStringLiteral("x"), this));
  sizeRow->addWidget(m_sheetHeight);
  sizeRow->addStretch(1);
  sheetGrid->addLayout(sizeRow, 0, 3);
  sheetGrid->addWidget(label(this, tr("Thumbnail si&ze:"), m_sheetThumb), 1, 0);
  sheetGrid->addWidget(m_sheetThumb, 1, 1);
  sheetGrid->addWidget(label(this, tr("Shadow width (0: none):"), m_shadow), 1, 2);
  sheetGrid->addWidget(m_shadow, 1, 3);
  sheetGrid->addWidget(m_titleFont, 2, 0);
  sheetGrid->addWidget(m_captionFont, 2, 1);
  sheetGrid->addWidget(m_shadowColor, 2, 2, 1, 2);
  sheetGrid->addWidget(m_useThumbnails, 3, 0, 1, 2);
  sheetGrid->addWidget(m_buildMap, 3, 2, 1, 2);
  kindGrid->addLayout(sheetGrid, 4, 1);
  kindGrid->setColumnStretch(1, 1);

  // Which pictures.
  m_scopes = new QButtonGroup(this);
  auto *scopeBox = new QGroupBox(tr("Pictures"), this);
  auto *scopeRow = new QVBoxLayout(scopeBox);
  scopeRow->addWidget(radio(this, m_scopes, tr("All"), ids::IDC_EXP_SCOPE_ALL, 0, "scopeAll"));
  scopeRow->addWidget(radio(this, m_scopes, tr("Only visible"), ids::IDC_EXP_SCOPE_VISIBLE, 1, "scopeVisible"));
  scopeRow->addWidget(radio(this, m_scopes, tr("Only selected"), ids::IDC_EXP_SCOPE_SELECTED, 2, "scopeSelected"));
  scopeRow->addStretch(1);

  // Pages, thumbnails and colours, kept in the album.
  auto *pageBox = new QGroupBox(tr("Pages and thumbnails"), this);
  auto *pageGrid = new QGridLayout(pageBox);
  m_columns = numberEdit(this, ids::IDC_EXP_COLUMNS, "columns");
  m_rows = numberEdit(this, ids::IDC_EXP_ROWS, "rows");
  m_spacing = numberEdit(this, ids::IDC_EXP_SPACING, "spacing");
  m_subFolderLevel = numberEdit(this, ids::IDC_EXP_SUBFOLDER_LEVEL, "subFolderLevel");
  m_affix = WithCtrlId(new QLineEdit(this), ids::IDC_EXP_AFFIX);
  m_affix->setObjectName(QStringLiteral("affix"));
  m_affix->setMaximumWidth(90);
  m_affixModes = new QButtonGroup(this);
  // Stays empty until OnInitDialog fills it, because the entry to select depends on the loaded
  // save type.
  m_saveType = WithCtrlId(new QComboBox(this), ids::IDC_EXP_SAVE_TYPE);
  m_saveType->setObjectName(QStringLiteral("saveType"));
  m_backColor = WithCtrlId(new CColorButton(this), ids::IDC_EXP_BACK_COLOR);
  m_backColor->setText(tr("Background"));
  m_backColor->setObjectName(QStringLiteral("backColor"));
  m_textColor = WithCtrlId(new CColorButton(this), ids::IDC_EXP_TEXT_COLOR);
  m_textColor->setText(tr("Text"));
  m_textColor->setObjectName(QStringLiteral("textColor"));
  auto *pageSize = new QHBoxLayout;
  pageSize->addWidget(m_columns);
  pageSize->addWidget(new QLabel(QStringLiteral("x"), this));
  pageSize->addWidget(m_rows);
  pageSize->addWidget(new QLabel(tr("thumbnails"), this));
  pageSize->addStretch(1);
  pageGrid->addWidget(label(this, tr("Pa&ge size:"), m_columns), 0, 0);
  pageGrid->addLayout(pageSize, 0, 1);
  pageGrid->addWidget(label(this, tr("Spacin&g:"), m_spacing), 1, 0);
  pageGrid->addWidget(m_spacing, 1, 1);
  pageGrid->addWidget(label(this, tr("S&ub folder level:"), m_subFolderLevel), 2, 0);
  pageGrid->addWidget(m_subFolderLevel, 2, 1);
  auto *affixRow = new QHBoxLayout;
  affixRow->addWidget(m_affix);
  affixRow->addWidget(new QLabel(tr("to thumbnail name:"), this));
  affixRow->addWidget(radio(this, m_affixModes, tr("Append"), ids::IDC_EXP_AFFIX_APPEND, 0, "affixAppend"));
  affixRow->addWidget(radio(this, m_affixModes, tr("Prepend"), ids::IDC_EXP_AFFIX_PREPEND, 1, "affixPrepend"));
  affixRow->addStretch(1);
  pageGrid->addLayout(affixRow, 3, 0, 1, 2);
  pageGrid->addWidget(label(this, tr("Sa&ve pictures as:"), m_saveType), 4, 0);
  pageGrid->addWidget(m_saveType, 4, 1);
  auto *colourRow = new QHBoxLayout;
  colourRow->addWidget(m_backColor);
  colourRow->addWidget(m_textColor);
  pageGrid->addLayout(colourRow, 5, 0, 1, 2);

  // The doubled && shows as one ampersand; the single & before the i marks the shortcut.
  m_moreHtml = WithCtrlId(new QPushButton(tr("More HTML && contact sheet sett&ings..."), this), ids::IDC_EXP_MORE_HTML);
  m_moreHtml->setObjectName(QStringLiteral("moreHtml"));
  m_moreHtml->setAutoDefault(false);

  const ExportStatusControls statusControls = MakeExportStatusControls(this);
  m_status = statusControls.status;
  m_progress = statusControls.progress;
  m_start = WithCtrlId(new QPushButton(tr("Start"), this), ids::IDC_EXP_START);
  m_start->setObjectName(QStringLiteral("start"));
  m_start->setDefault(true);
  m_close = WithCtrlId(new QPushButton(tr("Close"), this), ids::IDCANCEL);
  m_close->setObjectName(QStringLiteral("close"));
  m_close->setAutoDefault(false);

  auto *middle = new QHBoxLayout;
  middle->addWidget(scopeBox);
  middle->addWidget(pageBox, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addWidget(m_moreHtml);
  buttons->addStretch(1);
  buttons->addWidget(m_start);
  buttons->addWidget(m_close);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(folderRow);
  layout->addWidget(kindBox);
  layout->addLayout(middle);
  layout->addWidget(m_status);
  layout->addWidget(m_progress);
  layout->addLayout(buttons);

  // idClicked comes from the user's clicks, not from setChecked. EnableControls can therefore call
  // FillControls, which checks buttons of this same group, without being called again by its own
  // change.
  connect(m_kinds, &QButtonGroup::idClicked, this, [this](int kind) { EnableControls(kind); });
  connect(m_htmlForms, &QButtonGroup::idClicked, this, [this](int form) {
    // Forms up to ImageList refresh the whole dialog as the HTML kind, which also puts that kind's
    // hint in the status line. The forms after it leave the controls alone and show a message of
    // their own there.
    if (form <= HtmlForm::ImageList) EnableControls(ExportKind::Html);
    else m_status->setText(theApp.LoadString(ids::IDS_EXP_SAVE_THUMBS_FIRST));
  });
  connect(m_browse, &QPushButton::clicked, this, &CExportAlbumDlg::OnBrowse);
  connect(m_titleFont, &QPushButton::clicked, this, &CExportAlbumDlg::OnTitleFont);
  connect(m_captionFont, &QPushButton::clicked, this, &CExportAlbumDlg::OnFileNameFont);
  connect(m_moreHtml, &QPushButton::clicked, this, &CExportAlbumDlg::OnMoreHtmlSettings);
  connect(m_start, &QPushButton::clicked, this, [this] { OnStart(); });
  // The button is captured by value because the loop variable is gone when the click comes. The
  // chosen colour stays in the button until ReadControls takes it.
  for (CColorButton *button : {m_backColor, m_textColor, m_shadowColor})
    connect(button, &QPushButton::clicked, this, [this, button] { button->ChooseColor(this); });
}

CExportAlbumDlg::~CExportAlbumDlg() = default;

bool CExportAlbumDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  // Comes before the type list and the controls are filled, since both show what it loads.
  m_settings.Load(m_album);
  FillFileTypeList(m_saveType, m_settings.saveType, 2 | 4);
  // A save type the list does not hold (0: none chosen) stays unselected.
  m_saveType->setCurrentIndex(m_saveType->findData(m_settings.saveType));
  // Set after Load, so that the current user's name is what counts, whatever the settings held
  // before.
  m_settings.author = CurrentUserName();
  // Must come before EnableControls, which starts by reading the controls: on fields still empty,
  // that would put blanks and default choices over the settings just loaded.
  FillControls();
  EnableControls(m_settings.listType);
  RestorePlacement(QStringLiteral("ExportAlbum"));
  return true;
}

void CExportAlbumDlg::OnCancel() {
  // Close while an export runs stops it after the current file; the dialog stays.
  if (m_running) {
    // The exporter is still running inside OnStart and uses this dialog's controls through its
    // reporter, so the dialog has to stay. The flag asks for the stop, and the user closes the
    // dialog with another press afterwards.
    theApp.busy().bAbort = true;
    return;
  }
  // Uses the same key as RestorePlacement in OnInitDialog; the two have to match for the window to
  // come back where it was.
  SavePlacement(QStringLiteral("ExportAlbum"));
  CMyDialog::OnCancel();
}

QString CExportAlbumDlg::StatusText() const { return m_status->text(); }

// Gives the kind checked at the moment, which can differ from m_settings.listType until the next
// ReadControls. With no button checked, the group's -1 becomes 0, the text list.
int CExportAlbumDlg::Kind() const { return std::max(0, m_kinds->checkedId()); }

// Shows m_settings in the controls and overwrites what was typed, so unread input is lost unless
// ReadControls ran before. The save type is left out; it is selected in OnInitDialog and read in
// OnStart.
void CExportAlbumDlg::FillControls() {
  const ExportSettings &s = m_settings;
  m_outputFolder->setText(s.outputFolder);
  m_subFolderLevel->setText(QString::number(s.subFolderLevel));
  m_outputFile->setText(s.outputFile);
  m_thumbFolder->setText(s.thumbFolder);
  m_affix->setText(s.affix);
  m_columns->setText(QString::number(s.columns));
  m_rows->setText(QString::number(s.rows));
  m_spacing->setText(QString::number(s.spacing));
  m_baseName->setText(s.baseOutputName);
  m_sheetThumb->setText(QString::number(s.sheetThumbSize));
  m_sheetWidth->setText(QString::number(s.sheetWidth));
  m_sheetHeight->setText(QString::number(s.sheetHeight));
  m_shadow->setText(QString::number(s.shadowSize));
  auto check = [](QButtonGroup *group, int id) {
    // A stored value without a button changes nothing here. If the group then has no checked
    // button, ReadControls turns its -1 into 0.
    if (QAbstractButton *b = group->button(id)) b->setChecked(true);
  };
  check(m_kinds, s.listType);
  check(m_textForms, s.simpleType);
  check(m_htmlForms, s.htmlType);
  check(m_scopes, s.scope);
  // Only 1 means prepend; another stored value is shown as append.
  check(m_affixModes, s.affixMode == 1 ? 1 : 0);
  m_useThumbnails->setChecked(s.sheetUseThumbnails);
  m_buildMap->setChecked(s.sheetBuildMap);
  m_backColor->SetColor(s.backColor);
  m_textColor->SetColor(s.textColor);
  m_shadowColor->SetColor(s.shadowColor);
}

bool CExportAlbumDlg::ReadControls() {
  // ReadNumberFields writes through int pointers while shadowSize is unsigned, so the number
  // passes through a local that starts with the present value.
  int shadow = int(m_settings.shadowSize);
  // When a number is refused, the function returns before the texts, choices and colours are taken
  // over. OnStart then does not run; EnableControls goes on with the settings as they are.
  if (!ReadNumberFields(this, {{m_subFolderLevel, &m_settings.subFolderLevel, false},
                               {m_columns, &m_settings.columns, false},
                               {m_rows, &m_settings.rows, false},
                               {m_spacing, &m_settings.spacing, false},
                               {m_sheetWidth, &m_settings.sheetWidth, false},
                               {m_sheetHeight, &m_settings.sheetHeight, false},
                               {m_shadow, &shadow, true}}))
    return false;
  ExportSettings &s = m_settings;
  s.shadowSize = std::uint32_t(shadow);
  s.outputFolder = m_outputFolder->text();
  s.outputFile = m_outputFile->text();
  s.thumbFolder = m_thumbFolder->text();
  s.affix = m_affix->text();
  s.baseOutputName = m_baseName->text();
  // checkedId gives -1 for a group without a checked button, and max makes that the first choice,
  // here and in the four lines like it.
  s.listType = std::max(0, m_kinds->checkedId());
  s.simpleType = std::max(0, m_textForms->checkedId());
  s.htmlType = std::max(0, m_htmlForms->checkedId());
  s.scope = std::max(0, m_scopes->checkedId());
  s.affixMode = std::max(0, m_affixModes->checkedId());
  s.sheetUseThumbnails = m_useThumbnails->isChecked();
  s.sheetBuildMap = m_buildMap->isChecked();
  s.backColor = m_backColor->m_Color;
  s.textColor = m_textColor->m_Color;
  s.shadowColor = m_shadowColor->m_Color;
  return true;
}

// Adapts the dialog to a kind, which the caller passes in. It changes which controls can be used,
// but not the values they hold: a disabled field still shows its setting and is still read.
void CExportAlbumDlg::EnableControls(int kind) {
  // Saves what the user has typed into m_settings, because FillControls at the end writes every
  // field again from there.
  ReadControls();
  // The hints are found by adding the kind to the first string's id, so the four strings need
  // consecutive ids in the order of the kinds. Kind 2 takes the third one, and the clamp keeps an
  // odd kind within the four.
  m_status->setText(theApp.LoadString(ids::IDS_EXP_HINT_LIST + std::clamp(kind, 0, 3)));
  auto enable = [](const QList<QWidget *> &widgets, bool on) {
    for (QWidget *w : widgets) w->setEnabled(on);
  };
  // buttons() returns a list of QAbstractButton pointers, which does not convert to a list of
  // QWidget pointers, so the buttons are copied one at a time.
  QList<QWidget *> textForms, htmlForms;
  for (QAbstractButton *b : m_textForms->buttons()) textForms << b;
  for (QAbstractButton *b : m_htmlForms->buttons()) htmlForms << b;
  enable(QList<QWidget *>{m_outputFile} + textForms, kind == ExportKind::TextList);
  enable({m_thumbFolder}, kind == ExportKind::Thumbnails);
  enable(htmlForms, kind == ExportKind::Html);
  // Several groups serve two kinds. For a contact sheet, this group, the sheet's own fields and
  // the save type are on, while the affix and the sub folder level are off; for HTML the affix
  // group is on and the save type off.
  enable({m_moreHtml, m_columns, m_rows, m_spacing, m_backColor, m_textColor},
         kind == ExportKind::Html || kind == ExportKind::ContactSheet);
  enable({m_baseName, m_sheetThumb, m_sheetWidth, m_sheetHeight, m_titleFont, m_captionFont, m_useThumbnails,
          m_buildMap, m_shadow, m_shadowColor},
         kind == ExportKind::ContactSheet);
  QList<QWidget *> affix{m_subFolderLevel, m_affix};
  for (QAbstractButton *b : m_affixModes->buttons()) affix << b;
  enable(affix, kind == ExportKind::Thumbnails || kind == ExportKind::Html);
  enable({m_saveType}, kind == ExportKind::Thumbnails || kind == ExportKind::ContactSheet);
  FillControls();
}

void CExportAlbumDlg::OnBrowse() {
  const QString folder =
      BrowseForFolder(this, theApp.LoadString(ids::IDS_DESTINATION_FOLDER), true, m_outputFolder->text());
  // An empty answer means that no folder was chosen, and the field keeps its text. A chosen folder
  // goes into the field alone and reaches m_settings with the next ReadControls.
  if (folder.isEmpty()) return;
  m_outputFolder->setText(folder);
}

void CExportAlbumDlg::OnTitleFont() {
  const int dpi = logicalDpiY();
  // The settings keep the font's height in pixels and the font dialog shows points, so it is
  // converted there and back with the same dpi. The null pointer leaves out a colour choice.
  // Without acceptance, the converted copy is dropped and the stored font stays exactly as it was.
  LOGFONT font = FontToPoints(m_settings.titleFont, dpi);
  if (ChooseFont(font, nullptr)) m_settings.titleFont = FontToPixels(font, dpi);
}

void CExportAlbumDlg::OnFileNameFont() {
  const int dpi = logicalDpiY();
  // Works like OnTitleFont, on the caption font. No control displays either font, so neither
  // handler has to refill the dialog.
  LOGFONT font = FontToPoints(m_settings.captionFont, dpi);
  if (ChooseFont(font, nullptr)) m_settings.captionFont = FontToPixels(font, dpi);
}

void CExportAlbumDlg::OnMoreHtmlSettings() {
  CHtmlSettingsDlg dialog(this, m_view, &m_album);
  // The second dialog gets its own values from m_settings and gives them back only when it was
  // accepted, so cancelling it changes nothing here.
  dialog.SetValues(m_settings);
  if (dialog.DoModal() == QDialog::Accepted) dialog.GetValues(m_settings);
}

bool CExportAlbumDlg::OnStart() {
  // The running check stands first so that a second call returns before ReadControls can change
  // the settings the present export was given.
  if (m_running || !ReadControls()) return false;
  // With no entry selected the index is -1 and the save type becomes 0, none chosen.
  m_settings.saveType = m_saveType->currentIndex() >= 0 ? m_saveType->currentData().toInt() : 0;
  // Comes before the export, so that the choices are kept even when it fails or is stopped.
  m_settings.Save(m_album);
  m_running = true;
  m_start->setEnabled(false);
  bool done = false;
  {
    // Lives in a block of its own: its destructor ends the progress and hides the bar before
    // m_running is cleared and Start is enabled. Each exporter is local to its case and so is gone
    // before the reporter it was given.
    DialogExportReporter reporter(m_status, m_progress, m_close);
    switch (m_settings.listType) {
      case ExportKind::TextList: {
        TextListExporter writer(m_settings, m_album, m_view, reporter);
        done = writer.Run();
        break;
      }
      case ExportKind::Thumbnails: {
        ThumbnailExporter writer(m_settings, m_album, m_view, reporter);
        done = writer.Run(m_settings.outputFolder);
        break;
      }
      case ExportKind::Html: {
        HtmlExporter writer(m_settings, m_album, m_view, reporter);
        done = writer.Run();
        if (done) {
          // A browser that does not open gives a beep, but the pages are written by then, so the
          // result stays true.
          if (m_settings.startBrowser && !OpenUrl(QUrl::fromLocalFile(writer.MainPagePath()))) QApplication::beep();
          // Shown after a finished export, with the number of local links filled into the text; a
          // count of 0 shows nothing.
          if (writer.LocalLinks() != 0)
            MessageService::show(theApp.LoadString(ids::IDS_EXP_LOCAL_LINKS).arg(writer.LocalLinks()),
                                 theApp.messages().strCaptionCaution, mb::MB_OK, this);
        }
        break;
      }
      case ExportKind::ContactSheet: {
        ContactSheetBuilder builder(m_settings, m_album, m_view, reporter);
        done = builder.Build();
        // Taken over whether or not the build succeeded. It has to be read while the builder still
        // exists, and the FillControls below brings it into the read-only field.
        m_settings.sheetThumbSize = builder.ThumbnailSize();
        break;
      }
      // A kind without an exporter runs nothing, and done stays false.
      default:
        break;
    }
  }
  m_running = false;
  m_start->setEnabled(true);
  FillControls();
  return done;
}

void RunExportAlbumDialog(CView *view, CQuirvelDoc &album) {
  // The view may be null, which gives a dialog without a parent window. The album is held by
  // reference and must outlive the modal call.
  CExportAlbumDlg dialog(view ? view->GetWidget() : nullptr, album, view);
  dialog.DoModal();
}
