// Keeps the desktop's screen saver off while it lives, through org.freedesktop.ScreenSaver on the
// session bus (Inhibit on creation, UnInhibit with the cookie on destruction). Without a session
// bus or such a service it does nothing.
#pragma once

#include <cstdint>

class ScreenSaverInhibitor {
 public:
  ScreenSaverInhibitor();
  ~ScreenSaverInhibitor();
  ScreenSaverInhibitor(const ScreenSaverInhibitor &) = delete;
  ScreenSaverInhibitor &operator=(const ScreenSaverInhibitor &) = delete;
  bool Active() const { return m_active; }

 private:
  std::uint32_t m_cookie = 0;
  bool m_active = false;
};
