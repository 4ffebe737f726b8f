// The Picture print setup dialog: how the current picture is printed as a poster (margins and
// spacings in millimetres, mirror and flip, how many sheets across). Print and Preview keep the
// values in the program (sheets across and the margins also in the profile); the result says
// which button ended the dialog.
#pragma once

#include "windows/mydialog.h"

class CQuirvelView;
class MyPicture;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;

// Unprintable margins of a printer, in tenths of a millimetre, as whole millimetres (half up).
int TenthsToMillimetres(int tenths);

class CPosterPrintSetupDlg : public CMyDialog {
  Q_OBJECT
 public:
  CPosterPrintSetupDlg(CQuirvelView *view, MyPicture *picture);

  bool OnInitDialog() override;
  void OnCancel() override;
  // 1 Print, 1062 Preview, 2 Cancel.
  int Result() const { return m_nResult; }

  void OnPrint() { Finish(1); }
  void OnPreview() { Finish(1062); }
  // The printer's unprintable margins become the four margins; without a printer only a beep.
  void OnMinimumMargins();

 private:
  void Finish(int result);
  void ShowZoom();

  CQuirvelView *m_pView;
  MyPicture *m_pPicture;
  int m_nResult = 2;
  QLineEdit *m_edits[6];  // left, top, right, bottom, horizontal and vertical spacing
  QCheckBox *m_pMirror;
  QCheckBox *m_pFlip;
  QSlider *m_pZoom;
  QLabel *m_pZoomValue;
};
