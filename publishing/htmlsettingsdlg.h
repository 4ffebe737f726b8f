// The HTML & contact sheet settings dialog (157): the less frequent settings of the Export album
// dialog (the bullet and background pictures, the six page texts and whether each is shown, the
// film-strip limit, the picture scale, the HTML extension, the file encoding, the client script and
// the browser start). It edits the values the Export album dialog hands it and hands them back on
// OK; it reads and writes nothing itself.
#pragma once

#include <array>

#include "publishing/exportsettings.h"
#include "windows/mydialog.h"

class CQuirvelDoc;
class CView;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CHtmlSettingsDlg : public CMyDialog {
  Q_OBJECT
 public:
  CHtmlSettingsDlg(QWidget *parent, CView *view, CQuirvelDoc *album);

  // The values the dialog edits, in and out.
  void SetValues(const ExportSettings &settings);
  void GetValues(ExportSettings &settings) const;

  bool OnInitDialog() override;
  void OnOK() override;
  // The file chooser of a picture field (bullet, background, film background).
  void OnSelectFile(QLineEdit *field);
  // The Build display string dialog on one of the six page texts.
  void OnSelectDisplayString(int text);

 private:
  void FillControls();
  bool ReadControls();
  void EnableFiles();

  CView *m_view;
  CQuirvelDoc *m_album;
  ExportSettings m_values;

  QLineEdit *m_bullet, *m_back, *m_filmBack, *m_limit, *m_scale, *m_extension;
  QCheckBox *m_bulletDefault, *m_filmBackDefault, *m_useScript, *m_startBrowser;
  QPushButton *m_bulletSelect, *m_backSelect, *m_filmBackSelect;
  std::array<QCheckBox *, PageText::Count> m_shows{};
  QComboBox *m_encoding;
};
