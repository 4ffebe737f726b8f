// The Edit Sheet Layout dialog.
#include "publishing/sheetlayoutdlg.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "core/app.h"
#include "platform/messageservice.h"
#include "publishing/sheetlayoutview.h"
#include "publishing/sheetunits.h"
#include "resources/ids.h"
#include "windows/ctrlid.h"
#include "windows/printing/printerpageinfo.h"

namespace {

// Rows and columns: enough for any sheet, few enough that a slip of the finger builds no grid of
// millions of areas.
constexpr int kMaxGrid = 100;

QLineEdit *Field(QWidget *parent, int id, const char *name) {
  auto *edit = WithCtrlId(new QLineEdit(parent), id);
  edit->setObjectName(QLatin1String(name));
  edit->setMaximumWidth(90);
  return edit;
}

// The buddy is what makes the letter marked with & in the label's text move the focus to the
// field.
QLabel *Label(const QString &text, QWidget *buddy, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

// Returns the button's own type, so a check box or push button goes straight into its member
// without a cast.
template <typename Button>
Button *Named(Button *button, int id, const char *name) {
  WithCtrlId(button, id);
  button->setObjectName(QLatin1String(name));
  return button;
}

}  // namespace

// Only creates, places and connects the controls. Their values come later, from OnInitDialog.
CEditSheetLayoutDlg::CEditSheetLayoutDlg(CSheetLayoutView *view)
    : CMyDialog(ids::IDD_EDIT_SHEET_LAYOUT, view), m_pView(view) {
  setObjectName(QStringLiteral("editSheetLayout"));
  setWindowTitle(tr("Edit Sheet Layout"));
  m_sheetWidth = Field(this, ids::IDC_LAYOUT_SHEET_WIDTH, "sheetWidth");
  m_sheetHeight = Field(this, ids::IDC_LAYOUT_SHEET_HEIGHT, "sheetHeight");
  // Left, top, right, bottom is the index order of m_marginEdits and m_margins throughout the
  // dialog. The grid below shows them in another order, which is why it picks the indices 0, 2, 1,
  // 3.
  const int marginIds[4] = {ids::IDC_LAYOUT_LEFT, ids::IDC_LAYOUT_TOP, ids::IDC_LAYOUT_RIGHT, ids::IDC_LAYOUT_BOTTOM};
  const char *marginNames[4] = {"left", "top", "right", "bottom"};
  for (int i = 0; i < 4; ++i) m_marginEdits[i] = Field(this, marginIds[i], marginNames[i]);
  m_spacingX = Field(this, ids::IDC_LAYOUT_SPACE_X, "spaceX");
  m_spacingY = Field(this, ids::IDC_LAYOUT_SPACE_Y, "spaceY");
  m_rows = Field(this, ids::IDC_LAYOUT_ROWS, "rows");
  m_columns = Field(this, ids::IDC_LAYOUT_COLUMNS, "columns");

  // The factor is the number of sheet units, tenths of a millimetre, in one displayed unit; 10
  // therefore means millimetres, and any other value is labelled as inches.
  const QString unit = SheetUnitFactor() == 10 ? tr("mm") : tr("in");
  auto *sheet = new QGroupBox(tr("Sheet (%1)").arg(unit), this);
  auto *sheetGrid = new QGridLayout(sheet);
  sheetGrid->addWidget(Label(tr("Sheet &width:"), m_sheetWidth, this), 0, 0);
  sheetGrid->addWidget(m_sheetWidth, 0, 1);
  sheetGrid->addWidget(Label(tr("Sheet hei&ght:"), m_sheetHeight, this), 0, 2);
  sheetGrid->addWidget(m_sheetHeight, 0, 3);
  sheetGrid->addWidget(Label(tr("&Left:"), m_marginEdits[0], this), 1, 0);
  sheetGrid->addWidget(m_marginEdits[0], 1, 1);
  sheetGrid->addWidget(Label(tr("&Right:"), m_marginEdits[2], this), 1, 2);
  sheetGrid->addWidget(m_marginEdits[2], 1, 3);
  sheetGrid->addWidget(Label(tr("&Top:"), m_marginEdits[1], this), 2, 0);
  sheetGrid->addWidget(m_marginEdits[1], 2, 1);
  sheetGrid->addWidget(Label(tr("&Bottom:"), m_marginEdits[3], this), 2, 2);
  sheetGrid->addWidget(m_marginEdits[3], 2, 3);
  auto *minimum = Named(new QPushButton(tr("Min"), this), ids::IDC_LAYOUT_MIN, "minimum");
  // Push buttons in a Qt dialog are auto-default unless told otherwise, and the focused one would
  // then take the Enter key. It is turned off on every button here but OK and Help's neighbours
  // alike, so that Enter means OK.
  minimum->setAutoDefault(false);
  sheetGrid->addWidget(minimum, 1, 4);

  auto *grid = new QGroupBox(tr("Standard layout"), this);
  auto *gridLayout = new QGridLayout(grid);
  gridLayout->addWidget(Label(tr("R&ows:"), m_rows, this), 0, 0);
  gridLayout->addWidget(m_rows, 0, 1);
  gridLayout->addWidget(Label(tr("&Columns:"), m_columns, this), 0, 2);
  gridLayout->addWidget(m_columns, 0, 3);
  gridLayout->addWidget(Label(tr("Hor. &spacing:"), m_spacingX, this), 1, 0);
  gridLayout->addWidget(m_spacingX, 1, 1);
  gridLayout->addWidget(Label(tr("&Vert. spacing:"), m_spacingY, this), 1, 2);
  gridLayout->addWidget(m_spacingY, 1, 3);
  // Index 0 is the title, 1 the footer and 2 the picture information. The check boxes, both button
  // arrays, m_strDS, m_fonts and m_colors all share this order.
  const QString lineTexts[3] = {tr("T&itle:"), tr("&Footer:"), tr("&Picture info:")};
  const int lineIds[3] = {ids::IDC_LAYOUT_TITLE, ids::IDC_LAYOUT_FOOTER, ids::IDC_LAYOUT_PICTURE_INFO};
  const int dsIds[3] = {ids::IDC_LAYOUT_TITLE_DS, ids::IDC_LAYOUT_FOOTER_DS, ids::IDC_LAYOUT_INFO_DS};
  const int fontIds[3] = {ids::IDC_LAYOUT_TITLE_FONT, ids::IDC_LAYOUT_FOOTER_FONT, ids::IDC_LAYOUT_INFO_FONT};
  const char *lineNames[3] = {"title", "footer", "pictureInfo"};
  for (int i = 0; i < 3; ++i) {
    m_lines[i] = Named(new QCheckBox(lineTexts[i], this), lineIds[i], lineNames[i]);
    m_dsButtons[i] = Named(new QPushButton(tr("Display String..."), this), dsIds[i], "displayString");
    // Replaces the name just given by Named, which would be the same for all three lines, with one
    // of its own such as titleDisplayString.
    m_dsButtons[i]->setObjectName(QStringLiteral("%1DisplayString").arg(QLatin1String(lineNames[i])));
    m_fontButtons[i] = Named(new QPushButton(tr("Font..."), this), fontIds[i], "font");
    m_fontButtons[i]->setObjectName(QStringLiteral("%1Font").arg(QLatin1String(lineNames[i])));
    m_dsButtons[i]->setAutoDefault(false);
    m_fontButtons[i]->setAutoDefault(false);
    gridLayout->addWidget(m_lines[i], 2 + i, 0, 1, 2);
    gridLayout->addWidget(m_dsButtons[i], 2 + i, 2);
    gridLayout->addWidget(m_fontButtons[i], 2 + i, 3);
    // The clicked signal comes from the user's action and not from setChecked, so code that sets a
    // box must update the dependent buttons itself.
    connect(m_lines[i], &QCheckBox::clicked, this, [this] { UpdateLineButtons(); });
    // The index is captured by value because the loop variable is gone by the time the button is
    // clicked.
    connect(m_dsButtons[i], &QPushButton::clicked, this, [this, i] { OnDisplayString(i); });
    connect(m_fontButtons[i], &QPushButton::clicked, this, [this, i] { OnFont(i); });
  }
  m_autoRotate = Named(new QCheckBox(tr("&Auto rotate pictures"), this), ids::IDC_LAYOUT_AUTO_ROTATE, "autoRotate");
  m_rotateRight = Named(new QCheckBox(tr("Rotate right"), this), ids::IDC_LAYOUT_ROTATE_RIGHT, "rotateRight");
  m_fill = Named(new QCheckBox(tr("Fill available &space"), this), ids::IDC_LAYOUT_FILL, "fill");
  m_samePicture = Named(new QCheckBox(tr("Sa&me picture"), this), ids::IDC_LAYOUT_SAME_PICTURE, "samePicture");
  m_useCrop = Named(new QCheckBox(tr("Use picture &cropping rectangle"), this), ids::IDC_LAYOUT_CROP, "useCrop");
  gridLayout->addWidget(m_autoRotate, 5, 0, 1, 2);
  gridLayout->addWidget(m_rotateRight, 5, 2, 1, 2);
  gridLayout->addWidget(m_fill, 6, 0, 1, 2);
  gridLayout->addWidget(m_samePicture, 6, 2, 1, 2);
  gridLayout->addWidget(m_useCrop, 7, 0, 1, 4);
  connect(m_autoRotate, &QCheckBox::clicked, this, [this] { m_rotateRight->setEnabled(m_autoRotate->isChecked()); });
  auto *build = Named(new QPushButton(tr("Buil&d"), this), ids::IDC_LAYOUT_BUILD, "build");
  build->setAutoDefault(false);
  gridLayout->addWidget(build, 7, 4);

  auto *ok = Named(new QPushButton(tr("OK"), this), ids::IDOK, "ok");
  ok->setDefault(true);
  m_cancel = Named(new QPushButton(tr("Cancel"), this), ids::IDCANCEL, "cancel");
  m_cancel->setAutoDefault(false);
  auto *help = Named(new QPushButton(tr("&Help"), this), ids::IDC_HELP_BUTTON, "help");
  help->setAutoDefault(false);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton *b : {ok, m_cancel, help}) buttons->addWidget(b);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(sheet);
  layout->addWidget(grid);
  layout->addLayout(buttons);

  connect(build, &QPushButton::clicked, this, &CEditSheetLayoutDlg::OnBuild);
  connect(minimum, &QPushButton::clicked, this, &CEditSheetLayoutDlg::OnMinimumMargins);
}

// Takes copies of the layout's strings, fonts, colours and measures. Changes stay in these members
// until ApplyToView writes them back, which is what lets Cancel leave the layout alone.
bool CEditSheetLayoutDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  const SheetLayout &layout = m_pView->Layout();
  m_strDS[0] = layout.strTitleDS;
  m_strDS[1] = layout.strFooterDS;
  m_strDS[2] = layout.strPictInfoDS;
  m_fonts[0] = layout.lfTitle;
  m_fonts[1] = layout.lfFooter;
  m_fonts[2] = layout.lfPictInfo;
  m_colors[0] = layout.clrTitle;
  m_colors[1] = layout.clrFooter;
  m_colors[2] = layout.clrPictInfo;
  // Kept for the dialog's lifetime, so that lengths are converted back with the same factor they
  // were shown with. A width of 2100 with a factor of 10 is shown as 210.
  m_unit = SheetUnitFactor();
  m_width = layout.nWidth / m_unit;
  m_height = layout.nHeight / m_unit;
  const LONG margins[4] = {layout.rcMargins.left, layout.rcMargins.top, layout.rcMargins.right, layout.rcMargins.bottom};
  for (int i = 0; i < 4; ++i) m_margins[i] = margins[i] / m_unit;
  m_spaceX = m_spaceY = 10 / m_unit;  // a millimetre
  for (QCheckBox *on : {m_lines[0], m_lines[1], m_lines[2], m_autoRotate}) on->setChecked(true);
  ShowValues();
  // What the dialog holds is what it shows, rounded as shown.
  ReadControls();
  // The boxes were checked by setChecked, which sends no clicked signal, so the states that depend
  // on them are set here once.
  m_rotateRight->setEnabled(m_autoRotate->isChecked());
  UpdateLineButtons();
  return true;
}

// Overwrites every edit field from the members. Text typed since the last ReadControls is lost, so
// callers that want to keep it must read first.
void CEditSheetLayoutDlg::ShowValues() {
  m_rows->setText(QString::number(m_nRows));
  m_columns->setText(QString::number(m_nColumns));
  m_sheetWidth->setText(ShowReal(m_width));
  m_sheetHeight->setText(ShowReal(m_height));
  for (int i = 0; i < 4; ++i) m_marginEdits[i]->setText(ShowReal(m_margins[i]));
  m_spacingX->setText(ShowReal(m_spaceX));
  m_spacingY->setText(ShowReal(m_spaceY));
}

// All or nothing: the members change only after all ten fields have been read, and the first field
// that fails ends the reading. Zero rows or columns pass here, so OK works without a grid; OnBuild
// turns them away itself.
bool CEditSheetLayoutDlg::ReadControls() {
  const std::optional<int> rows = ReadIntegerField(this, m_rows, 0, kMaxGrid);
  if (!rows) return false;
  const std::optional<int> columns = ReadIntegerField(this, m_columns, 0, kMaxGrid);
  if (!columns) return false;
  double reals[8];
  // The order fixes the indices used below: 0 and 1 are the sheet, 2 to 5 the margins, 6 and 7 the
  // spacings. A field inserted here shifts them all.
  QLineEdit *fields[8] = {m_sheetWidth, m_sheetHeight, m_marginEdits[0], m_marginEdits[1],
                          m_marginEdits[2], m_marginEdits[3], m_spacingX,      m_spacingY};
  for (int i = 0; i < 8; ++i) {
    const std::optional<double> value = ReadRealField(this, fields[i]);
    if (!value) return false;
    reals[i] = *value;
  }
  m_nRows = *rows;
  m_nColumns = *columns;
  m_width = reals[0];
  m_height = reals[1];
  for (int i = 0; i < 4; ++i) m_margins[i] = reals[2 + i];
  m_spaceX = reals[6];
  m_spaceY = reals[7];
  return true;
}

void CEditSheetLayoutDlg::UpdateLineButtons() {
  for (int i = 0; i < 3; ++i) {
    m_dsButtons[i]->setEnabled(m_lines[i]->isChecked());
    m_fontButtons[i]->setEnabled(m_lines[i]->isChecked());
  }
}

// Disabling the Rotate right box does not uncheck it, so its bit can be set without AutoRotate; it
// only chooses the direction of the automatic turn. Flip and Mirror have no box in this dialog and
// stay 0.
std::uint32_t CEditSheetLayoutDlg::PictureStatus() const {
  std::uint32_t status = 0;
  if (m_autoRotate->isChecked()) status |= SheetPicture::AutoRotate;
  if (m_fill->isChecked()) status |= SheetPicture::Fill;
  if (m_samePicture->isChecked()) status |= SheetPicture::SamePicture;
  if (m_useCrop->isChecked()) status |= SheetPicture::UseCrop;
  if (m_rotateRight->isChecked()) status |= SheetPicture::RotateRight;
  return status;
}

// Writes the members as they stand, so ReadControls must have succeeded just before. Only the
// sheet's own fields change; existing areas keep their places, texts and fonts.
void CEditSheetLayoutDlg::ApplyToView() {
  SheetLayout &layout = m_pView->Layout();
  layout.nWidth = TakeSheetLength(m_width, m_unit);
  layout.nHeight = TakeSheetLength(m_height, m_unit);
  layout.rcMargins = RECT{TakeSheetLength(m_margins[0], m_unit), TakeSheetLength(m_margins[1], m_unit),
                          TakeSheetLength(m_margins[2], m_unit), TakeSheetLength(m_margins[3], m_unit)};
  layout.strTitleDS = m_strDS[0];
  layout.strFooterDS = m_strDS[1];
  layout.strPictInfoDS = m_strDS[2];
  layout.lfTitle = m_fonts[0];
  layout.lfFooter = m_fonts[1];
  layout.lfPictInfo = m_fonts[2];
  layout.clrTitle = m_colors[0];
  layout.clrFooter = m_colors[1];
  layout.clrPictInfo = m_colors[2];
}

// A field that cannot be read keeps the dialog open with the layout untouched. The areas are not
// rebuilt here, so new margins or a new sheet size do not move them.
void CEditSheetLayoutDlg::OnOK() {
  if (!ReadControls()) return;
  ApplyToView();
  CMyDialog::OnOK();
}

// The button's enabled state doubles as the record that nothing has been built yet. A disabled
// button sends no click, so the test is there for other ways of cancelling.
void CEditSheetLayoutDlg::OnCancel() {
  // After a Build the layout the dialog made stays: there is nothing to cancel any more.
  if (!m_cancel->isEnabled()) return;
  CMyDialog::OnCancel();
}

// Everything that can stop the build, from a bad field to a refused warning, comes before the
// first change to the layout.
void CEditSheetLayoutDlg::OnBuild() {
  if (!ReadControls()) return;
  if (m_nRows == 0 || m_nColumns == 0) {
    QApplication::beep();
    return;
  }
  // The warning appears only while there are areas to lose and nothing has been built. After the
  // first build Cancel is disabled, so trying other grids replaces the areas without asking again.
  if (m_pView->Layout().AreaCount() > 0 && m_cancel->isEnabled()) {
    const int answer = MessageService::show(theApp.LoadString(ids::IDS_SHEET_BUILD_ERASES),
                                            theApp.LoadString(ids::IDS_CAPTION_CAUTION),
                                            mb::MB_OKCANCEL | mb::MB_ICONWARNING, this);
    if (answer != mb::IDOK) return;
  }
  // Must come before the areas are cleared, since clearing destroys the area objects and any
  // pointer still held to one would dangle.
  m_pView->RemoveTracker();
  m_pView->Layout().ClearAreas();
  // BuildStandardLayout takes the sheet size, margins, strings, fonts and colours from the layout,
  // so they have to be written before the call.
  ApplyToView();
  // Rows go with the vertical spacing and columns with the horizontal one, and the vertical
  // spacing is passed first. Both are plain integers, so the compiler would not notice an
  // exchange.
  m_pView->Layout().BuildStandardLayout(m_nRows, m_nColumns, TakeSheetLength(m_spaceY, m_unit),
                                        TakeSheetLength(m_spaceX, m_unit), m_lines[0]->isChecked(),
                                        m_lines[1]->isChecked(), m_lines[2]->isChecked(), PictureStatus());
  m_pView->SetLayoutModified(true);
  m_pView->viewport()->update();
  // From here on OnCancel does nothing and OnBuild no longer asks.
  m_cancel->setEnabled(false);
}

void CEditSheetLayoutDlg::OnMinimumMargins() {
  SIZE paper;
  RECT margins;
  if (!GetPrinterPageInfo(paper, margins)) {
    QApplication::beep();
    return;
  }
  // ShowValues rewrites every field, so what the user has typed elsewhere is read first. A field
  // that fails to read stops the command with all the texts as they were.
  if (!ReadControls()) return;
  const LONG tenths[4] = {margins.left, margins.top, margins.right, margins.bottom};
  // The printer's margins are in tenths of a millimetre: 42 with a factor of 10 becomes 4.2. OnOK
  // and OnBuild read the fields again, so the number as shown is the one applied.
  for (int i = 0; i < 4; ++i) m_margins[i] = tenths[i] / m_unit;
  ShowValues();
}

// Works on the dialog's own string for the line, which reaches the layout only through
// ApplyToView. The check keeps the index inside the arrays of three.
void CEditSheetLayoutDlg::OnDisplayString(int line) {
  if (line < 0 || line > 2) return;
  EditDisplayString(nullptr, m_pView->GetAlbum(), nullptr, m_strDS[line]);
}

// The font and colour chosen here are the defaults for building. Each text area holds its own
// copy, so existing areas change their look only when a build replaces them.
void CEditSheetLayoutDlg::OnFont(int line) {
  if (line < 0 || line > 2) return;
  ChooseFont(m_fonts[line], &m_colors[line]);
}
