// The clocks of the time scale's play cursor.
#include "slideshow/timescaleclock.h"

#include <algorithm>

SystemTimeScaleClock::SystemTimeScaleClock() {
  m_elapsed.start();
  m_timer.setSingleShot(true);
  // The cursor is expected on time within a few milliseconds: a coarse timer may be 5 % late.
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, &TimeScaleClock::wake);
}

void SystemTimeScaleClock::WakeAfter(int ms) { m_timer.start(std::max(0, ms)); }

void SteppedTimeScaleClock::WakeAfter(int ms) {
  m_pending = m_now + std::max(0, ms) + (m_lateness ? std::max(0, m_lateness()) : 0);
}

void SteppedTimeScaleClock::Advance(qint64 ms) {
  const qint64 target = m_now + std::max<qint64>(0, ms);
  while (m_pending >= 0) {
    if (m_pending > target) break;
    m_now = std::max(m_now, m_pending);
    m_pending = -1;
    ++m_wakes;
    emit wake();  // the receiver usually asks for the next wake-up from here
  }
  m_now = target;
}
