// The Picture print setup dialog.
#include "windows/printing/postersetupdlg.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

#include "core/app.h"
#include "platform/messageservice.h"
#include "resources/ids.h"
#include "windows/ctrlid.h"
#include "windows/printing/printerpageinfo.h"
#include "windows/quirvelview.h"

namespace {

// The slider's range, and so the limits of the nZoomFactor this dialog stores. LayoutPoster takes
// that value as the number of sheets across and treats 0 or less as the whole picture on one
// sheet. That case cannot be picked here: a stored 0 is shown as 1 and becomes 1 once Finish
// succeeds.
constexpr int kMinZoom = 1, kMaxZoom = 10;
// The edits in the order the profile stores them: left, top, right, bottom, horizontal, vertical.
constexpr int kEditIds[6] = {ids::IDC_POSTER_LEFT,   ids::IDC_POSTER_TOP,     ids::IDC_POSTER_RIGHT,
                             ids::IDC_POSTER_BOTTOM, ids::IDC_POSTER_SPACE_X, ids::IDC_POSTER_SPACE_Y};
// Object names in the same order as kEditIds, since one index serves both arrays, m_edits and
// nPosterMargins.
constexpr const char *kEditNames[6] = {"left", "top", "right", "bottom", "spaceX", "spaceY"};

}  // namespace

// Rounds to the nearest millimetre with halves away from zero: 42 gives 4, 45 gives 5 and -45
// gives -5. The negative branch mirrors the positive one because integer division truncates
// towards zero.
int TenthsToMillimetres(int tenths) { return tenths >= 0 ? (tenths + 5) / 10 : -((-tenths + 5) / 10); }

// Only builds and connects the controls; their values are filled in by OnInitDialog.
CPosterPrintSetupDlg::CPosterPrintSetupDlg(CQuirvelView *view, MyPicture *picture)
    : CMyDialog(ids::IDD_POSTER_PRINT_SETUP, view), m_pView(view), m_pPicture(picture) {
  setObjectName(QStringLiteral("posterSetup"));
  setWindowTitle(tr("Picture print setup"));
  for (int i = 0; i < 6; ++i) {
    m_edits[i] = WithCtrlId(new QLineEdit(this), kEditIds[i]);
    m_edits[i]->setObjectName(QLatin1String(kEditNames[i]));
    // Six characters still allow 999999, so Finish has to check the upper limit itself.
    m_edits[i]->setMaxLength(6);
  }
  auto *margins = new QGroupBox(tr("Margins (mm)"), this);
  auto *grid = new QGridLayout(margins);
  // The buddy gives the label's mnemonic a target: Alt with the underlined letter moves the focus
  // to that control.
  auto label = [this](const QString &text, QWidget *buddy) {
    auto *l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  };
  // The grid pairs left with right and top with bottom, so the indices run 0, 2, 1, 3 here while
  // the array keeps the stored order.
  grid->addWidget(label(tr("&Left:"), m_edits[0]), 0, 0);
  grid->addWidget(m_edits[0], 0, 1);
  grid->addWidget(label(tr("&Right:"), m_edits[2]), 0, 2);
  grid->addWidget(m_edits[2], 0, 3);
  grid->addWidget(label(tr("&Top:"), m_edits[1]), 1, 0);
  grid->addWidget(m_edits[1], 1, 1);
  grid->addWidget(label(tr("&Bottom:"), m_edits[3]), 1, 2);
  grid->addWidget(m_edits[3], 1, 3);
  grid->addWidget(label(tr("Hor. &spacing:"), m_edits[4]), 2, 0);
  grid->addWidget(m_edits[4], 2, 1);
  grid->addWidget(label(tr("&Vert spacing:"), m_edits[5]), 2, 2);
  grid->addWidget(m_edits[5], 2, 3);
  auto *minimum = WithCtrlId(new QPushButton(tr("Min"), this), ids::IDC_POSTER_MIN);
  minimum->setObjectName(QStringLiteral("minimum"));
  // With auto-default off here and on Preview and Cancel, Enter keeps meaning Print even while one
  // of these buttons has the focus.
  minimum->setAutoDefault(false);
  grid->addWidget(minimum, 3, 3);

  m_pMirror = WithCtrlId(new QCheckBox(tr("&Mirror picture"), this), ids::IDC_POSTER_MIRROR);
  m_pMirror->setObjectName(QStringLiteral("mirror"));
  m_pFlip = WithCtrlId(new QCheckBox(tr("&Flip picture"), this), ids::IDC_POSTER_FLIP);
  m_pFlip->setObjectName(QStringLiteral("flip"));
  m_pZoom = WithCtrlId(new QSlider(Qt::Horizontal, this), ids::IDC_POSTER_ZOOM);
  m_pZoom->setObjectName(QStringLiteral("zoom"));
  m_pZoom->setRange(kMinZoom, kMaxZoom);
  m_pZoom->setTickPosition(QSlider::TicksBelow);
  m_pZoomValue = WithCtrlId(new QLabel(this), ids::IDC_POSTER_ZOOM_VALUE);
  m_pZoomValue->setObjectName(QStringLiteral("zoomValue"));
  m_pZoomValue->setMinimumWidth(24);
  auto *zoomRow = new QHBoxLayout;
  zoomRow->addWidget(label(tr("&Zoom factor:"), m_pZoom));
  zoomRow->addWidget(m_pZoom, 1);
  zoomRow->addWidget(m_pZoomValue);

  auto *print = WithCtrlId(new QPushButton(tr("&Print"), this), ids::IDC_POSTER_PRINT);
  print->setObjectName(QStringLiteral("print"));
  print->setDefault(true);
  auto *preview = WithCtrlId(new QPushButton(tr("Previe&w"), this), ids::IDC_POSTER_PREVIEW);
  preview->setObjectName(QStringLiteral("preview"));
  preview->setAutoDefault(false);
  auto *cancel = WithCtrlId(new QPushButton(tr("Cancel"), this), ids::IDCANCEL);
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setAutoDefault(false);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(print);
  buttons->addWidget(preview);
  buttons->addWidget(cancel);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(margins);
  layout->addWidget(m_pMirror);
  layout->addWidget(m_pFlip);
  layout->addLayout(zoomRow);
  layout->addLayout(buttons);
  // Comes after the layout is filled, because the size hint is computed from its contents.
  setFixedSize(sizeHint());

  connect(m_pZoom, &QSlider::valueChanged, this, [this] { ShowZoom(); });
  connect(print, &QPushButton::clicked, this, &CPosterPrintSetupDlg::OnPrint);
  connect(preview, &QPushButton::clicked, this, &CPosterPrintSetupDlg::OnPreview);
  connect(minimum, &QPushButton::clicked, this, &CPosterPrintSetupDlg::OnMinimumMargins);
}

bool CPosterPrintSetupDlg::OnInitDialog() {
  CMyDialog::OnInitDialog();
  const AppSettings &settings = theApp.settings();
  m_pZoom->setValue(std::clamp(settings.nZoomFactor, kMinZoom, kMaxZoom));
  // Needed besides the valueChanged connection: a stored factor of 1 equals the slider's starting
  // value, so setValue emits nothing and the label would stay empty.
  ShowZoom();
  for (int i = 0; i < 6; ++i) m_edits[i]->setText(QString::number(settings.nPosterMargins[size_t(i)]));
  // Mirror and flip come from the printing state, not from the settings, and Finish does not pass
  // them to SaveSetting.
  m_pMirror->setChecked(theApp.printing().bPosterMirror);
  m_pFlip->setChecked(theApp.printing().bPosterFlip);
  return true;
}

void CPosterPrintSetupDlg::ShowZoom() { m_pZoomValue->setText(QString::number(m_pZoom->value())); }

void CPosterPrintSetupDlg::OnCancel() {
  m_nResult = 2;
  CMyDialog::OnCancel();
}

// Validates all six edits into a local array before storing anything, so a bad last field leaves
// the result, the settings and the printing state as they were.
void CPosterPrintSetupDlg::Finish(int result) {
  int values[6];
  for (int i = 0; i < 6; ++i) {
    bool ok = false;
    // An empty field, a minus sign or a fraction such as 2.5 fails the conversion; 0 and
    // surrounding blanks are accepted. The limit also keeps the later cast to int in range.
    const uint value = m_edits[i]->text().trimmed().toUInt(&ok);
    if (!ok || value > 100000) {
      MessageService::show(theApp.LoadString(ids::IDS_ENTER_POSITIVE_INTEGER), theApp.messages().strCaptionError,
                           mb::MB_OK | mb::MB_ICONWARNING, this);
      m_edits[i]->setFocus();
      m_edits[i]->selectAll();
      return;  // the dialog stays open
    }
    values[i] = int(value);
  }
  m_nResult = result;
  // Stored before the dialog closes, because CPosterPrintPages reads the factor and margins from
  // here, and mirror and flip from the printing state when it is constructed.
  AppSettings &settings = theApp.settings();
  settings.nZoomFactor = m_pZoom->value();
  for (int i = 0; i < 6; ++i) settings.nPosterMargins[size_t(i)] = values[i];
  theApp.printing().bPosterMirror = m_pMirror->isChecked();
  theApp.printing().bPosterFlip = m_pFlip->isChecked();
  theApp.SaveSetting(QStringLiteral("ZoomFactor"));
  theApp.SaveSetting(QStringLiteral("PosterMargins"));
  CMyDialog::OnOK();
}

void CPosterPrintSetupDlg::OnMinimumMargins() {
  SIZE paper;
  RECT margins;
  // On failure the edits keep what was typed.
  if (!GetPrinterPageInfo(paper, margins)) {
    QApplication::beep();
    return;
  }
  // The margins the printer cannot print on become the four margins; the spacings stay as typed.
  const LONG tenths[4] = {margins.left, margins.top, margins.right, margins.bottom};
  // Changes only the edits; the settings follow when Finish accepts them. For example, 63 tenths
  // show as 6.
  for (int i = 0; i < 4; ++i) m_edits[i]->setText(QString::number(TenthsToMillimetres(tenths[i])));
}
