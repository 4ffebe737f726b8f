// The joystick in the full-screen window: its buttons run the commands of the joystick command map
// (once per change of the buttons held), its hat pages through a large picture, and its stick pans
// it, faster the further it is pushed. While the stick or the hat is off centre a 200 ms step
// repeats the panning; nothing runs while the joystick rests.
#pragma once

#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <cstdint>
#include <functional>

#include "slideshow/joystickdevice.h"

class FullScreenInput;
class FullScreenInputTarget;

class FullScreenJoystick : public QObject {
  Q_OBJECT
 public:
  // hasFocus tells whether the window has the focus and is enabled: only then do buttons and the
  // hat act (the stick pans in any case). keys runs the key table for the commands that act as a key.
  FullScreenJoystick(FullScreenInputTarget &target, FullScreenInput &keys, std::function<bool()> hasFocus,
                     QObject *parent = nullptr);

  // Opens joystick "NumJoystick"; false when there is none (the joystick is then off).
  bool Start();
  bool Start(int number);
  void Stop();
  JoystickDevice &Device() { return m_device; }
  // Whether the stick or the hat is held off centre, so that panning repeats.
  bool IsRepeating() const { return m_repeat.isActive(); }

  // One step as the device stands now (what the 200 ms step runs).
  void Poll();
  // The command of joystick command index (0-16, or 100 + n for custom tool n).
  void RunCommand(int index);

  // The program-wide memory of the last buttons held (a new window does not repeat them).
  static std::uint32_t LastButtons();
  static void ForgetLastButtons();

 private:
  void DeviceChanged();
  bool Deflected() const;

  FullScreenInputTarget &m_target;
  FullScreenInput &m_keys;
  std::function<bool()> m_hasFocus;
  JoystickDevice m_device;
  QTimer m_repeat;
};
