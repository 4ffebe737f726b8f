// The stereo plug-in's set-up dialog (192, "Duospec QPX Setup"): which pictures count as stereo
// pairs, the processing type and its options, with the effect shown at once on a sample picture;
// from it the Dubois matrix dialog, the Cut-and-Send dialog and the colour of the anaglyph
// background. It edits a working copy of the settings; OK makes them the live settings and writes
// them to the profile.
#pragma once

#include <QtWidgets/QDialog>

#include "imaging/dib.h"
#include "plugins/stereo/duospecsettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace duospec {
class PreviewControl;
}

class CDuospecSetupDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CDuospecSetupDlg(QWidget *parent = nullptr);
  ~CDuospecSetupDlg() override;

  const duospec::DuospecSettings &WorkingSettings() const { return m_settings; }
  duospec::DuboisMatrix &WorkingMatrix() { return m_matrix; }
  // The picture the preview shows (the processed sample, or the sample pair).
  HDIB PreviewPicture() const;
  // Reads the controls and processes the sample again; false (and the reason shown) when a value
  // is refused.
  bool UpdatePreview();

  void OnEditDubois();
  void OnCutAndSend();
  void OnBackground();
  void accept() override;

 private:
  void build();
  void fillTypes();
  void settingsToControls();
  bool controlsToSettings();
  void showError(const QString &text);
  int selectedType() const;
  void freePreview();

  duospec::DuospecSettings m_settings;
  duospec::DuboisMatrix m_matrix{};
  HDIB m_samplePair = nullptr;
  HDIB m_sampleAnaglyph = nullptr;
  HDIB m_preview = nullptr;

  QCheckBox *m_useExtension, *m_useRatio, *m_mirrorFirst, *m_mirrorSecond, *m_flipFirst, *m_flipSecond;
  QCheckBox *m_swap, *m_swapOutput, *m_resize, *m_center, *m_crop;
  QLineEdit *m_extension, *m_ratio, *m_resizeWidth, *m_resizeHeight, *m_desat, *m_desatField, *m_offset, *m_imreDub;
  QComboBox *m_types;
  QPushButton *m_cutAndSend;
  QLabel *m_error;
  duospec::PreviewControl *m_previewControl;
  bool m_filling = false;
};
