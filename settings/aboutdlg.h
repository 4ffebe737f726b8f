// The About dialog: the program's version, the language file in use and the acknowledgements of the
// libraries the program is built on, with the update check (the version text and the readme
// fetched from the chosen web site; an offered update only opens its address in the browser),
// the program's web page and the support mail.
#pragma once

#include <QtCore/QString>

#include "windows/mydialog.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// Whether the version text a web site offers is newer than the running version. Both are read as
// dotted numbers ("9.1" older than "10.0"); whatever follows the numbers (a line end, a remark)
// does not count, and a missing number counts as 0.
bool IsNewerVersion(const QString &offered, const QString &running);
// The name of the update package of a set-up program: "U" before the last "." (at the front when
// there is none).
QString UpdateSetupName(const QString &setupName);

class CAboutDlg : public CMyDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget *parent = nullptr);

  bool OnInitDialog() override;
  // Button "Check for new version": test picks the test version's files (Shift at the click),
  // force offers the download whatever the versions (Ctrl at the click).
  void OnCheckNewVersion(bool test, bool force);
  void OnGoToWebSite();
  void OnEmailSupport();

  QString m_strVersion;
  QString m_strCredits;
  QString m_strLanguage;

 private:
  // The selected web site's base address (ends with "/").
  QString SelectedSite() const;
  void ShowCredits();

  QLabel *m_pVersion = nullptr;
  QPlainTextEdit *m_pCredits = nullptr;
  QLabel *m_pLanguage = nullptr;
  QComboBox *m_pSites = nullptr;
  QPushButton *m_pCheck = nullptr;
};
