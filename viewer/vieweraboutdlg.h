// CViewerAboutDlg, the album viewer's About dialog: the program's version, the open album's notice
// (or its title and comment), and the program's web sites, one of which "Go to Web site" opens.
#pragma once

#include "windows/mydialog.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;

class CViewerAboutDlg : public CMyDialog {
  Q_OBJECT
 public:
  explicit CViewerAboutDlg(QWidget *parent = nullptr);
  bool OnInitDialog() override;
  void OnGoToWebSite();

 private:
  QLabel *m_version;
  QComboBox *m_sites;
  QPlainTextEdit *m_information;
};
