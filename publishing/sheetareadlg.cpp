// The Edit area properties dialog.
#include "publishing/sheetareadlg.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "core/app.h"
#include "platform/messageservice.h"
#include "publishing/sheetlayout.h"
#include "publishing/sheetlayoutview.h"
#include "publishing/sheetunits.h"
#include "resources/ids.h"
#include "windows/controls/updownctrl.h"
#include "windows/ctrlid.h"
#include "windows/widgethelpers.h"

namespace {

// Edits one sheet area in place. The constructor builds the controls for text, picture and shape
// areas alike, OnInitDialog fills and enables those that fit the area's kind, and OnOK writes them
// back. Until then the area is untouched: text, font and colour are changed in member copies. The
// unit read at the opening converts the lengths in both directions. The dialog holds a pointer to
// the area, which must stay alive while it is open.
constexpr int kMaxLineWidth = 1000;

// Returns the widget in its own type, so that a control can be created, given its ID and name and
// assigned to a typed member in one expression.
template <typename W>
W *Named(W *widget, int id, const char *name) {
  WithCtrlId(widget, id);
  widget->setObjectName(QLatin1String(name));
  return widget;
}

// The letter marked with "&" in the text moves the focus to the buddy, which a plain label could
// not do for its field.
QLabel *Label(const QString &text, QWidget *buddy, QWidget *parent) {
  auto *label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

// Selects the item found from the last one backwards whose data bits all lie in the word.
void SelectByBits(QComboBox *list, std::uint32_t word) {
  // The first item of the alignment lists carries 0, which fits any word, so a search from the
  // front would stop there at once. Going backwards, the items with real bits are tried first and
  // the 0 item is what remains when none of them fits.
  for (int i = list->count() - 1; i >= 0; --i) {
    const std::uint32_t bits = list->itemData(i).toUInt();
    if ((word & bits) == bits) {
      list->setCurrentIndex(i);
      return;
    }
  }
}

// Pads the ID to three places: 7 becomes "  7", while 1234 keeps its four digits. The list items
// and the search for the current link both use this text, so they must keep the same format.
QString LinkText(int id) { return QString::asprintf("%3d", id); }

}  // namespace

CAreaPropertiesDlg::CAreaPropertiesDlg(CSheetLayoutView *view, SheetArea *area)
    : CMyDialog(ids::IDD_AREA_PROPERTIES, view), m_pView(view), m_pArea(area) {
  setObjectName(QStringLiteral("areaProperties"));
  setWindowTitle(tr("Edit area properties"));
  auto field = [this](int id, const char *name) {
    auto *edit = Named(new QLineEdit(this), id, name);
    edit->setMaximumWidth(90);
    return edit;
  };
  m_x = field(ids::IDC_AREA_X, "x");
  m_y = field(ids::IDC_AREA_Y, "y");
  m_width = field(ids::IDC_AREA_WIDTH, "width");
  m_height = field(ids::IDC_AREA_HEIGHT, "height");
  // The caption is fixed here, while the values are converted with m_unit, read in OnInitDialog.
  // Both come from SheetUnitFactor, so the unit must stay the same between the two.
  auto *place = new QGroupBox(tr("Area (%1)").arg(SheetUnitFactor() == 10 ? tr("mm") : tr("in")), this);
  auto *placeGrid = new QGridLayout(place);
  placeGrid->addWidget(Label(tr("&Position:"), m_x, this), 0, 0);
  placeGrid->addWidget(m_x, 0, 1);
  placeGrid->addWidget(m_y, 0, 2);
  placeGrid->addWidget(Label(tr("&Size:"), m_width, this), 1, 0);
  placeGrid->addWidget(m_width, 1, 1);
  placeGrid->addWidget(m_height, 1, 2);

  // Text areas.
  auto *text = new QGroupBox(tr("Text"), this);
  auto *textGrid = new QGridLayout(text);
  m_displayString = Named(new QPushButton(tr("&Display String..."), this), ids::IDC_LAYOUT_INFO_DS, "displayString");
  m_fontButton = Named(new QPushButton(tr("&Font..."), this), ids::IDC_LAYOUT_INFO_FONT, "font");
  m_horizontal = Named(new QComboBox(this), ids::IDC_AREA_HORIZONTAL, "horizontal");
  m_vertical = Named(new QComboBox(this), ids::IDC_AREA_VERTICAL, "vertical");
  m_linked = Named(new QComboBox(this), ids::IDC_AREA_LINKED, "linked");
  // Push buttons in a QDialog are auto-default unless told otherwise, and one with the focus would
  // then take the Enter key. With this off, Enter goes to the default button, OK.
  for (QPushButton *b : {m_displayString, m_fontButton}) b->setAutoDefault(false);
  textGrid->addWidget(m_displayString, 0, 0);
  textGrid->addWidget(m_fontButton, 0, 1);
  textGrid->addWidget(Label(tr("Hori&zontal:"), m_horizontal, this), 1, 0);
  textGrid->addWidget(m_horizontal, 1, 1);
  textGrid->addWidget(Label(tr("&Vertical:"), m_vertical, this), 2, 0);
  textGrid->addWidget(m_vertical, 2, 1);
  textGrid->addWidget(Label(tr("&Linked picture area:"), m_linked, this), 3, 0);
  textGrid->addWidget(m_linked, 3, 1);

  // Picture areas.
  auto *picture = new QGroupBox(tr("Picture"), this);
  auto *pictureGrid = new QGridLayout(picture);
  m_autoRotate = Named(new QCheckBox(tr("&Auto rotate pictures"), this), ids::IDC_LAYOUT_AUTO_ROTATE, "autoRotate");
  m_rotateRight = Named(new QCheckBox(tr("Rotate ri&ght"), this), ids::IDC_LAYOUT_ROTATE_RIGHT, "rotateRight");
  m_fill = Named(new QCheckBox(tr("Fill available &space"), this), ids::IDC_LAYOUT_FILL, "fill");
  m_samePicture = Named(new QCheckBox(tr("Sa&me picture"), this), ids::IDC_LAYOUT_SAME_PICTURE, "samePicture");
  m_useCrop = Named(new QCheckBox(tr("Use picture &cropping rectangle"), this), ids::IDC_LAYOUT_CROP, "useCrop");
  m_flip = Named(new QCheckBox(tr("Flip pictu&re"), this), ids::IDC_AREA_FLIP, "flip");
  m_mirror = Named(new QCheckBox(tr("&Mirror picture"), this), ids::IDC_AREA_MIRROR, "mirror");
  m_staticPicture = Named(new QLineEdit(this), ids::IDC_AREA_STATIC_PICTURE, "staticPicture");
  m_select = Named(new QPushButton(tr("Select..."), this), ids::IDC_AREA_SELECT, "select");
  m_select->setAutoDefault(false);
  pictureGrid->addWidget(m_autoRotate, 0, 0);
  pictureGrid->addWidget(m_rotateRight, 0, 1);
  pictureGrid->addWidget(m_fill, 1, 0);
  pictureGrid->addWidget(m_samePicture, 1, 1);
  pictureGrid->addWidget(m_useCrop, 2, 0);
  pictureGrid->addWidget(m_flip, 3, 0);
  pictureGrid->addWidget(m_mirror, 3, 1);
  pictureGrid->addWidget(Label(tr("Stati&c picture:"), m_staticPicture, this), 4, 0);
  auto *staticRow = new QHBoxLayout;
  staticRow->addWidget(m_staticPicture, 1);
  staticRow->addWidget(m_select);
  pictureGrid->addLayout(staticRow, 5, 0, 1, 2);

  // Shapes.
  auto *shape = new QGroupBox(tr("Shape"), this);
  auto *shapeGrid = new QGridLayout(shape);
  m_shape = Named(new QComboBox(this), ids::IDC_AREA_SHAPE, "shape");
  m_filled = Named(new QCheckBox(tr("F&illed"), this), ids::IDC_AREA_FILLED, "filled");
  m_lineWidth = Named(new QLineEdit(this), ids::IDC_AREA_LINE_WIDTH, "lineWidth");
  m_lineWidth->setMaximumWidth(60);
  auto *spin = Named(new CUpDownCtrl(this), ids::IDC_AREA_LINE_WIDTH_SPIN, "lineWidthSpin");
  m_lineWidthSpin = spin;
  shapeGrid->addWidget(Label(tr("Shape &type:"), m_shape, this), 0, 0);
  shapeGrid->addWidget(m_shape, 0, 1, 1, 2);
  shapeGrid->addWidget(m_filled, 1, 0);
  shapeGrid->addWidget(Label(tr("Line &width:"), m_lineWidth, this), 2, 0);
  shapeGrid->addWidget(m_lineWidth, 2, 1);
  shapeGrid->addWidget(spin, 2, 2);
  // A field that holds no number counts as 0, and the sum is kept within 0 to kMaxLineWidth: an
  // empty field with a delta of 1 shows 1, and 999 with a delta of 5 shows 1000.
  connect(spin, &CUpDownCtrl::deltaPos, this, [this](int delta) {
    bool ok = false;
    const int now = m_lineWidth->text().trimmed().toInt(&ok);
    m_lineWidth->setText(QString::number(std::clamp((ok ? now : 0) + delta, 0, kMaxLineWidth)));
  });

  auto *ok = Named(new QPushButton(tr("OK"), this), ids::IDOK, "ok");
  ok->setDefault(true);
  auto *cancel = Named(new QPushButton(tr("Cancel"), this), ids::IDCANCEL, "cancel");
  auto *help = Named(new QPushButton(tr("&Help"), this), ids::IDC_HELP_BUTTON, "help");
  for (QPushButton *b : {cancel, help}) b->setAutoDefault(false);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton *b : {ok, cancel, help}) buttons->addWidget(b);

  auto *columns = new QHBoxLayout;
  auto *left = new QVBoxLayout;
  left->addWidget(place);
  left->addWidget(text);
  left->addStretch(1);
  auto *right = new QVBoxLayout;
  right->addWidget(picture);
  right->addWidget(shape);
  right->addStretch(1);
  columns->addLayout(left);
  columns->addLayout(right);
  auto *layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addLayout(buttons);

  connect(m_displayString, &QPushButton::clicked, this, &CAreaPropertiesDlg::OnDisplayString);
  connect(m_fontButton, &QPushButton::clicked, this, &CAreaPropertiesDlg::OnFont);
  connect(m_select, &QPushButton::clicked, this, &CAreaPropertiesDlg::OnSelectPicture);
  // The clicked signal is not sent for setChecked, so OnInitDialog has to set the same enabled
  // state itself after filling the boxes.
  connect(m_autoRotate, &QCheckBox::clicked, this, [this] { m_rotateRight->setEnabled(m_autoRotate->isChecked()); });
}

bool CAreaPropertiesDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  m_unit = SheetUnitFactor();
  const SheetArea &area = *m_pArea;
  setWindowTitle(windowTitle() + QStringLiteral(" - ") + QStringLiteral("#%1").arg(area.nID));
  m_strText = area.sText;
  m_font = area.font;
  m_color = area.color;

  const bool isText = area.IsText(), isPicture = area.IsPicture(), isShape = area.IsShape();
  m_displayString->setEnabled(isText);
  // Shapes have no text but do use the colour, which is chosen together with the font. For them
  // OnOK stores the colour alone.
  m_fontButton->setEnabled(isText || isShape);
  for (QWidget *w : std::initializer_list<QWidget *>{m_autoRotate, m_fill, m_samePicture, m_useCrop, m_flip, m_mirror,
                                                    m_staticPicture, m_select})
    w->setEnabled(isPicture);
  for (QWidget *w : std::initializer_list<QWidget *>{m_horizontal, m_vertical, m_linked}) w->setEnabled(isText);
  for (QWidget *w : std::initializer_list<QWidget *>{m_shape, m_filled, m_lineWidth, m_lineWidthSpin}) w->setEnabled(isShape);

  m_x->setText(ShowSheetLength(area.rect.left, m_unit));
  m_y->setText(ShowSheetLength(area.rect.top, m_unit));
  // The subtraction is done in double because edges far apart can differ by more than an int
  // holds: from -2000000000 to 2000000000 the width is 4000000000.
  m_width->setText(ShowSheetLength(double(area.rect.right) - area.rect.left, m_unit));
  m_height->setText(ShowSheetLength(double(area.rect.bottom) - area.rect.top, m_unit));
  // The boxes show the status bits whatever the area's kind. For text and shape areas they are
  // disabled, and OnOK leaves dwStatus as it is.
  const std::uint32_t status = area.dwStatus;
  m_autoRotate->setChecked(status & SheetPicture::AutoRotate);
  m_fill->setChecked(status & SheetPicture::Fill);
  m_samePicture->setChecked(status & SheetPicture::SamePicture);
  m_useCrop->setChecked(status & SheetPicture::UseCrop);
  m_flip->setChecked(status & SheetPicture::Flip);
  m_mirror->setChecked(status & SheetPicture::Mirror);
  m_rotateRight->setChecked(status & SheetPicture::RotateRight);

  if (isText) {
    // Each item carries the alignment bits it stands for, and OnOK joins the two current items'
    // data. Left and top carry 0, so they are what an area without any of the other bits shows.
    m_horizontal->addItem(theApp.LoadString(ids::IDS_ALIGN_LEFT), 0u);
    m_horizontal->addItem(theApp.LoadString(ids::IDS_ALIGN_RIGHT), uint(SheetAlign::Right));
    m_horizontal->addItem(theApp.LoadString(ids::IDS_ALIGN_CENTER), uint(SheetAlign::Center));
    m_vertical->addItem(theApp.LoadString(ids::IDS_ALIGN_TOP), 0u);
    m_vertical->addItem(theApp.LoadString(ids::IDS_ALIGN_BOTTOM), uint(SheetAlign::Bottom));
    m_vertical->addItem(theApp.LoadString(ids::IDS_ALIGN_CENTER), uint(SheetAlign::VCenter));
    SelectByBits(m_horizontal, area.dwAlignment);
    SelectByBits(m_vertical, area.dwAlignment);
    // The picture areas that take the album's pictures, by ID; the empty item links nothing.
    m_linked->addItem(QString());
    for (const auto &other : m_pView->Layout().Areas())
      if (other->TakesAlbumPictures()) m_linked->addItem(LinkText(other->nID));
    // The search is for the exact padded text. An ID that is not in the list gives -1 and, like an
    // nRefID of 0, selects the empty item, which OnOK stores as no link.
    const int linked = m_linked->findText(LinkText(area.nRefID));
    m_linked->setCurrentIndex(area.nRefID != 0 && linked > 0 ? linked : 0);
    // Connected only after the list is filled and its item selected, otherwise opening the dialog
    // would already flash the linked area.
    connect(m_linked, &QComboBox::currentIndexChanged, this, &CAreaPropertiesDlg::OnLinkedAreaChanged);
  } else if (isPicture) {
    m_staticPicture->setText(area.sText);
  } else {
    // The item's index serves as the kind, here and in OnOK, so the items must be added in the
    // order of the kind values, and the string IDs from IDS_SHAPE_LINE must run in that same
    // order.
    for (int kind = SheetShape::Line; kind <= SheetShape::Ellipse; ++kind)
      m_shape->addItem(theApp.LoadString(ids::IDS_SHAPE_LINE + kind));
    m_shape->setCurrentIndex(int(area.dwAlignment & SheetShape::KindMask));
    m_filled->setChecked(area.dwAlignment & SheetShape::Filled);
    m_lineWidth->setText(QString::number(SheetShape::PenWidth(area.dwAlignment)));
  }
  // Depends on the kind and on the auto rotate box together, so it comes after that box is set.
  // This is why m_rotateRight is not among the picture controls enabled above.
  m_rotateRight->setEnabled(isPicture && m_autoRotate->isChecked());
  return true;
}

// Shows the user which area the chosen ID means, by reading the ID back from the item's text. The
// empty item and no selection (-1) flash nothing. The link itself is stored only by OnOK.
void CAreaPropertiesDlg::OnLinkedAreaChanged() {
  const int index = m_linked->currentIndex();
  if (index <= 0) return;
  if (const SheetArea *area = m_pView->Layout().FindArea(ReadSheetNumber(m_linked->currentText())))
    m_pView->FlashArea(*area);
}

void CAreaPropertiesDlg::OnDisplayString() { EditDisplayString(nullptr, m_pView->GetAlbum(), nullptr, m_strText); }

void CAreaPropertiesDlg::OnFont() { ChooseFont(m_font, &m_color); }

// Only fills the field, and OnOK takes what the field holds at that time, typed or picked. Leaving
// the file dialog without a choice keeps the present text.
void CAreaPropertiesDlg::OnSelectPicture() {
  QFileDialog dialog(this, theApp.LoadString(ids::IDS_SELECT_PICTURE_FILE));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(FileDialogNameFilters(theApp.LoadString(ids::IDS_ADD_FILES_FILTER)));
  if (MessageService::runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  m_staticPicture->setText(dialog.selectedFiles().first());
}

void CAreaPropertiesDlg::OnOK() {
  double values[4];
  QLineEdit *fields[4] = {m_x, m_y, m_width, m_height};
  // All fields are read before the area is written. One that gives no value ends OnOK here, before
  // the base class's OnOK, so the area never receives only part of the input.
  for (int i = 0; i < 4; ++i) {
    const std::optional<double> value = ReadRealField(this, fields[i]);
    if (!value) return;
    values[i] = *value;
  }
  // The starting 0 lets text and picture areas pass: their line width field was never filled, so
  // reading it would yield nothing useful.
  std::optional<int> lineWidth = 0;
  if (m_pArea->IsShape()) {
    lineWidth = ReadIntegerField(this, m_lineWidth, 0, kMaxLineWidth);
    if (!lineWidth) return;
  }
  SheetArea &area = *m_pArea;
  const int left = TakeSheetLength(values[0], m_unit), top = TakeSheetLength(values[1], m_unit);
  // The rectangle stores edges, not sizes, so the size is added to the left and top. The sum is
  // made in 64 bits and clamped: a left of 2147483000 and a width of 1000 give 2147484000, which
  // is stored as 2147483647 instead of wrapping to a negative edge.
  area.rect = RECT{left, top, LONG(std::clamp<std::int64_t>(std::int64_t(left) + TakeSheetLength(values[2], m_unit), INT32_MIN, INT32_MAX)),
                   LONG(std::clamp<std::int64_t>(std::int64_t(top) + TakeSheetLength(values[3], m_unit), INT32_MIN, INT32_MAX))};
  if (area.IsText()) {
    area.sText = m_strText;
    area.font = m_font;
    area.color = m_color;
    // Replaces only the bits of SheetAlign::Placement; the other bits of the word are carried over
    // from the area.
    area.dwAlignment = m_horizontal->currentData().toUInt() | m_vertical->currentData().toUInt() |
                       (area.dwAlignment & ~SheetAlign::Placement);
    area.nRefID = m_linked->currentIndex() <= 0 ? 0 : ReadSheetNumber(m_linked->currentText());
  } else if (area.IsPicture()) {
    // Changes one bit and keeps the rest of dwStatus. RotateRight is stored as checked even while
    // its box is disabled, so the choice is still there when auto rotate is switched on again.
    auto set = [&area](std::uint32_t bit, const QCheckBox *box) {
      area.dwStatus = box->isChecked() ? area.dwStatus | bit : area.dwStatus & ~bit;
    };
    set(SheetPicture::AutoRotate, m_autoRotate);
    set(SheetPicture::RotateRight, m_rotateRight);
    set(SheetPicture::Fill, m_fill);
    set(SheetPicture::SamePicture, m_samePicture);
    set(SheetPicture::UseCrop, m_useCrop);
    set(SheetPicture::Flip, m_flip);
    set(SheetPicture::Mirror, m_mirror);
    area.sText = m_staticPicture->text();
  } else if (area.IsShape()) {
    std::uint32_t word = area.dwAlignment;
    // Without a selected item the index is -1, and the kind the area had is kept.
    if (m_shape->currentIndex() >= 0) word = (word & ~SheetShape::KindMask) | std::uint32_t(m_shape->currentIndex());
    word = m_filled->isChecked() ? word | SheetShape::Filled : word & ~SheetShape::Filled;
    // The low 16 bits keep the kind and the filled flag, and the high 16 bits take the line width.
    // A width of 3 with a low half of 0x0002 gives 0x00030002, and the largest width, 1000
    // (0x3E8), still fits.
    area.dwAlignment = (word & 0xFFFF) | (std::uint32_t(*lineWidth) << 16);
    area.color = m_color;
  }
  CMyDialog::OnOK();
}
