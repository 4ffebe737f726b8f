// The colour button.
#include "windows/controls/colorbutton.h"

#include <QtGui/QPainter>
#include <QtWidgets/QColorDialog>

#include "platform/messageservice.h"

QColor ColorFromRef(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

COLORREF RefFromColor(const QColor &c) { return RGB(c.red(), c.green(), c.blue()); }

CColorButton::CColorButton(QWidget *parent) : QPushButton(parent) {}

int CColorButton::ChooseColor(QWidget *parent) {
  QColorDialog dialog(ColorFromRef(m_Color), parent ? parent : this);
  if (MessageService::runModal(dialog) == QDialog::Accepted) {
    SetColor(RefFromColor(dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor()));
    emit colorChanged(m_Color);
  }
  return 1;
}

bool CColorButton::Enable(bool enable) {
  const bool previous = isEnabled();
  setEnabled(enable);
  update();
  return previous;
}

void CColorButton::SetColor(COLORREF color) {
  m_Color = color;
  update();
}

QRect CColorButton::SwatchRect() const {
  // From (width - height + 4, 4) to (width - 4, height - 4), right and bottom excluded.
  const int w = width();
  const int h = height();
  return QRect(QPoint(w - h + 4, 4), QPoint(w - 4 - 1, h - 4 - 1));
}

void CColorButton::paintEvent(QPaintEvent *event) {
  QPushButton::paintEvent(event);
  const QRect r = SwatchRect();
  if (r.width() <= 0 || r.height() <= 0) return;
  QPainter p(this);
  p.setPen(QPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText), 0));
  p.setBrush(ColorFromRef(m_Color));
  // The outline takes the outermost pixels of the rectangle, the colour fills the inside.
  p.drawRect(r.adjusted(0, 0, -1, -1));
}

void CColorButton::mouseReleaseEvent(QMouseEvent *event) {
  QPushButton::mouseReleaseEvent(event);
  // The button's own painting of the release covers the swatch: draw it again.
  update();
}
