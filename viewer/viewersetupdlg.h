// CViewerSetupDlg, the album viewer's set-up dialog in place of the main program's setup sheet: the
// monitors the full-screen window uses, the open album's drawing and video choices and stretch mode
// (for this run only), and the loaded plug-ins with their Setup and, for this run, Remove. OK
// writes the monitor choice and the colour-management settings, and nothing else, to the profile.
#pragma once

#include <QtCore/QPointer>

#include "windows/mydialog.h"

class CQuirvelDoc;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class CViewerSetupDlg : public CMyDialog {
  Q_OBJECT
 public:
  // For the open album, or none.
  explicit CViewerSetupDlg(CQuirvelDoc *album, QWidget *parent = nullptr);

  bool OnInitDialog() override;
  void OnOK() override;
  void FillMonitorList();
  void OnRefreshMonitorList();
  void OnPluginSelected();
  void OnPluginSetup();
  void OnPluginRemove();

 private:
  QPointer<CQuirvelDoc> m_album;
  QGroupBox *m_monitorsGroup;
  QGroupBox *m_albumGroup;
  QLineEdit *m_count;
  QRadioButton *m_whole;
  QRadioButton *m_these;
  QListWidget *m_monitors;
  QPushButton *m_refresh;
  QComboBox *m_stretch;
  QListWidget *m_plugins;
  QPushButton *m_setup;
  QPushButton *m_remove;
  QLineEdit *m_pluginPath;
  QLabel *m_description;
  QPushButton *m_hidden;
};
