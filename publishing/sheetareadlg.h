// The Edit area properties dialog (188): one area's position and size in the user's unit and, by
// its type, a text area's display string, font, colour, alignment and linked picture area; a
// picture area's options and static picture; a shape's kind, fill and line width.
#pragma once

#include "platform/logfont.h"
#include "windows/mydialog.h"

class CSheetLayoutView;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
struct SheetArea;

class CAreaPropertiesDlg : public CMyDialog {
  Q_OBJECT
 public:
  CAreaPropertiesDlg(CSheetLayoutView *view, SheetArea *area);

  bool OnInitDialog() override;
  void OnOK() override;

  void OnDisplayString();
  void OnFont();
  // The static picture chosen in the open-file dialog.
  void OnSelectPicture();
  // A linked area chosen: it flashes in the window.
  void OnLinkedAreaChanged();

  double UnitFactor() const { return m_unit; }
  const QString &Text() const { return m_strText; }

 private:
  CSheetLayoutView *m_pView;
  SheetArea *m_pArea;
  double m_unit = 10;
  QString m_strText;
  LOGFONT m_font;
  COLORREF m_color = 0;

  QLineEdit *m_x, *m_y, *m_width, *m_height;
  QComboBox *m_horizontal, *m_vertical, *m_linked, *m_shape;
  QCheckBox *m_autoRotate, *m_fill, *m_samePicture, *m_useCrop, *m_flip, *m_mirror, *m_rotateRight, *m_filled;
  QLineEdit *m_lineWidth, *m_staticPicture;
  QPushButton *m_displayString, *m_fontButton, *m_select;
  QWidget *m_lineWidthSpin;
};
