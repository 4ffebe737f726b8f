// The built-in effects as row loops over 32-bit premultiplied pixels. Every effect writes every
// pixel of the output from the two canvases (the old and the new picture, each already placed on
// the background at the output's size), so a frame needs no clearing and allocates nothing.
#pragma once

#include <QtGui/QImage>
#include <cstdint>
#include <vector>

#include "slideshow/transitionparams.h"

// One frame to draw: `from` and `to` are the canvases, `out` the output; all three have the same
// size, format (ARGB32_Premultiplied) and row length. `scratch` is the engine's work buffer, sized
// when the output is created to 2 * (width + height) + 8 entries; `ranks` belongs to the effect's
// set-up (empty unless the effect fills it).
struct TransitionFrame {
  const QImage &from;
  const QImage &to;
  QImage &out;
  const TransitionParams &params;
  std::vector<int> &scratch;
  std::vector<std::uint16_t> &ranks;
};

// Draws the frame at a progress strictly between 0 and 1 (the engine itself copies the canvases
// at the two ends, so that a run starts and ends on the pictures exactly).
using TransitionRenderFn = void (*)(TransitionFrame &frame, double progress);
// Prepares what every frame of a run needs, once the output exists (null for most effects).
using TransitionPrepareFn = void (*)(TransitionFrame &frame);

namespace TransitionEffects {

void Fade(TransitionFrame &f, double p);
void Wipe(TransitionFrame &f, double p);
void Slide(TransitionFrame &f, double p);
void BarnDoors(TransitionFrame &f, double p);
void Iris(TransitionFrame &f, double p);
void BoxIn(TransitionFrame &f, double p);
void BoxOut(TransitionFrame &f, double p);
void BlindsHorizontal(TransitionFrame &f, double p);
void BlindsVertical(TransitionFrame &f, double p);
void Checkerboard(TransitionFrame &f, double p);
void RandomDissolve(TransitionFrame &f, double p);
void PrepareRandomDissolve(TransitionFrame &f);
void Pixelate(TransitionFrame &f, double p);
void ClockWipe(TransitionFrame &f, double p);
void ZoomIn(TransitionFrame &f, double p);
void ZoomOut(TransitionFrame &f, double p);

// The mix of two premultiplied pixels with a weight of 0 (all a) to 256 (all b), per channel
// rounded down: weight 128 gives the average.
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  const std::uint32_t inv = 256 - weight;
  const std::uint32_t rb = (((a & 0x00FF00FFu) * inv + (b & 0x00FF00FFu) * weight) >> 8) & 0x00FF00FFu;
  const std::uint32_t ag = (((a >> 8) & 0x00FF00FFu) * inv + ((b >> 8) & 0x00FF00FFu) * weight) & 0xFF00FF00u;
  return rb | ag;
}

// The weight of the new picture at a progress.
inline std::uint32_t MixWeight(double p) {
  return p <= 0 ? 0u : p >= 1 ? 256u : std::uint32_t(p * 256.0 + 0.5);
}

// Which pixels of a random dissolve have turned by a threshold of 0 to 65536: a fixed scatter of
// the pixel's position and the seed, so that a pixel that turned stays turned.
inline std::uint32_t DissolveRank(std::uint32_t x, std::uint32_t yHash) {
  std::uint32_t h = x * 0x9E3779B1u ^ yHash;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h & 0xFFFFu;
}
inline std::uint32_t DissolveRowHash(std::uint32_t y, std::uint32_t seed) { return y * 0x85EBCA77u + seed * 0xC2B2AE3Du; }

}  // namespace TransitionEffects
