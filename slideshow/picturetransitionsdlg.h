// The Transitions dialog: the slideshow settings that pictures carry (delay, display mode, whether
// and which transition is played before the picture, its duration and direction), for the current
// picture of an album window, with a spin that moves through the window's pictures, or for all the
// selected pictures at once, where a tick beside each value says whether it is written and boxes
// on which the pictures differ stay undecided until the user decides them. A preview plays the
// chosen transition between the thumbnails of the previous and the current picture.
//
// OK writes the values into the pictures and marks the album modified when something changed;
// Cancel leaves every picture as it was when the dialog opened, also those the spin moved past.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <cstdint>
#include <vector>

#include "core/guid.h"
#include "core/picturehandle.h"
#include "windows/mydialog.h"

class CQuirvelView;
class CTransitionPreview;
class CUpDownCtrl;
class MyPicture;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CPictureTransitionsDlg : public CMyDialog {
  Q_OBJECT

 public:
  // Three-state values of the two boxes: off, on, or the selected pictures differ.
  enum : int { kOff = 0, kOn = 1, kMixed = 2 };
  // The largest duration in seconds and the largest delay (in tenths; 0xFFFF is the album's).
  static constexpr double kMaxDuration = 20;
  static constexpr int kMaxDelayTenths = 0xFFFE;

  // picture: the current picture (may be null when several pictures are edited).
  CPictureTransitionsDlg(CQuirvelView *view, MyPicture *picture, bool several, QWidget *parent = nullptr);
  ~CPictureTransitionsDlg() override;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  MyPicture *CurrentPicture() const { return m_pPicture.get(); }

 protected:
  void done(int result) override;

 private:
  void BuildControls();
  void FillDisplayModes();
  void FillTransitions();
  void ShowPictureValues();
  // Reads the controls into the members; false (after saying why) when a number is refused.
  bool ReadControls();
  void OnUseTransition();
  void OnDeltaPosSpin(int delta);
  void OnTest(bool otherDirection);
  void OnDefaultDuration();
  void SetTestInputs(bool first);
  // The values written into one picture, or into every selected picture; true when one changed.
  bool ApplyToPicture(MyPicture *picture);
  bool ApplyToSelected();
  bool ApplyDelay(MyPicture *picture) const;
  bool ApplyDisplayMode(MyPicture *picture) const;
  // The class id of the chosen transition: all zero for the random entry or no choice.
  GUID SelectedClassId() const;
  void ShowDuration();
  void RememberPicture(MyPicture *picture);

  QPointer<CQuirvelView> m_pView;
  // Handles: a script may delete a picture while the dialog is open.
  PictureHandle m_pPicture;
  bool m_bSeveral;
  bool m_bNoTransitions = false;
  int m_nUseTransition = kOff;
  int m_nBackwards = kOff;
  double m_dDuration = 0;
  // The delay read from its text, in tenths (0xFFFF: the album's delay).
  std::uint32_t m_nDelayTenths = 0xFFFF;
  QString m_strPosition, m_strCount;

  // What the pictures held when the dialog opened, for those the spin wrote into.
  struct Saved {
    PictureHandle picture;
    std::uint32_t status;
    std::int32_t displayMode;
    std::uint32_t transition;
    GUID classId;
  };
  std::vector<Saved> m_saved;
  bool m_bAlbumWasModified = false;

  QLineEdit *m_delay = nullptr;
  QCheckBox *m_applyDelay = nullptr;
  QLabel *m_position = nullptr;
  QLabel *m_count = nullptr;
  CUpDownCtrl *m_spin = nullptr;
  QComboBox *m_mode = nullptr;
  QCheckBox *m_applyMode = nullptr;
  QCheckBox *m_use = nullptr;
  QLabel *m_listLabel = nullptr;
  QComboBox *m_list = nullptr;
  QCheckBox *m_applyTransition = nullptr;
  QPushButton *m_testForward = nullptr;
  QPushButton *m_testBackward = nullptr;
  CTransitionPreview *m_preview = nullptr;
  QLabel *m_durationLabel = nullptr;
  QLineEdit *m_duration = nullptr;
  QPushButton *m_defaultDuration = nullptr;
  QCheckBox *m_applyDuration = nullptr;
  QCheckBox *m_backwards = nullptr;
};

// Makes the album windows' Picture transitions commands open the dialog; the program calls it at
// start-up (InstallTransitionServices does).
void InstallPictureTransitionsDialog();
