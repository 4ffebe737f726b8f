// Joystick buttons, hat and stick as full-screen commands and panning.
#include "slideshow/fullscreenjoystick.h"

#include <QtGui/QGuiApplication>

#include "core/app.h"
#include "resources/ids.h"
#include "slideshow/fullscreeninput.h"
#include "windows/virtualkeys.h"

namespace {

// The stick rests between these positions; each 2048 units further is one more step of speed.
constexpr int kRestLow = 26623, kRestHigh = 40960, kUnitsPerStep = 2048;
constexpr int kRepeatMs = 200;

// Zero stands for no buttons held. Poll clears it when it sees the buttons released, which is what
// lets the same button act a second time.
std::uint32_t g_lastButtons = 0;

// Packs the modifiers into bits: Shift 1, Ctrl 2, Alt 4, so Ctrl with Alt gives 6.
int Modifiers(Qt::KeyboardModifiers held) {
  return (held & Qt::ShiftModifier ? 1 : 0) | (held & Qt::ControlModifier ? 2 : 0) | (held & Qt::AltModifier ? 4 : 0);
}

}  // namespace

FullScreenJoystick::FullScreenJoystick(FullScreenInputTarget &target, FullScreenInput &keys,
                                       std::function<bool()> hasFocus, QObject *parent)
    : QObject(parent), m_target(target), m_keys(keys), m_hasFocus(std::move(hasFocus)) {
  m_repeat.setInterval(kRepeatMs);
  connect(&m_repeat, &QTimer::timeout, this, [this] {
    if (!Deflected()) {
      m_repeat.stop();
      return;
    }
    Poll();
  });
  connect(&m_device, &JoystickDevice::changed, this, &FullScreenJoystick::DeviceChanged);
  // Without this, a device lost while pushed off centre could keep the repeat panning from its
  // last position.
  connect(&m_device, &JoystickDevice::lost, &m_repeat, &QTimer::stop);
}

bool FullScreenJoystick::Start() { return Start(theApp.settings().nJoystick); }

bool FullScreenJoystick::Start(int number) { return m_device.Open(number); }

void FullScreenJoystick::Stop() {
  m_repeat.stop();
  m_device.Close();
}

std::uint32_t FullScreenJoystick::LastButtons() { return g_lastButtons; }
void FullScreenJoystick::ForgetLastButtons() { g_lastButtons = 0; }

// Of the hat's positions only those between the main directions count: 4500 % 9000 leaves 4500,
// while 9000 and 18000 leave 0. The test for hat >= 0 is needed because a negative value such as
// -1 would also leave a remainder.
bool FullScreenJoystick::Deflected() const {
  const int x = m_device.X(), y = m_device.Y();
  const int hat = m_device.Hat();
  const bool diagonal = hat >= 0 && hat % 9000 != 0;
  return x <= kRestLow || x >= kRestHigh || y <= kRestLow || y >= kRestHigh || diagonal;
}

void FullScreenJoystick::DeviceChanged() {
  // New buttons act at once; the stick and the hat act now and then every step while off centre.
  const bool newButtons = m_device.Buttons() != g_lastButtons;
  if (!Deflected()) m_repeat.stop();
  if (Deflected()) {
    if (!m_repeat.isActive()) {
      Poll();
      m_repeat.start();
      return;
    }
    // While the repeat runs, plain movement is left to the timer; otherwise the panning speed
    // would follow how often the device reports a change.
    if (!newButtons) return;
  }
  if (newButtons) Poll();
}

// The buttons or the hat come first, and a step they used up does not pan as well. A button that
// is merely still held counts as unhandled, so the stick keeps panning under it.
void FullScreenJoystick::Poll() {
  bool handled = false;
  if (!m_hasFocus || m_hasFocus()) {
    const std::uint32_t buttons = m_device.Buttons();
    if (buttons == 0) {
      g_lastButtons = 0;
      // The hat's diagonals jump to the picture's corners; its four main directions do nothing.
      switch (m_device.Hat()) {
        case 4500:
          m_target.OnFullScreenScroll(vk::kPrior, true, 1);
          handled = true;
          break;
        case 13500:
          m_target.OnFullScreenScroll(vk::kNext, true, 1);
          handled = true;
          break;
        case 22500:
          m_target.OnFullScreenScroll(vk::kEnd, true, 1);
          handled = true;
          break;
        case 31500:
          m_target.OnFullScreenScroll(vk::kHome, true, 1);
          handled = true;
          break;
        default:
          break;
      }
    } else if (buttons != g_lastButtons) {
      g_lastButtons = buttons;
      handled = true;
      // The whole mask has to match: masks 1 and 2 held together give 3, which runs an entry for 3
      // and not those for 1 or 2. The first match wins.
      for (const JoyCommand &entry : theApp.input().pJoyCommands)
        if (entry.dwButtons == buttons) {
          RunCommand(entry.nCommand);
          break;
        }
    }
  }
  if (handled) return;
  const int speed = theApp.settings().nJoystickScroll;
  const int x = m_device.X(), y = m_device.Y();
  // The further from rest, the larger the step, with nJoystickScroll as a percentage. At 100, x =
  // 26623 gives 12 - 12 = 0 and so a step of 1, and x = 0 gives 13; on the other side 40960 gives
  // 20 - 20 + 1 = 1 and 65535 gives 12. The added 1 keeps a low percentage from rounding the step
  // down to nothing.
  if (x <= kRestLow)
    m_target.OnFullScreenScroll(vk::kHome, false, (12 - x / kUnitsPerStep) * speed / 100 + 1);
  else if (x >= kRestHigh)
    m_target.OnFullScreenScroll(vk::kEnd, false, (x / kUnitsPerStep - 20) * speed / 100 + 1);
  if (y <= kRestLow)
    m_target.OnFullScreenScroll(vk::kPrior, false, (12 - y / kUnitsPerStep) * speed / 100 + 1);
  else if (y >= kRestHigh)
    m_target.OnFullScreenScroll(vk::kNext, false, (y / kUnitsPerStep - 20) * speed / 100 + 1);
}

// From 100 up the index names a custom tool: 103 runs tool 3. Numbers from 17 to 99 reach the
// default branch and do nothing, as do negative ones.
void FullScreenJoystick::RunCommand(int index) {
  if (index >= 100) {
    m_target.OnFullScreenRunTool(index - 100);
    return;
  }
  switch (index) {
    case 0:
      m_target.OnFullScreenCommand(ids::ID_NEXT_PICTURE);
      break;
    case 1:
      m_target.OnFullScreenCommand(ids::ID_PREVIOUS_PICTURE);
      break;
    case 2:
      m_target.OnFullScreenCommand(ids::ID_QUIT_SLIDESHOW);
      break;
    case 3:
      m_target.OnFullScreenCommand(ids::ID_FS_JOY_ZOOM_IN);
      break;
    case 4:
      m_target.OnFullScreenCommand(ids::ID_FS_JOY_ZOOM_OUT);
      break;
    case 5:
      m_target.OnFullScreenCommand(ids::ID_FS_JOY_SMART);
      break;
    case 6:
      m_target.OnFullScreenCommand(ids::ID_FS_JOY_NORMAL);
      break;
    case 7:
      m_target.OnFullScreenCommand(ids::ID_GO_BACK);
      break;
    // The C key with whatever modifiers are held at that moment.
    case 8:
      m_keys.RunKey('C', Modifiers(QGuiApplication::queryKeyboardModifiers()));
      break;
    case 9:
      m_target.OnFullScreenCommand(ids::ID_FS_INFO_POPUP);
      break;
    case 10:
      m_keys.RunKey('S', 0);
      break;
    case 11:
      m_keys.RunKey('P', 0);
      break;
    case 12:
      m_keys.RunKey('Q', 0);
      break;
    case 13:
      m_keys.RunKey(vk::kMultiply, 0);
      break;
    case 14:
      m_keys.RunKey('A', 0);
      break;
    case 15:
      m_target.OnFullScreenCommand(ids::ID_PICTURE_INFORMATION);
      break;
    case 16:
      m_target.OnFullScreenCommand(ids::ID_FS_OPEN_URL);
      break;
    default:
      break;
  }
}
