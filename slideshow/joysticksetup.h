// The joystick set-up dialog (dialog 178): the user picks which joystick the full-screen window
// uses and gives each of its commands a combination of that joystick's buttons by pressing them.
// The dialog edits copies; RunJoystickSetup stores the result in the application and the profile
// on OK and changes nothing on Cancel.
#pragma once

#include <QtCore/QTimer>
#include <cstdint>
#include <vector>

#include "core/appstate.h"
#include "slideshow/joystickdevice.h"
#include "windows/mydialog.h"

class QListWidget;
class QLabel;
class QPushButton;
class QSpinBox;

class CJoystickSetupDlg : public CMyDialog {
  Q_OBJECT
 public:
  CJoystickSetupDlg(int joystick, std::vector<JoyCommand> map, QWidget *parent = nullptr);
  ~CJoystickSetupDlg() override;

  int Joystick() const { return m_nJoystick; }
  const std::vector<JoyCommand> &Map() const { return m_map; }
  // Assigning: waiting for the user to hold a button combination (OK is disabled meanwhile).
  bool IsAssigning() const;

  bool OnInitDialog() override;
  void OnCancel() override;

  void OnChangeJoystick(int number);
  void OnAssign();
  void OnClear();
  // One 200 ms step while assigning.
  void PollButtons();
  // The time between the steps (tests take the steps themselves).
  void SetPollInterval(int ms) { m_poll.setInterval(ms); }

  // A line of the command list: the command's name, a tab, "Button: " and the button numbers.
  static QString CommandLine(const JoyCommand &entry);
  // The numbers of the (at most two) lowest buttons of a mask, joined by ","; "-" for none.
  static QString ButtonNumbers(std::uint32_t mask);

 private:
  void FillList(int select);
  void SetAssigning(bool assigning);
  int Selected() const;

  int m_nJoystick;
  std::vector<JoyCommand> m_map;
  std::uint32_t m_lastButtons = 0;
  int m_countdown = 0;
  JoystickDevice m_device;
  QTimer m_poll;  // timer 77
  QSpinBox *m_number = nullptr;
  QListWidget *m_list = nullptr;
  QLabel *m_status = nullptr;
  QPushButton *m_assign = nullptr;
  QPushButton *m_clear = nullptr;
  QPushButton *m_ok = nullptr;
  QPushButton *m_cancel = nullptr;
};

// Runs the dialog on the given joystick number and command map; on OK they hold the dialog's.
bool RunJoystickSetup(QWidget *parent, int &joystick, std::vector<JoyCommand> &map);
// Makes a joystick and its map the application's and writes "NumJoystick" and every
// "Joy<joystick>CmdBtn<command>" to the profile.
void StoreJoystickSetup(int joystick, const std::vector<JoyCommand> &map);
// The dialog on the application's joystick and map; on OK they are stored (StoreJoystickSetup).
bool RunJoystickSetup(QWidget *parent);
