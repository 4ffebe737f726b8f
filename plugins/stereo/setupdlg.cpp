// The set-up dialog: its controls, the preview of the sample, and saving.
#include "plugins/stereo/setupdlg.h"

#include <QtCore/QLocale>
#include <QtGui/QDoubleValidator>
#include <QtGui/QIntValidator>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include "core/moduleversion.h"
#include "imaging/dibgeometry.h"
#include "imaging/dibrender.h"
#include "plugins/stereo/cutandsenddlg.h"
#include "plugins/stereo/dialogkit.h"
#include "plugins/stereo/displayforms.h"
#include "plugins/stereo/duboisdlg.h"
#include "plugins/stereo/duospecapp.h"
#include "plugins/stereo/duospechost.h"
#include "plugins/stereo/duospecids.h"
#include "plugins/stereo/duospectexts.h"
#include "plugins/stereo/samples.h"
#include "plugins/stereo/stereoprocessor.h"

using namespace duospec;

namespace duospec {

// The owner-drawn preview: the processed sample, fitted into the control, or at its own size for
// the interlaced forms, whose rows and columns must not be scaled.
class PreviewControl : public QWidget {
 public:
  // The dialog is both the parent and the source of the picture. The minimum of 330 x 130 leaves 5
  // pixels on each side of the 320 x 120 sample pair at its own size.
  explicit PreviewControl(CDuospecSetupDlg *dialog) : QWidget(dialog), m_dialog(dialog) {
    setMinimumSize(330, 130);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  // Set by UpdatePreview together with the picture; it decides between drawing at own size and
  // fitting.
  int type = 0;

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // The handle is asked for at each paint and not kept, because UpdatePreview frees the old
    // picture whenever an option changes.
    HDIB picture = m_dialog->PreviewPicture();
    const LockedDIB dib(picture);
    // The background is already filled here, so without a usable picture the control is simply
    // blank.
    if (!dib.valid()) return;
    const int w = dib.width(), h = dib.height();
    int x, y, cw, ch;
    if (type == kRowInterlace || type == kColumnInterlace || type == kSubPixel) {
      // Centred at 1:1. A picture larger than the control gets a negative origin and loses both
      // edges alike: 640 wide in 330 gives x = -155.
      x = (width() - w) / 2;
      y = (height() - h) / 2;
      cw = w;
      ch = h;
    } else {
      FitSizeInFrame(w, h, width(), height(), &x, &y, &cw, &ch, kFitWhole);
    }
    // Keeps a picture that is larger than the control, as the 1:1 branch allows, from being
    // painted outside it.
    painter.setClipRect(rect());
    // The target is given as edges, not as a size, hence x + cw and y + ch; the source is the
    // whole picture.
    RenderDIB(&painter, RECT{x, y, x + cw, y + ch}, picture, RECT{0, 0, w, h}, {}, COLORONCOLOR);
  }

 private:
  CDuospecSetupDlg *m_dialog;
};

}  // namespace duospec

namespace {

QCheckBox *check(const char *text, int id) { return WithId(new QCheckBox(QString::fromUtf8(text)), id); }
QLineEdit *edit(int id, int width = 60) {
  auto *e = WithId(new QLineEdit, id);
  e->setMaximumWidth(width);
  return e;
}
QLabel *label(const char *text, QWidget *buddy = nullptr) {
  auto *l = WithId(new QLabel(QString::fromUtf8(text)), -1);
  // The underlined letter moves to the field the label names.
  if (buddy) l->setBuddy(buddy);
  return l;
}

}  // namespace

// The dialog works on its own copies, m_settings and m_matrix, which reach the application only in
// accept, so Cancel has nothing to undo. The order matters: the type list must be filled before
// settingsToControls looks up the stored type in it, and the controls must hold values before
// UpdatePreview, which starts by reading them all back.
CDuospecSetupDlg::CDuospecSetupDlg(QWidget *parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Duospec QPX Setup"));
  CDuospecApp &app = CDuospecApp::Instance();
  m_settings = app.settings;
  const int screenBits = PrimaryScreenFacts().bitsPerPixel;
  // Both samples are made once, at the screen's colour depth, and kept for the life of the dialog;
  // each preview is worked from a duplicate of one of them.
  m_samplePair = BitmapToDIB(SamplePair(), BI_RGB, screenBits, {});
  m_sampleAnaglyph = BitmapToDIB(SampleAnaglyph(), BI_RGB, screenBits, {});
  build();
  fillTypes();
  HostLocaliseDialog(this, ids::kSetupDialog);
  m_matrix = app.dubois;
  settingsToControls();
  UpdatePreview();
}

// The preview goes first, while the sample handles that freePreview compares it with still stand
// for live memory.
CDuospecSetupDlg::~CDuospecSetupDlg() {
  freePreview();
  if (m_samplePair) GlobalFree(m_samplePair);
  if (m_sampleAnaglyph) GlobalFree(m_sampleAnaglyph);
}

// Makes the controls without values; they are filled by fillTypes and settingsToControls. Widgets
// made without a parent get one when their layout is attached to the dialog or to a group box, and
// are then deleted with it.
void CDuospecSetupDlg::build() {
  auto *layout = new QVBoxLayout(this);

  auto *files = WithId(new QGroupBox(QStringLiteral("JPS files are:")), -1);
  auto *filesGrid = new QGridLayout(files);
  m_useExtension = check("Files with the following e&xtension:", ids::kUseExtension);
  m_extension = edit(ids::kExtension);
  m_useRatio = check("Pictures that have a &ratio width/height greater than:", ids::kUseRatio);
  m_ratio = edit(ids::kRatio);
  m_ratio->setValidator(new QDoubleValidator(m_ratio));
  filesGrid->addWidget(m_useExtension, 0, 0);
  filesGrid->addWidget(m_extension, 0, 1);
  filesGrid->addWidget(label("or"), 1, 0);
  filesGrid->addWidget(m_useRatio, 2, 0);
  filesGrid->addWidget(m_ratio, 2, 1);
  layout->addWidget(files);

  auto *typeRow = new QHBoxLayout;
  m_types = WithId(new QComboBox, ids::kProcessType);
  typeRow->addWidget(label("Processing type:", m_types));
  m_types->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  typeRow->addWidget(m_types, 1);
  layout->addLayout(typeRow);

  auto *options = WithId(new QGroupBox(QStringLiteral("Options:")), -1);
  auto *grid = new QGridLayout(options);
  m_mirrorFirst = check("&Mirror first picture", ids::kMirrorFirst);
  m_mirrorSecond = check("Mirror &second picture", ids::kMirrorSecond);
  m_flipFirst = check("Flip first picture", ids::kFlipFirst);
  m_flipSecond = check("Flip second picture", ids::kFlipSecond);
  m_swap = check("S&wap left && right pictures", ids::kSwapLeftRight);
  m_swapOutput = check("Swap output", ids::kSwapOutput);
  m_resize = check("Resize JPS:", ids::kResize);
  m_resizeWidth = edit(ids::kResizeWidth);
  m_resizeHeight = edit(ids::kResizeHeight);
  // The validators only restrain typing: an empty field or a lone minus sign can still be there,
  // so controlsToSettings checks each number again.
  for (QLineEdit *e : {m_resizeWidth, m_resizeHeight}) e->setValidator(new QIntValidator(0, 65535, e));
  m_center = check("Center JPS horizontally:", ids::kCenter);
  m_desat = edit(ids::kDesat);
  m_desat->setValidator(new QDoubleValidator(m_desat));
  m_desatField = edit(ids::kDesatField, 120);
  m_offset = edit(ids::kOffset);
  m_offset->setValidator(new QIntValidator(-65535, 65535, m_offset));
  m_crop = check("Crop anaglyph (keep central part only)", ids::kCrop);
  m_imreDub = edit(ids::kImreDubAdjust);
  m_imreDub->setValidator(new QIntValidator(-1000, 1000, m_imreDub));
  grid->addWidget(m_mirrorFirst, 0, 0);
  grid->addWidget(m_mirrorSecond, 0, 1, 1, 3);
  grid->addWidget(m_flipFirst, 1, 0);
  grid->addWidget(m_flipSecond, 1, 1, 1, 3);
  grid->addWidget(m_swap, 2, 0);
  grid->addWidget(m_swapOutput, 2, 1, 1, 3);
  auto *sizeRow = new QHBoxLayout;
  sizeRow->addWidget(m_resize);
  sizeRow->addWidget(m_resizeWidth);
  sizeRow->addWidget(label("x"));
  sizeRow->addWidget(m_resizeHeight);
  sizeRow->addStretch();
  grid->addLayout(sizeRow, 3, 0);
  grid->addWidget(m_center, 3, 1, 1, 3);
  grid->addWidget(label("&Desaturation factor (0 - 1):", m_desat), 4, 0);
  grid->addWidget(m_desat, 4, 1);
  grid->addWidget(label("&Custom field:", m_desatField), 4, 2);
  grid->addWidget(m_desatField, 4, 3);
  grid->addWidget(label("&Anaglyph horizontal offset:", m_offset), 5, 0);
  grid->addWidget(m_offset, 5, 1);
  grid->addWidget(m_crop, 5, 2, 1, 2);
  grid->addWidget(label("ImreDub left red adjustment (%):", m_imreDub), 6, 0);
  grid->addWidget(m_imreDub, 6, 1);
  layout->addWidget(options);

  auto *buttons = new QHBoxLayout;
  auto *dubois = WithId(new QPushButton(QStringLiteral("&Edit Dubois' matrix...")), ids::kEditDubois);
  m_cutAndSend = WithId(new QPushButton(QStringLiteral("Cut and Send parameters...")), ids::kCutAndSendParameters);
  auto *background = WithId(new QPushButton(QStringLiteral("Anaglyph background...")), ids::kBackground);
  buttons->addWidget(dubois);
  buttons->addWidget(m_cutAndSend);
  buttons->addWidget(background);
  buttons->addStretch();
  layout->addLayout(buttons);

  // The stretch of 1 gives the preview the height gained when the dialog is enlarged.
  m_previewControl = WithId(new PreviewControl(this), ids::kPreview);
  layout->addWidget(m_previewControl, 1);
  m_error = WithId(new QLabel, ids::kSetupError);
  m_error->setTextFormat(Qt::PlainText);
  m_error->setStyleSheet(QStringLiteral("color: #b00020"));
  m_error->hide();
  layout->addWidget(m_error);
  layout->addWidget(label("Note: for interlaced display, zoom must be 1:1"));

  auto *bottom = new QHBoxLayout;
  auto *version = WithId(new QLabel(QStringLiteral("Version ") + GetModuleVersionString() + QStringLiteral(" [Unicode]")),
                         ids::kVersion);
  bottom->addWidget(version);
  bottom->addWidget(label("Duospec stereo plug-in for Quirvel"));
  bottom->addStretch();
  auto *box = new QDialogButtonBox;
  auto *ok = WithId(box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), ids::IDOK);
  WithId(box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), ids::IDCANCEL);
  ok->setDefault(true);
  bottom->addWidget(box);
  layout->addLayout(bottom);
  // This leads to the dialog's own accept, which may refuse and leave the dialog open.
  connect(box, &QDialogButtonBox::accepted, this, &CDuospecSetupDlg::accept);
  connect(box, &QDialogButtonBox::rejected, this, &CDuospecSetupDlg::reject);

  // Every option that changes the picture updates the preview; the background waits for another
  // change.
  auto update = [this] {
    // Filling the controls from code also raises change signals; m_filling keeps those from
    // reading half-filled controls back into m_settings.
    if (!m_filling) UpdatePreview();
  };
  connect(m_types, qOverload<int>(&QComboBox::currentIndexChanged), this, update);
  // clicked comes from the user alone, not from setChecked, so settingsToControls does not set
  // these off. The type list and the text fields below do signal changes made by code and rely on
  // m_filling.
  for (QCheckBox *c : {m_mirrorFirst, m_mirrorSecond, m_flipFirst, m_flipSecond, m_swap, m_crop, m_resize, m_center, m_swapOutput})
    connect(c, &QCheckBox::clicked, this, update);
  // The preview follows each keystroke. Typing -12 as the offset first gives "-", which does not
  // read: the message shows and the old picture stays. At "-1" the message goes and the picture is
  // redrawn.
  for (QLineEdit *e : {m_desat, m_offset, m_imreDub}) connect(e, &QLineEdit::textChanged, this, update);
  // A refused value's message goes once the value is edited.
  for (QLineEdit *e : {m_ratio, m_resizeWidth, m_resizeHeight})
    connect(e, &QLineEdit::textEdited, this, [this] { showError(QString()); });
  connect(dubois, &QPushButton::clicked, this, &CDuospecSetupDlg::OnEditDubois);
  connect(m_cutAndSend, &QPushButton::clicked, this, &CDuospecSetupDlg::OnCutAndSend);
  connect(background, &QPushButton::clicked, this, &CDuospecSetupDlg::OnBackground);
}

void CDuospecSetupDlg::fillTypes() {
  // The first item added to an empty list becomes the current one and signals a change, at a time
  // when the number fields are still empty.
  m_filling = true;
  m_types->clear();
  // The code is stored as the item's data. Stored settings and selectedType go by it and not by
  // the row, so the list can be reordered freely.
  for (const ProcessingTypeName &type : ProcessingTypeNames())
    m_types->addItem(QStringLiteral("%1  [%2]").arg(type.name).arg(type.code), type.code);
  m_filling = false;
}

// Gives 0 when nothing is selected.
int CDuospecSetupDlg::selectedType() const { return m_types->currentIndex() >= 0 ? m_types->currentData().toInt() : 0; }

void CDuospecSetupDlg::settingsToControls() {
  // Without the flag, selecting the type would start an update while the desaturation field is
  // still empty, and its error message would appear as the dialog opens.
  m_filling = true;
  const DuospecSettings &s = m_settings;
  m_useExtension->setChecked(s.useExtension);
  m_extension->setText(s.extension);
  m_useRatio->setChecked(s.useRatio);
  m_ratio->setText(FormatReal(s.ratio));
  const int index = m_types->findData(s.processType);
  // A stored type that is not in the list falls back to the first entry, which OK then saves.
  m_types->setCurrentIndex(index >= 0 ? index : 0);
  m_mirrorFirst->setChecked(s.mirrorFirst);
  m_mirrorSecond->setChecked(s.mirrorSecond);
  m_flipFirst->setChecked(s.flipFirst);
  m_flipSecond->setChecked(s.flipSecond);
  m_swap->setChecked(s.swapLeftRight);
  m_swapOutput->setChecked(s.swapOutput);
  m_resize->setChecked(s.resize);
  m_resizeWidth->setText(QString::number(s.resizeWidth));
  m_resizeHeight->setText(QString::number(s.resizeHeight));
  m_center->setChecked(s.center);
  m_desat->setText(FormatReal(s.desat));
  m_desatField->setText(s.desatField);
  m_offset->setText(QString::number(s.offset));
  m_crop->setChecked(s.crop);
  m_imreDub->setText(QString::number(s.imreDubAdjust));
  m_filling = false;
}

// An empty text hides the line, so the same call shows a message and clears it.
void CDuospecSetupDlg::showError(const QString &text) {
  m_error->setText(text);
  m_error->setVisible(!text.isEmpty());
}

// Reads every control into m_settings, for the preview as well as for OK. On the first number that
// does not read it shows a message, puts the focus in that field and returns false; the
// application's settings are not touched here.
bool CDuospecSetupDlg::controlsToSettings() {
  DuospecSettings &s = m_settings;
  // A number that does not read, or a ratio outside its range, keeps the dialog open and says
  // which field it is.
  bool ok = false;
  // The C locale takes a full stop as the decimal point whatever the user's language.
  const double ratio = QLocale::c().toDouble(m_ratio->text().trimmed(), &ok);
  if (!ok || ratio < 0 || ratio > 100) {
    showError(QStringLiteral("Please enter a number between 0 and 100 for the ratio."));
    m_ratio->setFocus();
    return false;
  }
  const double desat = QLocale::c().toDouble(m_desat->text().trimmed(), &ok);
  if (!ok) {
    showError(QStringLiteral("Please enter a number for the desaturation factor."));
    m_desat->setFocus();
    return false;
  }
  struct Whole {
    QLineEdit *edit;
    int *field;
    const char *name;
  };
  // Each row ties a field to the setting it fills and to the words that name it in the message, so
  // another whole number needs only another row.
  const Whole wholes[] = {{m_resizeWidth, &s.resizeWidth, "the width"},
                          {m_resizeHeight, &s.resizeHeight, "the height"},
                          {m_offset, &s.offset, "the anaglyph offset"},
                          {m_imreDub, &s.imreDubAdjust, "the ImreDub adjustment"}};
  for (const Whole &w : wholes) {
    const int value = w.edit->text().trimmed().toInt(&ok);
    if (!ok) {
      showError(QStringLiteral("Please enter a whole number for %1.").arg(QLatin1String(w.name)));
      w.edit->setFocus();
      return false;
    }
    *w.field = value;
  }
  // Reached only when all the numbers read, so a message left by an earlier attempt goes.
  showError(QString());
  s.ratio = ratio;
  s.desat = desat;
  s.useExtension = m_useExtension->isChecked();
  s.extension = m_extension->text();
  s.useRatio = m_useRatio->isChecked();
  s.processType = selectedType();
  s.mirrorFirst = m_mirrorFirst->isChecked();
  s.mirrorSecond = m_mirrorSecond->isChecked();
  s.flipFirst = m_flipFirst->isChecked();
  s.flipSecond = m_flipSecond->isChecked();
  s.swapLeftRight = m_swap->isChecked();
  s.swapOutput = m_swapOutput->isChecked();
  s.resize = m_resize->isChecked();
  s.center = m_center->isChecked();
  s.desatField = m_desatField->text();
  s.crop = m_crop->isChecked();
  return true;
}

// The samples belong to the dialog until its destructor and must outlive every preview, so they
// are never freed here.
void CDuospecSetupDlg::freePreview() {
  if (m_preview && m_preview != m_samplePair && m_preview != m_sampleAnaglyph) GlobalFree(m_preview);
  m_preview = nullptr;
}

// Falls back to the plain pair when there is no preview, as when the duplicate could not be made.
// The dialog keeps ownership, and the handle holds only until the next UpdatePreview.
HDIB CDuospecSetupDlg::PreviewPicture() const { return m_preview ? m_preview : m_samplePair; }

bool CDuospecSetupDlg::UpdatePreview() {
  // When a field does not read, the last picture stays on show.
  if (!controlsToSettings()) return false;
  const int type = m_settings.processType;
  m_cutAndSend->setEnabled(type == kCutAndSendSource || type == kCutAndSendDisplay);
  freePreview();
  // The split forms start from an anaglyph, the others from a pair. Processing gets a duplicate,
  // so the sample stays intact for the next change.
  HDIB copy = DuplicateGlobal(type == kSplitAnaglyph || type == kSplitAnaglyphGray ? m_sampleAnaglyph : m_samplePair);
  CDuospecApp &app = CDuospecApp::Instance();
  // The flag is up both while the context is made and while the picture is processed. A return
  // added in between would have to lower it again.
  app.preview = true;
  ProcessingContext context = app.Context();
  HDIB result = copy ? StereoProcessor(nullptr, copy, m_settings, true, context) : nullptr;
  app.preview = false;
  // If processing gives nothing, the unprocessed sample is shown.
  m_preview = result ? result : copy;
  m_previewControl->type = type;
  m_previewControl->update();
  return true;
}

void CDuospecSetupDlg::OnEditDubois() {
  CDuboisMatrixDlg dialog(this);
  if (RunModal(dialog) != QDialog::Accepted) return;
  // The preview shows the new matrix once; the current one stays until OK.
  CDuospecApp &app = CDuospecApp::Instance();
  // UpdatePreview takes its context from the application, so the matrix is lent to it there for
  // one call and put back straight after, whether or not the preview could be made.
  const DuboisMatrix kept = app.dubois;
  app.dubois = m_matrix;
  UpdatePreview();
  app.dubois = kept;
}

void CDuospecSetupDlg::OnCutAndSend() {
  CCutAndSendDlg dialog(selectedType(), this);
  RunModal(dialog);
}

void CDuospecSetupDlg::OnBackground() {
  // A COLORREF holds red in its lowest byte, so RGB(255, 128, 0) is 0x0080FF. The colour is
  // therefore passed to and from QColor by components, not as one number.
  const COLORREF c = m_settings.background;
  QColorDialog dialog(QColor(GetRValue(c), GetGValue(c), GetBValue(c)), this);
  if (RunModal(dialog) != QDialog::Accepted) return;
  const QColor chosen = dialog.selectedColor();
  // No control holds the background, so it goes straight into m_settings, where controlsToSettings
  // leaves it alone.
  m_settings.background = RGB(chosen.red(), chosen.green(), chosen.blue());
}

void CDuospecSetupDlg::accept() {
  if (!controlsToSettings()) return;
  // Where the host does not allow writing, the dialog still closes as accepted, but the
  // application's settings and matrix stay as they were.
  if (HostCanWriteProfile()) {
    CDuospecApp &app = CDuospecApp::Instance();
    // Every setting but the station rectangle, which this dialog does not edit.
    const StationRect station = app.settings.station;
    // This overwrites the whole structure, including the station rectangle as it was when the
    // dialog opened; hence the copy taken before and put back after, ahead of the writing.
    app.settings = m_settings;
    app.settings.station = station;
    app.dubois = m_matrix;
    WriteSettings(app.settings, app.dubois);
  }
  QDialog::accept();
}
