// CColorButton: a push button with a colour swatch at its right end. Clicking it is an ordinary
// click for the owner, which usually answers with ChooseColor to let the user pick the colour.
#pragma once

#include <QtWidgets/QPushButton>

#include "platform/dibtypes.h"

class CColorButton : public QPushButton {
  Q_OBJECT
 public:
  explicit CColorButton(QWidget *parent = nullptr);

  // The colour picker on the current colour; on OK the chosen colour becomes the button's and
  // colorChanged is emitted. Returns 1.
  int ChooseColor(QWidget *parent);
  // Enables or disables the button and repaints it; returns the previous state.
  bool Enable(bool enable);
  // Sets the colour and repaints the swatch.
  void SetColor(COLORREF color);
  // The swatch's rectangle for the current size.
  QRect SwatchRect() const;

  // The colour; callers may read and set it directly (call update() after setting it).
  COLORREF m_Color = 0;

 signals:
  void colorChanged(COLORREF color);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
};

QColor ColorFromRef(COLORREF color);
COLORREF RefFromColor(const QColor &color);
