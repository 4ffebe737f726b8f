// CSaverConfigDlg, the screen saver's settings dialog (dialog 179): the album, the time per
// picture, the order, the multi-picture show, which pictures take part, sound and wallpaper. It
// edits a copy of the settings; OK stores them in the profile, Cancel stores nothing.
#pragma once

#include "screensaver/saversettings.h"
#include "windows/mydialog.h"

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

class CSaverConfigDlg : public CMyDialog {
  Q_OBJECT
 public:
  explicit CSaverConfigDlg(const SaverSettings &settings, QWidget *parent = nullptr);

  const SaverSettings &settings() const { return m_settings; }

  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void OnMultiMode();
  void OnRandom();
  void OnShuffle();
  void OnBrowse();
  // Reads the controls into the settings; false (after saying why) when the delay is out of range.
  bool ReadControls();

  SaverSettings m_settings;
  QLineEdit *m_album;
  QDoubleSpinBox *m_delay;
  QCheckBox *m_wholeScreen, *m_comments, *m_random, *m_shuffle, *m_multi;
  QRadioButton *m_arrangement[3];
  QLabel *m_gridLabel;
  QSpinBox *m_columns, *m_rows;
  QCheckBox *m_skipNonGraphic, *m_skipVideo, *m_silent, *m_wallpaper;
  QLineEdit *m_keyword;
  QLabel *m_version;
};
