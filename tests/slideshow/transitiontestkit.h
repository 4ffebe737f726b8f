// Helpers of the transition tests: generated pictures in which every pixel of the old picture
// differs from the same pixel of the new one, a clock the test moves, and one frame of an effect.
#pragma once

#include <QtGui/QImage>
#include <cstdint>
#include <functional>

#include "core/guid.h"
#include "slideshow/transitionclock.h"
#include "slideshow/transitionengine.h"

namespace transition_test {

// The old picture: red and green follow x and y, blue is 40.
QImage OldPicture(int width, int height);
// The new picture: blue is 220 everywhere, so no pixel equals the old picture's.
QImage NewPicture(int width, int height);

// The stored 32-bit value of a pixel (premultiplied for the engine's images).
inline std::uint32_t Pixel(const QImage &image, int x, int y) {
  return reinterpret_cast<const std::uint32_t *>(image.constScanLine(y))[x];
}

// Every clock reading moves the time on by a fixed step.
class StepClock : public TransitionClock {
 public:
  explicit StepClock(qint64 stepMs) : step(stepMs) {}
  void Start() override { now = 0; }
  qint64 ElapsedMs() override { return now += step; }
  qint64 step;
  qint64 now = 0;
};

// Sets the engine up with the two pictures and an output of the given size (the larger picture's
// when empty); false when a step fails.
bool Prepare(CTransitionEngine &engine, const GUID &id, const QImage &first, const QImage &second,
           const QString &parameters = QString(), QSize output = QSize());

// The frame at a progress, a copy.
QImage FrameAt(CTransitionEngine &engine, double progress);

// Records what the engine hands its frame sink.
struct FrameLog {
  QList<double> progress;
  QList<QImage> frames;  // deep copies, when kept
  QList<QRect> targets;
  bool keepFrames = false;
  std::function<void(int frameIndex)> during;
  CTransitionEngine::FrameSink Sink(CTransitionEngine &engine);
};

GUID IdOf(const char *registryName);

}  // namespace transition_test
