// CFindSimilarDlg: the modeless Find similar window, one for the program. It selects, in a
// thumbnail view, the pictures that look like a reference picture: every picture gets a small grey
// copy of its thumbnail, and two pictures are alike when their copies have the same size and at
// most "maximum difference" pixels differ in grey level by more than the threshold. Both values
// are kept in the profile. The window closes with the view it works on; the copies go with it.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "core/picturehandle.h"
#include "windows/mydialog.h"

class CQuirvelView;
class QLabel;
class QLineEdit;
class QSlider;

class CFindSimilarDlg : public CMyDialog {
  Q_OBJECT
 public:
  // Opens the program's window for the view's current picture (created on first use); when it is
  // open already it takes the picture and searches at once. Nothing without a current picture.
  static CFindSimilarDlg *Open(CQuirvelView *view);
  // The program's window, or null.
  static CFindSimilarDlg *Instance();
  // Closes the window when it works on that view (the view is going).
  static void CloseFor(const CQuirvelView *view);

  ~CFindSimilarDlg() override;

  bool OnInitDialog() override;
  // The "&Find" button: selects the similar pictures of the view; returns how many were found
  // (-1 when the search could not run or was stopped).
  int OnFind();
  void OnCancel() override;

  int Threshold() const;
  int MaxDifference() const;
  QSlider *ThresholdSlider() const { return m_pThreshold; }
  QSlider *MaxDifferenceSlider() const { return m_pMaxDiff; }
  QString ResultText() const;

 private:
  explicit CFindSimilarDlg(QWidget *parent);
  void SetTarget(CQuirvelView *view, MyPicture *reference);
  // Builds the reference's copy when it has none and repaints the previews.
  void Refresh();
  void ShowValues();
  // Every picture the view shows loses its copy.
  void FreeCopies();

  QPointer<CQuirvelView> m_pView;
  PictureHandle m_reference;
  QWidget *m_pReferencePreview = nullptr;
  QWidget *m_pCopyPreview = nullptr;
  QSlider *m_pThreshold = nullptr;
  QSlider *m_pMaxDiff = nullptr;
  QLineEdit *m_pThresholdValue = nullptr;
  QLineEdit *m_pMaxDiffValue = nullptr;
  QLabel *m_pResult = nullptr;
};
