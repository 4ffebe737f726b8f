// The Edit Sheet Layout dialog (187): the sheet's size and margins in the user's unit, the
// defaults of title, footer and picture information (display string, font, colour), and Build,
// which replaces the layout's areas by a grid of picture areas with the title, footer and
// information areas asked for. After a Build the dialog can no longer be cancelled.
#pragma once

#include <cstdint>

#include "platform/logfont.h"
#include "windows/mydialog.h"

class CSheetLayoutView;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CEditSheetLayoutDlg : public CMyDialog {
  Q_OBJECT
 public:
  explicit CEditSheetLayoutDlg(CSheetLayoutView *view);

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  void OnBuild();
  // The printer's unprintable margins; a beep without a printer.
  void OnMinimumMargins();
  // The three lines (0 title, 1 footer, 2 picture information).
  void OnDisplayString(int line);
  void OnFont(int line);

  double UnitFactor() const { return m_unit; }
  // The picture options of the check boxes as a picture area's Status.
  std::uint32_t PictureStatus() const;

 private:
  // Reads every field; false (with a message) when one does not read.
  bool ReadControls();
  void ShowValues();
  void ApplyToView();
  void UpdateLineButtons();

  CSheetLayoutView *m_pView;
  double m_unit = 10;
  // Values as read from the fields.
  int m_nRows = 2, m_nColumns = 1;
  double m_width = 0, m_height = 0, m_margins[4] = {0, 0, 0, 0};  // left, top, right, bottom
  double m_spaceX = 0, m_spaceY = 0;
  QString m_strDS[3];
  LOGFONT m_fonts[3];
  COLORREF m_colors[3] = {0, 0, 0};

  QLineEdit *m_rows, *m_columns, *m_sheetWidth, *m_sheetHeight, *m_marginEdits[4], *m_spacingX, *m_spacingY;
  QCheckBox *m_lines[3];  // title, footer, picture information
  QPushButton *m_dsButtons[3], *m_fontButtons[3];
  QCheckBox *m_autoRotate, *m_rotateRight, *m_fill, *m_samePicture, *m_useCrop;
  QPushButton *m_cancel;
};
