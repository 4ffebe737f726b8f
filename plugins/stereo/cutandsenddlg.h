// The Cut-and-Send dialog (199, "Cut and Send settings"): starting and stopping the link by hand,
// its events in a log, a line of text sent for testing, and the remote computer and the port kept
// in the settings. In client mode (this computer is the display) it also takes the folder that
// received pictures are written into and, when wanted, the one computer whose pictures it takes.
// The link it starts keeps running after it closes.
#pragma once

#include <QtWidgets/QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

class CCutAndSendDlg : public QDialog {
  Q_OBJECT
 public:
  // `mode` is the processing type chosen in the set-up dialog: 15 source, 16 display.
  CCutAndSendDlg(int mode, QWidget *parent = nullptr);
  ~CCutAndSendDlg() override;

  bool IsClientMode() const { return m_mode == 16; }
  QListWidget *Log() const { return m_log; }
  void AddLogLine(const QString &text);

  void OnStart();
  void OnStop();
  void OnSend();
  void OnChooseFolder();
  // "&Close": keeps the computer, the port (and a display's folder and peer) and closes.
  void accept() override;

 private:
  void updateButtons();

  int m_mode;
  QLineEdit *m_remote, *m_port, *m_text, *m_folder = nullptr, *m_onlyFrom = nullptr;
  QPushButton *m_start, *m_stop;
  QListWidget *m_log;
};
