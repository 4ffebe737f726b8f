// One joystick through the Linux joystick interface (/dev/input/js<n>): its buttons, its stick and
// its point-of-view hat, kept up to date from the device's event records as they arrive (a socket
// notifier on the device, no thread, no polling). The device path can be pointed elsewhere, so that
// tests feed the records through a pipe. A missing device turns the joystick off: logged once per
// path, then silent.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <cstdint>
#include <vector>

class QSocketNotifier;

class JoystickDevice : public QObject {
  Q_OBJECT
 public:
  // The role of an axis as the device reports it.
  enum class AxisRole : unsigned char { None, X, Y, HatX, HatY };

  explicit JoystickDevice(QObject *parent = nullptr);
  ~JoystickDevice() override;

  // The device file of joystick n: "/dev/input/js<n>", or the pattern set here ("%1" = n); an
  // empty pattern goes back to the system's devices.
  static QString DevicePath(int number);
  static void SetDevicePattern(const QString &pattern);

  // Opens joystick n; false (the joystick is off) when there is no such device.
  bool Open(int number);
  void Close();
  bool IsOpen() const { return m_fd >= 0; }

  // The buttons held: bit b = button b + 1.
  std::uint32_t Buttons() const { return m_buttons; }
  // The stick's position on each axis, 0-65535 with the centre at 32768.
  int X() const { return Position(AxisRole::X); }
  int Y() const { return Position(AxisRole::Y); }
  bool HasHat() const;
  // The hat's direction in hundredths of a degree clockwise from up (0, 4500 ... 31500), or -1
  // when it is centred.
  int Hat() const;

  // What each axis is; read from the device, else axis 0 is X and axis 1 is Y.
  void SetAxisRoles(const std::vector<AxisRole> &roles) { m_roles = roles; }

 signals:
  // One or more records were read.
  void changed();
  // The device went away or stopped answering.
  void lost();

 private:
  void ReadRecords();
  int Position(AxisRole role) const;
  int AxisValue(AxisRole role) const;

  int m_fd = -1;
  QString m_path;
  QSocketNotifier *m_notifier = nullptr;
  std::uint32_t m_buttons = 0;
  std::vector<int> m_axes;
  std::vector<AxisRole> m_roles;
  QByteArray m_partial;  // the start of a record whose rest has not arrived yet
};
