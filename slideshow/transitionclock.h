// The clock that times a transition run. The engine reads it between frames; tests give the engine
// a clock that they move themselves, so that a run draws a known series of frames.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QtGlobal>

class TransitionClock {
 public:
  virtual ~TransitionClock() = default;
  // Marks the start of a run.
  virtual void Start() = 0;
  // Milliseconds since Start.
  virtual qint64 ElapsedMs() = 0;
};

// The real clock: a monotonic timer.
class ElapsedTimerClock : public TransitionClock {
 public:
  void Start() override { m_timer.start(); }
  qint64 ElapsedMs() override { return m_timer.isValid() ? m_timer.elapsed() : 0; }

 private:
  QElapsedTimer m_timer;
};
