// The Debug dialog: the running program's debug word, a report of the system as the program sees
// it (version, screens, optional features, the libraries and services it uses here) and the way
// back to the built-in English texts when a language file is loaded.
#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include "windows/mydialog.h"

class CReportListBox;
class QLineEdit;

// One line of the system report with its icon: 0 first line and headings, 1 the closing "OK", 2
// what is missing or failed, -1 none.
struct SystemReportLine {
  QString text;
  int icon = -1;
};

// What the machine can tell for the report; the program fills it from the running system, tests
// from a table.
struct SystemFacts {
  QString version;
  QString osText;
  QString languageName;  // empty: no language file
  int monitors = 0;
  int width = 0, height = 0, depth = 0, refreshHz = 0;  // the first screen
  QList<QPair<QString, bool>> features;              // optional features found at start-up
  QList<QPair<QString, QString>> libraries;          // name, version
  bool sessionBus = false;
  QStringList mediaFormats;  // containers the media back end can play; empty: none
  int audioOutputs = 0;
  QStringList joysticks;     // joystick device paths
  QList<QPair<QString, bool>> scriptEngines;  // name, installed
};

// The facts of the running program and machine.
SystemFacts CollectSystemFacts();
// The report's lines in order.
QList<SystemReportLine> BuildSystemReport(const SystemFacts &facts);
// The debug word as the user typed it: hexadecimal, leading blanks and "0x" allowed, reading
// stops at the first other character; no digits give 0.
std::uint32_t ParseDebugWord(const QString &text);

class CDebugDlg : public CMyDialog {
  Q_OBJECT
 public:
  explicit CDebugDlg(QWidget *parent = nullptr);

  bool OnInitDialog() override;
  void OnOK() override;
  void OnBackToEnglish();
  void OnCheckSystem();

  QString m_strDebug;
  int m_nJoystickX = 0;
  int m_nJoystickY = 0;

  CReportListBox *Report() const { return m_pReport; }

 private:
  QLineEdit *m_pDebug = nullptr;
  QLineEdit *m_pJoyX = nullptr;
  QLineEdit *m_pJoyY = nullptr;
  CReportListBox *m_pReport = nullptr;
};
