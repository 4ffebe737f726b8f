// The Convert and resize dialog (138): the target format, size, padding, crop, stamp, target folder
// and scope of a conversion (convert.h), kept in the profile and the album when Start is pressed.
// While the pictures are converted the dialog shows each one and the progress, the album windows
// open no other export, and Close (or Esc) stops after the picture being written.
#pragma once

#include <array>

#include "publishing/convert.h"
#include "windows/mydialog.h"

class CColorButton;
class CQuirvelDoc;
class CView;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class CConvertDlg : public CMyDialog {
  Q_OBJECT
 public:
  CConvertDlg(QWidget *parent, CQuirvelDoc &album, CView *view);
  ~CConvertDlg() override;

  bool OnInitDialog() override;
  void OnCancel() override;

  // Saves the settings and converts the pictures of the scope; false when nothing ran (no target
  // type, a field not valid) or a picture failed.
  bool OnStart();
  void OnBrowse();
  void OnDisplayString();
  void OnFont();
  void OnSelectStampFile();

  ConvertSettings &Settings() { return m_settings; }
  bool Converting() const { return m_converting; }
  QString StatusText() const;
  // The number of threads the conversion runs on (0: every core).
  void SetThreads(int threads) { m_threads = threads; }

 private:
  void FillControls();
  bool ReadControls();
  void EnableControls();

  CQuirvelDoc &m_album;
  CView *m_view;
  ConvertSettings m_settings;
  bool m_converting = false;
  int m_threads = 0;

  QListWidget *m_type;
  QButtonGroup *m_sizes, *m_stampKinds;
  QLineEdit *m_width, *m_height, *m_folder, *m_level, *m_stampX, *m_stampY, *m_stampFile, *m_stereoOffset;
  QCheckBox *m_portrait, *m_exact, *m_useCrop, *m_skip, *m_stamp, *m_stereo;
  QButtonGroup *m_scopes;
  CColorButton *m_fill;
  QPushButton *m_browse, *m_displayString, *m_font, *m_stampSelect, *m_start, *m_close;
  QLabel *m_status;
  QProgressBar *m_progress;
};

// Runs the dialog modally for an album window.
void RunConvertDialog(CView *view, CQuirvelDoc &album);
