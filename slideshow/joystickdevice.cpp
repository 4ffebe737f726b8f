// Reading a joystick's event records from the Linux joystick interface.
#include "slideshow/joystickdevice.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QtCore/QSet>
#include <QtCore/QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "core/app.h"

namespace {

// Event numbers beyond these come from a damaged or foreign device: they are ignored.
constexpr int kMaxButtons = 32;
// Also the fixed length of m_axes, so a record whose axis number passes this limit always has a
// slot to land in.
constexpr int kMaxAxes = 64;
// The input layer's codes of the first hat's two axes.
constexpr unsigned char kAbsHat0X = 0x10, kAbsHat0Y = 0x11;

// One pattern shared by all devices, built on first use; while it is empty, DevicePath falls back
// to the system's own joystick nodes.
QString &Pattern() {
  static QString pattern;
  return pattern;
}

// A missing joystick is worth one line in the log, not one per window.
void LogOnce(const QString &path, const QString &what, int error) {
  // The path alone is the key, so a path gets one line whichever message comes first.
  static QSet<QString> logged;
  if (logged.contains(path)) return;
  logged.insert(path);
  theApp.WriteLog(QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error))),
                  QStringLiteral("JOY"));
}

}  // namespace

JoystickDevice::JoystickDevice(QObject *parent) : QObject(parent) {}

JoystickDevice::~JoystickDevice() { Close(); }

QString JoystickDevice::DevicePath(int number) {
  const QString &pattern = Pattern();
  return pattern.isEmpty() ? QStringLiteral("/dev/input/js%1").arg(number) : QString(pattern).arg(number);
}

// Affects later calls of Open only; a device already open keeps its descriptor and path.
void JoystickDevice::SetDevicePattern(const QString &pattern) { Pattern() = pattern; }

bool JoystickDevice::Open(int number) {
  Close();
  const QString path = DevicePath(number);
  // Non-blocking, because ReadRecords reads until nothing is left and would otherwise stall the
  // thread on its last read.
  const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    LogOnce(path, QStringLiteral("No joystick at"), errno);
    return false;
  }
  m_fd = fd;
  m_path = path;
  m_buttons = 0;
  // Half a record left from an earlier device would shift every record that follows.
  m_partial.clear();
  unsigned char axes = 0;
  if (::ioctl(fd, JSIOCGAXES, &axes) == 0 && axes > 0) {
    unsigned char map[ABS_CNT] = {};
    m_roles.assign(std::min<int>(axes, kMaxAxes), AxisRole::None);
    // This request returns the number of bytes copied on success, not 0, hence the test for >= 0.
    if (::ioctl(fd, JSIOCGAXMAP, map) >= 0) {
      for (std::size_t i = 0; i < m_roles.size(); ++i) {
        switch (map[i]) {
          case ABS_X:
            m_roles[i] = AxisRole::X;
            break;
          case ABS_Y:
            m_roles[i] = AxisRole::Y;
            break;
          case kAbsHat0X:
            m_roles[i] = AxisRole::HatX;
            break;
          case kAbsHat0Y:
            m_roles[i] = AxisRole::HatY;
            break;
          default:
            break;
        }
      }
    } else if (m_roles.size() >= 2) {
      m_roles[0] = AxisRole::X;
      m_roles[1] = AxisRole::Y;
    }
  } else if (m_roles.empty()) {
    // Without an axis count, roles from an earlier Open stay; a fresh object takes its first two
    // axes as X and Y.
    m_roles = {AxisRole::X, AxisRole::Y};
  }
  m_axes.assign(kMaxAxes, 0);
  m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &JoystickDevice::ReadRecords);
  return true;
}

void JoystickDevice::Close() {
  // Closing may happen inside the notifier's own signal: it goes once that returns.
  if (m_notifier) {
    // Switched off before the descriptor closes, so that it never watches a closed or reused
    // number.
    m_notifier->setEnabled(false);
    m_notifier->deleteLater();
    m_notifier = nullptr;
  }
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  m_buttons = 0;
  std::fill(m_axes.begin(), m_axes.end(), 0);
}

void JoystickDevice::ReadRecords() {
  bool any = false;
  for (;;) {
    char buffer[sizeof(js_event) * 32];
    const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (got <= 0) {
      // Unplugged (or the feeding end closed): the joystick is off from now on.
      LogOnce(m_path, QStringLiteral("The joystick stopped answering:"), got < 0 ? errno : EPIPE);
      // Close resets buttons and axes before the signals go out, so receivers find nothing held
      // and every axis centred.
      Close();
      if (any) emit changed();
      emit lost();
      return;
    }
    // A read may end inside a record. With 8-byte records, 20 bytes yield two and the last 4 wait
    // here for the next read.
    m_partial.append(buffer, int(got));
    qsizetype at = 0;
    for (; at + qsizetype(sizeof(js_event)) <= m_partial.size(); at += sizeof(js_event)) {
      js_event e;
      std::memcpy(&e, m_partial.constData() + at, sizeof e);
      // The driver reports the initial state as events marked with this flag; without it they
      // count like any other change.
      const unsigned char type = e.type & ~JS_EVENT_INIT;
      if (type == JS_EVENT_BUTTON && e.number < kMaxButtons) {
        if (e.value)
          m_buttons |= 1u << e.number;
        else
          m_buttons &= ~(1u << e.number);
        any = true;
      } else if (type == JS_EVENT_AXIS && e.number < kMaxAxes) {
        m_axes[e.number] = e.value;
        any = true;
      }
    }
    m_partial.remove(0, at);
  }
  if (any) emit changed();
}

// The first axis with the role wins; a missing role reads 0, the same as a centred axis.
int JoystickDevice::AxisValue(AxisRole role) const {
  for (std::size_t i = 0; i < m_roles.size() && i < m_axes.size(); ++i)
    if (m_roles[i] == role) return m_axes[i];
  return 0;
}

// Shifts the signed range to 0..65535: -32768 gives 0, and centred gives 32768.
int JoystickDevice::Position(AxisRole role) const { return std::clamp(AxisValue(role) + 32768, 0, 65535); }

bool JoystickDevice::HasHat() const {
  return std::find(m_roles.begin(), m_roles.end(), AxisRole::HatX) != m_roles.end();
}

// Returns hundredths of a degree clockwise from up, or -1 when centred or absent. For example, x =
// 32767 and y = -32767 give sx = 1 and sy = -1, so row 0, column 2: 4500, up and right.
int JoystickDevice::Hat() const {
  if (!HasHat()) return -1;
  // The hat reports each axis as fully one way, the other, or centred.
  const int x = AxisValue(AxisRole::HatX), y = AxisValue(AxisRole::HatY);
  const int sx = x > 16384 ? 1 : x < -16384 ? -1 : 0, sy = y > 16384 ? 1 : y < -16384 ? -1 : 0;
  if (sx == 0 && sy == 0) return -1;
  static constexpr int kAngles[3][3] = {
      // sy = -1 (up), 0, 1 (down); columns sx = -1, 0, 1
      {31500, 0, 4500},
      {27000, -1, 9000},
      {22500, 18000, 13500},
  };
  return kAngles[sy + 1][sx + 1];
}
