// The clock that drives the time scale's play cursor: it tells the time and wakes the control up
// once after a given wait. The program uses the system's monotonic clock and a precise timer;
// tests and benchmarks use a clock that moves only when told, so that an hour of play takes no
// time and every wake-up may come as late as the test wants.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QTimer>
#include <functional>

class TimeScaleClock : public QObject {
  Q_OBJECT
 public:
  ~TimeScaleClock() override = default;
  // Milliseconds on a clock that never goes back.
  virtual qint64 Now() const = 0;
  // One wake() after about ms milliseconds; a new request replaces the pending one.
  virtual void WakeAfter(int ms) = 0;
  virtual void CancelWake() = 0;

 signals:
  void wake();
};

// The real clock: QElapsedTimer for the time, a precise single-shot QTimer for the wake-up.
class SystemTimeScaleClock final : public TimeScaleClock {
  Q_OBJECT
 public:
  SystemTimeScaleClock();
  qint64 Now() const override { return m_elapsed.elapsed(); }
  void WakeAfter(int ms) override;
  void CancelWake() override { m_timer.stop(); }

 private:
  QElapsedTimer m_elapsed;
  QTimer m_timer;
};

// A clock whose time moves only through Advance: each wake-up that falls due on the way is
// delivered, late by what the lateness function says (0 when none is set), as a busy machine
// would deliver it.
class SteppedTimeScaleClock final : public TimeScaleClock {
  Q_OBJECT
 public:
  using Lateness = std::function<int()>;

  qint64 Now() const override { return m_now; }
  void WakeAfter(int ms) override;
  void CancelWake() override { m_pending = -1; }

  void SetLateness(Lateness lateness) { m_lateness = std::move(lateness); }
  // Moves the time forward by ms, delivering the wake-ups due on the way.
  void Advance(qint64 ms);
  // Wake-ups delivered so far.
  int Wakes() const { return m_wakes; }

 private:
  qint64 m_now = 0;
  qint64 m_pending = -1;
  int m_wakes = 0;
  Lateness m_lateness;
};
