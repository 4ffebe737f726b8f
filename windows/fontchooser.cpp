// The font chooser with a colour.
#include "windows/fontchooser.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>
#include <cstdlib>

#include "core/app.h"
#include "resources/ids.h"
#include "windows/controls/colorbutton.h"

// Wraps Qt's font dialog in a dialog with its own OK and Cancel and an optional colour row. Font
// heights change unit on the way through: the constructor turns the caller's device units into
// points at m_dpi, while ChosenFont gives back whole points in lfHeight, so its result must not be
// fed to the constructor unconverted. The colour button is made only when a colour is passed, and
// the colour accessors test its pointer.
CFontChooserDlg::CFontChooserDlg(const LOGFONT &font, const COLORREF *color, int dpi, QWidget *parent)
    : QDialog(parent), m_initial(font), m_dpi(dpi > 0 ? dpi : 96) {
  setWindowTitle(theApp.LoadString(ids::IDS_FONT_CAPTION));
  auto *layout = new QVBoxLayout(this);
  // The font dialog lives inside this one, so that the colour can sit beside it.
  m_fontDialog = new QFontDialog(this);
  // A QDialog is a window of its own even with a parent; the plain Qt::Widget type lets the layout
  // place it as a child.
  m_fontDialog->setWindowFlags(Qt::Widget);
  m_fontDialog->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
  QFont initial = LogFontToQFont(font);
  // At 96 dpi a height of -16 gives 16 * 72 / 96 = 12 points. A height of 0 keeps the size that
  // LogFontToQFont chose.
  if (font.lfHeight != 0) initial.setPointSizeF(std::abs(int(font.lfHeight)) * 72.0 / m_dpi);
  m_fontDialog->setCurrentFont(initial);
  layout->addWidget(m_fontDialog);
  if (color) {
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(theApp.LoadString(ids::IDS_FONT_COLOR), this);
    m_colorButton = new CColorButton(this);
    m_colorButton->SetColor(*color);
    label->setBuddy(m_colorButton);
    connect(m_colorButton, &QAbstractButton::clicked, this, [this] { m_colorButton->ChooseColor(this); });
    row->addWidget(label);
    row->addWidget(m_colorButton);
    row->addStretch(1);
    layout->addLayout(row);
  }
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

void CFontChooserDlg::SetFixedPitchOnly() { m_fontDialog->setOption(QFontDialog::MonospacedFonts, true); }

QFont CFontChooserDlg::CurrentFont() const { return m_fontDialog->currentFont(); }

void CFontChooserDlg::SetCurrentFont(const QFont &font) { m_fontDialog->setCurrentFont(font); }

LOGFONT CFontChooserDlg::ChosenFont() const {
  const QFont f = CurrentFont();
  LOGFONT lf = QFontToLogFont(f);
  // A font sized in pixels reports a point size of -1, so its pixels are converted instead. Below,
  // 10.5 points become 105 tenths and then 10; the 1e-6 keeps a product such as 119.9999999 from
  // dropping to 11.
  const double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / m_dpi;
  // Whole points, dropping the tenths as the caller's point sizes always have.
  lf.lfHeight = LONG(int(points * 10.0 + 1e-6) / 10);
  return lf;
}

// Without a button this gives 0, which is also black; HasColor tells the two apart.
COLORREF CFontChooserDlg::Color() const { return m_colorButton ? m_colorButton->m_Color : 0; }

void CFontChooserDlg::SetColor(COLORREF color) {
  if (m_colorButton) m_colorButton->SetColor(color);
}
