// Helpers of the transition tests.
#include "tests/slideshow/transitiontestkit.h"

#include "slideshow/transitiontable.h"

namespace transition_test {

// The mask keeps each channel within a byte, so the ramps wrap in larger pictures: at x = 86 red
// is 258 & 0xFF = 2.
QImage OldPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x * 3) & 0xFF, (y * 5) & 0xFF, 40));
  return image;
}

// Red falls with x and wraps below zero: x = 200 gives 0 and x = 201 gives 255.
QImage NewPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((200 - x) & 0xFF, (100 + y) & 0xFF, 220));
  return image;
}

// The steps run in this order and stop at the first failure, so later calls are not made on a
// half-prepared engine.
bool Prepare(CTransitionEngine &engine, const GUID &id, const QImage &first, const QImage &second,
           const QString &parameters, QSize output) {
  // Width and height are taken separately: 80x60 and 60x90 give 80x90, which is neither picture's
  // own size.
  if (output.isEmpty()) output = first.size().expandedTo(second.size());
  return engine.CreateTransform(id, parameters) && engine.SetInputPicture(true, first) &&
         engine.SetInputPicture(false, second) && engine.CreateOutputSurface(output.width(), output.height());
}

// A failed step yields a null image, which callers can test with isNull().
QImage FrameAt(CTransitionEngine &engine, double progress) {
  engine.SetProgress(progress);
  if (!engine.ExecuteStep()) return QImage();
  return engine.Output().copy();
}

CTransitionEngine::FrameSink FrameLog::Sink(CTransitionEngine &engine) {
  // The sink keeps references to this log and the engine, so both must outlive it.
  return [this, &engine](const QImage &frame, const QRect &target) {
    progress.append(engine.Progress());
    targets.append(target);
    if (keepFrames) frames.append(frame.copy());
    // Runs after the frame is recorded, so the callback finds it in the log under the index it
    // receives, counted from 0.
    if (during) during(int(progress.size()) - 1);
  };
}

// The match is case-sensitive; an unknown name gives a default GUID, not an error.
GUID IdOf(const char *registryName) {
  for (const TransitionEffect &effect : BuiltInTransitions())
    if (qstrcmp(effect.registryName, registryName) == 0) return effect.classId;
  return GUID();
}

}  // namespace transition_test
