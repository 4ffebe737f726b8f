// The Export album dialog (154): the one place from which an album is exported, as a text list,
// thumbnail files, HTML pages or contact sheets. It holds every export setting, takes them from the
// profile and the album when it opens and writes them back when Start is pressed, then runs the
// writer of the chosen kind, reporting in its status line. It stays open after an export, so that
// several can be run in a row; Close ends it (and stops a running export).
#pragma once

#include <QtCore/QPointer>
#include <array>

#include "publishing/exportsettings.h"
#include "windows/mydialog.h"

class CColorButton;
class CQuirvelDoc;
class CView;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

class CExportAlbumDlg : public CMyDialog {
  Q_OBJECT
 public:
  CExportAlbumDlg(QWidget *parent, CQuirvelDoc &album, CView *view);
  ~CExportAlbumDlg() override;

  bool OnInitDialog() override;
  void OnCancel() override;

  // Reads the controls, shows the kind's hint, enables its controls and shows the settings again.
  void EnableControls(int kind);
  void OnBrowse();
  void OnTitleFont();
  void OnFileNameFont();
  void OnMoreHtmlSettings();
  // Saves the settings and runs the export of the chosen kind; false when a field is not valid or
  // the export failed.
  bool OnStart();

  ExportSettings &Settings() { return m_settings; }
  bool Running() const { return m_running; }
  QString StatusText() const;

 private:
  void FillControls();
  // False (after saying which) when a number field is not valid.
  bool ReadControls();
  void ExportHtml();
  int Kind() const;

  CQuirvelDoc &m_album;
  CView *m_view;
  ExportSettings m_settings;
  bool m_running = false;

  QLineEdit *m_outputFolder, *m_subFolderLevel, *m_outputFile, *m_thumbFolder, *m_affix;
  QLineEdit *m_columns, *m_rows, *m_spacing, *m_baseName, *m_sheetThumb, *m_sheetWidth, *m_sheetHeight, *m_shadow;
  QButtonGroup *m_kinds, *m_textForms, *m_htmlForms, *m_scopes, *m_affixModes;
  QComboBox *m_saveType;
  CColorButton *m_backColor, *m_textColor, *m_shadowColor;
  QCheckBox *m_useThumbnails, *m_buildMap;
  QPushButton *m_titleFont, *m_captionFont, *m_moreHtml, *m_start, *m_close, *m_browse;
  QLabel *m_status;
  QProgressBar *m_progress;
};

// Runs the dialog modally for an album window.
void RunExportAlbumDialog(CView *view, CQuirvelDoc &album);
