// The Files, Printer and Colors pages of the setup sheet, and the input checks every setup page
// shares.
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <cmath>

#include "core/albumdoc.h"
#include "core/app.h"
#include "core/docview.h"
#include "core/services.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "settings/albuminfopages.h"
#include "settings/setuppages.h"
#include "settings/setupsheet.h"
#include "windows/controls/colorbutton.h"
#include "windows/mypropsheet.h"
#include "windows/ctrlid.h"
#include "windows/fontchooser.h"
#include "windows/mydialog.h"
#include "windows/printing/printerpageinfo.h"
#include "windows/widgethelpers.h"

namespace {

using albuminfo::Control;

using albuminfo::Label;

// The active album window's view and its album; either may be missing.
CView *ActiveView() { return g_pMainFrame ? g_pMainFrame->GetActiveView() : nullptr; }
// A missing view, and a view on some other kind of document, both give null, so callers need to
// test just this result.
CQuirvelDoc *AlbumOf(CView *view) { return view ? dynamic_cast<CQuirvelDoc *>(view->GetDocument()) : nullptr; }

}  // namespace

// Shows the text first and moves the focus afterwards, so the user is back in the refused control
// when the message closes. A line edit gets its text selected for overtyping; control may be null,
// then there is just the message.
void RefuseControlInput(QWidget *page, QWidget *control, const QString &text) {
  MessageService::show(text, theApp.messages().strCaptionError, mb::MB_OK | mb::MB_ICONWARNING, page);
  if (control) {
    control->setFocus();
    if (auto *edit = qobject_cast<QLineEdit *>(control)) edit->selectAll();
  }
}

// Reads the seen pages into their members, stopping at the first refusal. On false the pages read
// before it already hold their new values, while the rest still hold the old ones.
bool ReadOpenedPages(CMyPropSheet &sheet) {
  // The active page first, as leaving it would; then the others the user has seen.
  QList<CMyPropPage *> order{sheet.GetActivePage()};
  for (int i = 0; i < sheet.GetPageCount(); ++i)
    if (sheet.GetPage(i) != sheet.GetActivePage()) order << sheet.GetPage(i);
  for (CMyPropPage *p : order) {
    auto *page = qobject_cast<CSetupPage *>(p);
    if (!page || !page->IsOpened()) continue;
    if (!page->ReadControls()) {
      sheet.SetActivePage(page);
      return false;
    }
  }
  return true;
}

// Equal sizes pass: 100 and 100 is accepted, 120 for the thumbnail with 100 for the slide is
// refused. The sizes come from the caller, and page is the one to bring up when they do not fit.
bool CheckSlideSize(CMyPropSheet &sheet, CMyPropPage *page, int thumbSize, int slideSize) {
  if (thumbSize <= slideSize) return true;
  MessageService::show(theApp.LoadString(ids::IDS_SLIDE_SMALLER_THAN_THUMB), theApp.messages().strCaptionError,
                       mb::MB_OK | mb::MB_ICONWARNING, &sheet);
  sheet.SetActivePage(page);
  return false;
}

// Blanks around the number are ignored, so " 85 " reads as 85. Empty text, "8x", a number too
// large for an int and one outside low to high are refused alike; the message is shown here, so a
// caller that gets no value just returns false.
std::optional<int> ReadIntControl(QWidget *page, QLineEdit *edit, int low, int high) {
  bool ok = false;
  const int value = edit->text().trimmed().toInt(&ok);
  if (!ok || value < low || value > high) {
    RefuseControlInput(page, edit, theApp.LoadString(ids::IDS_SETUP_RANGE).arg(low).arg(high));
    return std::nullopt;
  }
  return value;
}

QStringList DialogFilters(const QString &pairs) {
  // "Name|globs|...||" in pairs, as the program's file dialogs take them.
  const QStringList parts = pairs.split(QLatin1Char('|'), Qt::SkipEmptyParts);
  // "Images|*.png;*.gif|All|*.*||" becomes "Images (*.png *.gif)" and "All (*.*)", as Qt separates
  // patterns by blanks. Skipping empty parts removes the closing bars, but it also means that
  // neither half of a pair may be empty, or the later pairs would shift.
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2)
    filters << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
  return filters;
}

// --- Files ---

CSetupFilesPage::CSetupFilesPage() : CSetupPage(ids::IDD_SETUP_FILES) {
  // Builds the controls and their layout; the members reach them in Fill. The file kinds are
  // separate: FillFileKinds puts them in and CheckedFileKinds reads them, while Fill and
  // ReadControls leave them alone.
  setWindowTitle(QStringLiteral("Files"));
  m_editor = Control(new QLineEdit(this), 1033, "editor");
  auto *browse = Control(new QPushButton(QStringLiteral("&Browse"), this), 1179, "browse");
  m_kinds = Control(new QListWidget(this), 1066, "fileKinds");
  m_quality = Control(new QLineEdit(this), 1175, "jpegQuality");
  m_progressive = Control(new QCheckBox(QStringLiteral("&Progressive encoding"), this), 1176, "progressive");
  m_noChroma = Control(new QCheckBox(QStringLiteral("No &chrominance subsampling"), this), 1565, "noChroma");
  m_gif = Control(new QCheckBox(QStringLiteral("&Interlaced"), this), 1303, "gifInterlaced");
  m_png = Control(new QCheckBox(QStringLiteral("I&nterlaced"), this), 1304, "pngInterlaced");
  m_reverse = Control(new QCheckBox(QStringLiteral("&Drop pictures in reverse order"), this), 1331, "reverseDrop");
  m_dateFormat = Control(new QLineEdit(this), 1366, "dateFormat");
  m_stretch = Control(new QComboBox(this), 1389, "stretchMode");
  // The order matters: the entry's index plus one is m_nStretchMode, which gives the Windows
  // stretch modes their own values, BLACKONWHITE 1 to HALFTONE 4.
  for (const char *mode : {"BLACKONWHITE", "WHITEONBLACK", "COLORONCOLOR", "HALFTONE"}) m_stretch->addItem(QString::fromLatin1(mode));
  m_favoriteList = Control(new QListWidget(this), 1627, "favorites");
  auto *add = Control(new QPushButton(QStringLiteral("Add..."), this), 1628, "addFavorite");
  auto *addCurrent = Control(new QPushButton(QStringLiteral("Add current..."), this), 1629, "addCurrent");
  auto *remove = Control(new QPushButton(QStringLiteral("Remove"), this), 1630, "removeFavorite");
  QWidget *move = albuminfo::UpDown(1278, "moveFavorite", this, [this](int d) { OnMoveFavorite(d); });
  connect(browse, &QPushButton::clicked, this, &CSetupFilesPage::OnBrowse);
  connect(add, &QPushButton::clicked, this, &CSetupFilesPage::OnAddFavorite);
  connect(addCurrent, &QPushButton::clicked, this, &CSetupFilesPage::OnAddCurrent);
  connect(remove, &QPushButton::clicked, this, &CSetupFilesPage::OnRemoveFavorite);
  m_quality->setMaximumWidth(m_quality->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12);

  auto *grid = new QGridLayout(this);
  grid->addWidget(Label(QStringLiteral("&External editor:"), m_editor, this), 0, 0);
  grid->addWidget(m_editor, 0, 1, 1, 2);
  grid->addWidget(browse, 0, 3);
  grid->addWidget(Label(QStringLiteral("&Use these file types:"), m_kinds, this), 1, 0, 1, 2);
  grid->addWidget(m_kinds, 2, 0, 3, 2);

  auto *jpeg = new QGroupBox(QStringLiteral("JPEG files"), this);
  auto *jg = new QGridLayout(jpeg);
  jg->addWidget(Label(QStringLiteral("&Quality (0-100):"), m_quality, jpeg), 0, 0);
  jg->addWidget(m_quality, 0, 1);
  jg->addWidget(m_progressive, 1, 0, 1, 2);
  jg->addWidget(m_noChroma, 2, 0, 1, 2);
  auto *gif = new QGroupBox(QStringLiteral("GIF files"), this);
  (new QVBoxLayout(gif))->addWidget(m_gif);
  auto *png = new QGroupBox(QStringLiteral("PNG files"), this);
  (new QVBoxLayout(png))->addWidget(m_png);
  grid->addWidget(jpeg, 1, 2, 2, 2);
  auto *gifPng = new QHBoxLayout;
  gifPng->addWidget(gif);
  gifPng->addWidget(png);
  grid->addLayout(gifPng, 3, 2, 1, 2);
  grid->addWidget(m_reverse, 4, 2, 1, 2);
  grid->addWidget(Label(QStringLiteral("Date &format:"), m_dateFormat, this), 5, 0);
  grid->addWidget(m_dateFormat, 5, 1);
  grid->addWidget(Label(QStringLiteral("Thumbnail shrinking mode:"), m_stretch, this), 5, 2);
  grid->addWidget(m_stretch, 5, 3);
  grid->addWidget(Label(QStringLiteral("Fa&vorite albums:"), m_favoriteList, this), 6, 0, 1, 2);
  grid->addWidget(m_favoriteList, 7, 0, 4, 2);
  grid->addWidget(move, 7, 2, Qt::AlignLeft | Qt::AlignTop);
  grid->addWidget(add, 8, 3);
  grid->addWidget(addCurrent, 9, 3);
  grid->addWidget(remove, 10, 3);
  grid->setRowStretch(2, 1);
  grid->setRowStretch(10, 1);
  grid->setColumnStretch(1, 1);
}

// A kind is string resource 200 + n and bit n of the mask, for n from 1 to 31. Missing strings and
// those not starting with W or R get no line. From "WName|*.ext" the part before the bar is cut
// out and its first letter dropped, leaving "Name".
void CSetupFilesPage::FillFileKinds(std::uint32_t fileTypes) {
  m_kinds->clear();
  for (int n = 1; n <= 31; ++n) {
    QString text = theApp.LoadString(200 + n);
    if (text.isEmpty()) continue;
    text = text.section(QLatin1Char('|'), 0, 0);
    if (!text.startsWith(QLatin1Char('W')) && !text.startsWith(QLatin1Char('R'))) continue;
    auto *item = new QListWidgetItem(text.mid(1), m_kinds);
    // Skipped numbers make the row differ from n: without a string for 2, kind 3 sits in row 1.
    // CheckedFileKinds therefore needs the number kept in the item.
    item->setData(Qt::UserRole, n);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(fileTypes & (1u << n) ? Qt::Checked : Qt::Unchecked);
  }
}

// The reverse of FillFileKinds, taken from the list as it stands: kinds 3 and 5 ticked give 8 + 32
// = 40. A kind without a line gives no bit, even when its bit was set in the mask passed in.
std::uint32_t CSetupFilesPage::CheckedFileKinds() const {
  std::uint32_t bits = 0;
  for (int i = 0; i < m_kinds->count(); ++i)
    if (m_kinds->item(i)->checkState() == Qt::Checked) bits |= 1u << m_kinds->item(i)->data(Qt::UserRole).toInt();
  return bits;
}

bool CSetupFilesPage::OnInitDialog() {
  Fill();
  if (theApp.recent().pFavorites)
    for (const QString &path : theApp.recent().pFavorites->Files())
      if (!path.isEmpty()) m_favoriteList->addItem(path);
  m_favorites.clear();
  for (int i = 0; i < m_favoriteList->count(); ++i) m_favorites << m_favoriteList->item(i)->text();
  return CSetupPage::OnInitDialog();
}

void CSetupFilesPage::Fill() {
  m_editor->setText(m_strEditorApp);
  m_quality->setText(QString::number(m_nJPEGQuality));
  m_progressive->setChecked(m_bProgressive);
  m_noChroma->setChecked(m_bNoChromaSubsampling);
  m_gif->setChecked(m_bGIFInterlaced);
  m_png->setChecked(m_bPNGInterlaced);
  m_reverse->setChecked(m_bReverseDrop);
  m_dateFormat->setText(m_strDateTimeFormat);
  // Modes 1 to 4 are entries 0 to 3. Another mode has no entry, so -1 leaves the box without a
  // choice, and ReadControls can tell that nothing was picked.
  m_stretch->setCurrentIndex(m_nStretchMode >= 1 && m_nStretchMode <= 4 ? m_nStretchMode - 1 : -1);
}

bool CSetupFilesPage::ReadControls() {
  if (!IsOpened()) return true;
  const std::optional<int> quality = ReadIntControl(this, m_quality, 0, 100);
  if (!quality) return false;
  m_nJPEGQuality = *quality;
  m_strEditorApp = m_editor->text();
  m_bProgressive = m_progressive->isChecked();
  m_bNoChromaSubsampling = m_noChroma->isChecked();
  m_bGIFInterlaced = m_gif->isChecked();
  m_bPNGInterlaced = m_png->isChecked();
  m_bReverseDrop = m_reverse->isChecked();
  m_strDateTimeFormat = m_dateFormat->text();
  // No entry chosen keeps the mode the page was given (the program's own resampler).
  if (m_stretch->currentIndex() >= 0) m_nStretchMode = m_stretch->currentIndex() + 1;
  // Rebuilt from the lines, since adding, removing and moving change just the list box; the order
  // on screen becomes the order kept.
  m_favorites.clear();
  for (int i = 0; i < m_favoriteList->count(); ++i) m_favorites << m_favoriteList->item(i)->text();
  return true;
}

void CSetupFilesPage::OnBrowse() {
  if (!Services().chooseFileToOpen) return;
  const QString path = Services().chooseFileToOpen(this, theApp.LoadString(ids::IDS_EDITOR_CHOOSE),
                                                   DialogFilters(theApp.LoadString(ids::IDS_EDITOR_FILTER)));
  if (path.isEmpty()) return;
  // A path with a blank is put in quotes, which keeps it one word in a command line: C:/My
  // Tools/edit.exe gets them, C:/Tools/edit.exe does not.
  m_strEditorApp = path.contains(QLatin1Char(' ')) ? QLatin1Char('"') + path + QLatin1Char('"') : path;
  // The edit must show the same text, because ReadControls takes the editor from there and would
  // overwrite the member.
  m_editor->setText(m_strEditorApp);
}

void CSetupFilesPage::OnAddFavorite() {
  if (!Services().chooseFileToOpen) return;
  const QString path =
      Services().chooseFileToOpen(this, QString(), DialogFilters(theApp.LoadString(ids::IDS_SETUP_FAVORITE_FILTER)));
  if (!path.isEmpty()) m_favoriteList->addItem(path);
}

void CSetupFilesPage::OnAddCurrent() {
  CQuirvelDoc *album = AlbumOf(ActiveView());
  if (album && !album->GetPathName().isEmpty()) m_favoriteList->addItem(album->GetPathName());
}

void CSetupFilesPage::OnRemoveFavorite() {
  // A list can have a current item that is not selected, so both are asked for. Deleting the item
  // also takes it out of the list widget.
  if (QListWidgetItem *item = m_favoriteList->currentItem(); item && item->isSelected()) delete item;
}

void CSetupFilesPage::OnMoveFavorite(int direction) { MoveListBoxItem(m_favoriteList, direction); }

// --- Printer ---

CSetupPrinterPage::CSetupPrinterPage() : CSetupPage(ids::IDD_SETUP_PRINTER) {
  setWindowTitle(QStringLiteral("Printer"));
  m_slideSize = Control(new QLineEdit(this), 1041, "slideSize");
  const struct {
    int id;
    const char *name;
  } margins[4] = {{1047, "marginLeft"}, {1044, "marginTop"}, {1049, "marginRight"}, {1102, "marginBottom"}};
  // The order left, top, right, bottom holds for m_margins, m_nMargins and the values in
  // OnMinMargins.
  for (int i = 0; i < 4; ++i) m_margins[i] = Control(new QLineEdit(this), margins[i].id, margins[i].name);
  m_min = Control(new QPushButton(QStringLiteral("Min"), this), 1444, "minMargins");
  m_useThumbnails = Control(new QCheckBox(QStringLiteral("&Use thumbnail pictures"), this), 1174, "useThumbnails");
  m_transparent = Control(new QCheckBox(QStringLiteral("Use transparent &backround"), this), 1410, "transparent");
  const struct {
    int id;
    const char *text, *name;
  } buttons[6] = {{1014, "Thumbnail &Font...", "thumbnailFont"},
                  {1111, "Title Fo&nt...", "titleFont"},
                  {1192, "Foot&er Font...", "footerFont"},
                  {1279, "&Title display string...", "titleDS"},
                  {1280, "Foote&r display string...", "footerDS"},
                  {1381, "T&humbnails display string...", "thumbnailDS"}};
  QPushButton *b[6];
  for (int i = 0; i < 6; ++i) {
    b[i] = Control(new QPushButton(QString::fromLatin1(buttons[i].text), this), buttons[i].id, buttons[i].name);
    // Buttons 0 to 2 edit fonts 0 to 2, buttons 3 to 5 display strings 0 to 2. The two orders
    // differ: fonts run thumbnail, title, footer, while strings run title, footer, thumbnails. i
    // is captured by value, since the loop variable is gone when the click comes.
    connect(b[i], &QPushButton::clicked, this, [this, i] { i < 3 ? OnFont(i) : OnDisplayString(i - 3); });
  }
  connect(m_min, &QPushButton::clicked, this, &CSetupPrinterPage::OnMinMargins);
  const int numberWidth = m_slideSize->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12;
  m_slideSize->setMaximumWidth(numberWidth);
  for (QLineEdit *e : m_margins) e->setMaximumWidth(numberWidth);

  auto *marginBox = new QGroupBox(QStringLiteral("&Margins (mm)"), this);
  auto *mg = new QGridLayout(marginBox);
  mg->addWidget(m_margins[1], 0, 1);
  mg->addWidget(m_margins[0], 1, 0);
  mg->addWidget(m_min, 1, 1);
  mg->addWidget(m_margins[2], 1, 2);
  mg->addWidget(m_margins[3], 2, 1);

  auto *grid = new QGridLayout(this);
  grid->addWidget(Label(QStringLiteral("S&lide size (mm):"), m_slideSize, this), 0, 0);
  grid->addWidget(m_slideSize, 0, 1, Qt::AlignLeft);
  grid->addWidget(marginBox, 1, 0, 1, 2);
  grid->addWidget(m_useThumbnails, 2, 0, 1, 2);
  grid->addWidget(m_transparent, 3, 0, 1, 2);
  for (int i = 0; i < 3; ++i) grid->addWidget(b[i], i, 2);
  for (int i = 3; i < 6; ++i) grid->addWidget(b[i], i, 2);
  grid->setRowStretch(6, 1);
  grid->setColumnStretch(1, 1);
}

bool CSetupPrinterPage::OnInitDialog() {
  Fill();
  if (!GetPrinterPageInfo()) m_min->setToolTip(theApp.LoadString(ids::IDS_SETUP_NO_PRINTER));
  return CSetupPage::OnInitDialog();
}

// Overwrites the edits and check boxes from the members, so OnMinMargins saves what was typed
// before it calls this.
void CSetupPrinterPage::Fill() {
  m_slideSize->setText(QString::number(m_nSlideSizePrt));
  for (int i = 0; i < 4; ++i) m_margins[i]->setText(QString::number(m_nMargins[i]));
  m_useThumbnails->setChecked(m_bUseThumbnails);
  m_transparent->setChecked(m_bTransparent);
}

bool CSetupPrinterPage::ReadControls() {
  if (!IsOpened()) return true;
  const std::optional<int> slide = ReadIntControl(this, m_slideSize, 1, 200);
  if (!slide) return false;
  // The margins wait in a local array until the fourth one has passed; a refusal halfway leaves
  // the members unchanged.
  int margins[4];
  for (int i = 0; i < 4; ++i) {
    const std::optional<int> m = ReadIntControl(this, m_margins[i], 0, 500);
    if (!m) return false;
    margins[i] = *m;
  }
  m_nSlideSizePrt = *slide;
  std::copy(std::begin(margins), std::end(margins), m_nMargins);
  m_bUseThumbnails = m_useThumbnails->isChecked();
  m_bTransparent = m_transparent->isChecked();
  return true;
}

void CSetupPrinterPage::OnFont(int which) {
  // The printed fonts keep their heights in points.
  CFontChooserDlg dialog(m_fonts[which], nullptr, 72, this);
  if (MessageService::runModal(dialog) != QDialog::Accepted) return;
  // Takes effect in the page at once; ReadControls has no part in it. The height needs no
  // conversion, because at 72 dots per inch a pixel is one point.
  m_fonts[which] = dialog.ChosenFont();
}

// which is 0 for the title, 1 for the footer and 2 for the thumbnails. View and album may be null
// here, as no album window need be active; both are passed on as they are.
void CSetupPrinterPage::OnDisplayString(int which) {
  CView *view = ActiveView();
  EditDisplayStringIn(this, view, AlbumOf(view), nullptr, m_strDS[which]);
}

// Puts the printer's margins into the page: the typed slide size and the boxes are saved into the
// members, the margins are computed, and Fill then shows the result. Margins typed before are
// discarded.
void CSetupPrinterPage::OnMinMargins() {
  const std::optional<PrinterPageInfo> printer = GetPrinterPageInfo();
  if (!printer) {
    QApplication::beep();
    return;
  }
  // The slide size and the boxes as typed; a slide size that does not read stays as it was.
  bool ok = false;
  // The range is not checked here; Fill writes the number back into the edit, where ReadControls
  // still tests it against 1 to 200.
  if (const int slide = m_slideSize->text().trimmed().toInt(&ok); ok) m_nSlideSizePrt = slide;
  m_bUseThumbnails = m_useThumbnails->isChecked();
  m_bTransparent = m_transparent->isChecked();
  const RECT &tenths = printer->margins;
  const double values[4] = {double(tenths.left), double(tenths.top), double(tenths.right), double(tenths.bottom)};
  // Tenths of a millimetre to whole millimetres, rounded to the nearest: 63 gives 6, 67 gives 7.
  // The limits are those ReadControls uses, so the result will be accepted there.
  for (int i = 0; i < 4; ++i) m_nMargins[i] = std::clamp(int(values[i] * 0.1 + 0.5), 0, 500);
  Fill();
}

// --- Colors ---

CSetupColorPage::CSetupColorPage() : CSetupPage(ids::IDD_SETUP_COLORS) {
  setWindowTitle(QStringLiteral("Colors"));
  const struct {
    int id;
    const char *text, *name;
  } colors[10] = {{1129, "&Background", "thumbBackground"},  {1130, "&Selected picture(s) background", "selectedBackground"},
                  {1132, "T&humbnail text", "thumbText"},     {1131, "&Current picture text", "currentText"},
                  {1477, "Normal Te&xt", "scriptNormal"},     {1478, "Back&ground", "scriptBackground"},
                  {1473, "Co&mments", "scriptComment"},       {1474, "&Keywords", "scriptKeyword"},
                  {1475, "St&rings", "scriptString"},         {1476, "&Numbers", "scriptNumber"}};
  // The index ties button, caption and m_colors together: 0 to 3 are the thumbnail colors, 4 to 9
  // those of the script editor, and the group boxes below pick their buttons by these ranges.
  for (int i = 0; i < 10; ++i) {
    CColorButton *button = m_buttons[i] = Control(new CColorButton(this), colors[i].id, colors[i].name);
    button->setText(QString::fromLatin1(colors[i].text));
    button->setMinimumWidth(button->sizeHint().width() + button->sizeHint().height() + 8);
    // Captures the pointer by value, since button ends with the loop pass. The choice stays in the
    // button until ReadControls takes its m_Color.
    connect(button, &QPushButton::clicked, this, [this, button] { button->ChooseColor(this); });
  }
  m_thumbSize = Control(new QLineEdit(this), 1109, "thumbSize");
  m_slideSize = Control(new QLineEdit(this), 1110, "slideSize");
  m_templates = Control(new QComboBox(this), 1221, "fieldSet");
  auto *font = Control(new QPushButton(QStringLiteral("Scr&ipt font"), this), 1472, "scriptFont");
  connect(font, &QPushButton::clicked, this, &CSetupColorPage::OnScriptFont);
  const int numberWidth = m_thumbSize->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12;
  m_thumbSize->setMaximumWidth(numberWidth);
  m_slideSize->setMaximumWidth(numberWidth);

  auto *thumbs = new QGroupBox(QStringLiteral("Thumbnails"), this);
  auto *tg = new QGridLayout(thumbs);
  for (int i = 0; i < 4; ++i) tg->addWidget(m_buttons[i], i / 2, i % 2);

  auto *defaults = new QGroupBox(QStringLiteral("Default settings for new albums"), this);
  auto *dg = new QGridLayout(defaults);
  dg->addWidget(Label(QStringLiteral("&Thumbnail size:"), m_thumbSize, defaults), 0, 0);
  dg->addWidget(m_thumbSize, 0, 1);
  dg->addWidget(Label(QStringLiteral("S&lide size:"), m_slideSize, defaults), 1, 0);
  dg->addWidget(m_slideSize, 1, 1);
  dg->addWidget(Label(QStringLiteral("Use custom &fields set:"), m_templates, defaults), 2, 0);
  dg->addWidget(m_templates, 2, 1, 1, 2);
  dg->setColumnStretch(2, 1);

  auto *script = new QGroupBox(QStringLiteral("Script editor"), this);
  auto *sg = new QGridLayout(script);
  sg->addWidget(font, 0, 0);
  sg->addWidget(new QLabel(QStringLiteral("Enhanced editor only:"), script), 0, 1, 1, 2);
  for (int i = 4; i < 10; ++i) sg->addWidget(m_buttons[i], 1 + (i - 4) / 3, (i - 4) % 3);

  auto *grid = new QVBoxLayout(this);
  grid->addWidget(thumbs);
  grid->addWidget(defaults);
  grid->addWidget(script);
  grid->addStretch(1);
}

bool CSetupColorPage::OnInitDialog() {
  Fill();
  return CSetupPage::OnInitDialog();
}

void CSetupColorPage::Fill() {
  for (int i = 0; i < 10; ++i) m_buttons[i]->SetColor(m_colors[i]);
  m_thumbSize->setText(QString::number(m_nThumbSize));
  m_slideSize->setText(QString::number(m_nSlideSize));
  CAlbumInfoCField::FillTemplateList(m_templates);
  // Put in front after the field sets are listed, with 0 as its data; 0 in m_nTemplate therefore
  // means no set.
  m_templates->insertItem(0, theApp.LoadString(ids::IDS_NO_FIELD_SET), 0);
  // The first entry, unless one carries the stored set.
  const int match = m_templates->findData(m_nTemplate);
  // findData gives -1 when the stored set is not in the list; the page then shows no set, and
  // ReadControls stores 0.
  m_templates->setCurrentIndex(match >= 0 ? match : 0);
}

// Both sizes must read as 10 to 320 before a member changes. That the thumbnail is no larger than
// the slide is not tested here but in CheckSlideSize.
bool CSetupColorPage::ReadControls() {
  if (!IsOpened()) return true;
  const std::optional<int> thumb = ReadIntControl(this, m_thumbSize, 10, 320);
  if (!thumb) return false;
  const std::optional<int> slide = ReadIntControl(this, m_slideSize, 10, 320);
  if (!slide) return false;
  m_nThumbSize = *thumb;
  m_nSlideSize = *slide;
  for (int i = 0; i < 10; ++i) m_colors[i] = m_buttons[i]->m_Color;
  m_nTemplate = m_templates->currentIndex() >= 0 ? m_templates->currentData().toInt() : 0;
  return true;
}

void CSetupColorPage::OnScriptFont() {
  // The script editor's font keeps its height in pixels of the screen, fixed-pitch fonts only.
  const int dpi = logicalDpiY();
  CFontChooserDlg dialog(m_scriptFont, nullptr, dpi, this);
  dialog.SetFixedPitchOnly();
  if (MessageService::runModal(dialog) != QDialog::Accepted) return;
  LOGFONT chosen = dialog.ChosenFont();
  // ChosenFont gives the height in points, the member wants pixels: 10 points at 96 dots per inch
  // are 13.33, rounded to 13. At 72 the two would be equal, which is why OnFont has no such step.
  chosen.lfHeight = std::lround(double(chosen.lfHeight) * dpi / 72.0);
  m_scriptFont = chosen;
}
