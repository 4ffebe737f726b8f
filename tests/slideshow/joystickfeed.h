// A stand-in for the joystick device: a named pipe at the place the joystick is looked for, which
// the test writes joystick event records into.
#pragma once

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtCore/QByteArray>
#include <vector>

#include "slideshow/joystickdevice.h"
#include "tests/support/testsupport.h"

namespace fs_test {

class JoystickFeed {
 public:
  ~JoystickFeed() {
    Close();
    JoystickDevice::SetDevicePattern(QString());
  }
  // Makes joystick n a pipe that the test holds open for writing, and points the device there.
  bool Create(int number) {
    const QString path = m_dir.file(QStringLiteral("js%1").arg(number));
    if (::mkfifo(path.toLocal8Bit().constData(), 0600) != 0) return false;
    // Read and write, so that opening does not wait for a reader and the pipe always has a writer.
    m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    JoystickDevice::SetDevicePattern(m_dir.file(QStringLiteral("js%1")));
    return m_fd >= 0;
  }
  void Write(const std::vector<js_event> &events) {
    WriteBytes(QByteArray(reinterpret_cast<const char *>(events.data()), qsizetype(events.size() * sizeof(js_event))));
  }
  void WriteBytes(const QByteArray &bytes) {
    if (m_fd >= 0 && !bytes.isEmpty()) (void)!::write(m_fd, bytes.constData(), std::size_t(bytes.size()));
  }
  // Bytes written and not yet read.
  int Pending() const {
    int pending = 0;
    if (m_fd >= 0) ::ioctl(m_fd, FIONREAD, &pending);
    return pending;
  }
  // The feeding end goes away, as an unplugged joystick does.
  void Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

 private:
  testing_support::TempDir m_dir;
  int m_fd = -1;
};

}  // namespace fs_test
