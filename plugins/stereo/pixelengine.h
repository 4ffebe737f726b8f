// The stereo pixel engine: one output picture from the two halves of a side-by-side pair, each
// output pixel made from one pixel of the first (left-eye) picture and one of the second, for
// every anaglyph form and the interlaced forms, with the anaglyph offset, crop and background.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "imaging/dib.h"
#include "plugins/stereo/colormatrix.h"
#include "plugins/stereo/duospecsettings.h"

namespace duospec {

// The forms (the numbers the dispatcher passes).
enum EngineForm : int {
  kFormColor = 2,                // R1, G2, B2
  kFormRows = 3,                 // first picture on even rows, second on odd rows
  kFormGray = 5,                 // red Y1, green and blue Y2
  kFormYellowBlue = 6,           // R1, G1, B2
  kFormRedForGreen = 7,          // R1, R2 as green, B2
  kFormColumns = 8,              // first picture on even columns, second on odd
  kFormHalfColor = 10,           // both through the colour matrix, then R1', G2', B2'
  kFormGreenMagenta = 11,        // R2, G1, B2
  kFormDubois = 12,              // the Dubois matrix
  kFormSubPixel = 14,            // even columns R1, G2, B1; odd columns R2, G1, B2
  kFormImreDub = 15,             // left red from its green, right red from its green, then Dubois
  kFormHalfColorYellowBlue = 16, // both through the colour matrix, then R1', G1', B2'
  kFormCheckerboard = 17,        // second picture where row and column differ in parity
  kFormDoubleHeight = 18,        // rows of both pictures in turn, twice as many rows
  kFormHalfFrame = 20,           // each row: the first picture's row, then the second's
};

// What the engine reads besides the picture.
struct EngineSettings {
  const DuospecSettings &settings;  // swap, offset, crop, background, ImreDub adjustment
  const DuboisMatrix &dubois;
  const ColorMatrixParams &colors;
};

// A new picture (24 bits for 8-bit input, otherwise the input's depth), or null for input it
// cannot read (compressed, fewer than 8 bits) or when nothing would be left. The input is neither
// changed nor freed.
HDIB StereoPixelEngine(HDIB dib, int form, const EngineSettings &engine);

// One channel of the Dubois anaglyph from a row of the matrix: computed in double precision,
// clamped to 0..255, then rounded by adding 0.5.
std::uint8_t DuboisChannel(const double *row, int r1, int g1, int b1, int r2, int g2, int b2);

// The Dubois matrix in the fixed point of the fast rows: each weight times 2^shift, rounded to a
// 16-bit whole number, with the largest shift from 11 to 15 that holds every weight. A shift of 0
// means no fixed-point form (a weight of 16 or more): such a matrix is worked in double precision.
struct DuboisFixedMatrix {
  int shift = 0;
  std::array<std::int16_t, 18> weights{};
};
DuboisFixedMatrix DuboisFixedPoint(const DuboisMatrix &matrix);

// The Dubois anaglyph of `rows` rows of n pixels of two 24-bit half pictures into a 24-bit
// picture, in that fixed point, with the widest instructions the processor has. Strides are
// bytes from one row to the next, for the input (both halves share it) and for the output. False
// when the processor has no such instructions, the matrix no fixed-point form or the rows fewer
// than 8 pixels: the caller then works pixel by pixel in double precision. A channel differs
// from DuboisChannel's by 1 at most, and only where the exact sum lies within 765 / 2^shift of a
// rounding boundary (k + 0.5). Exposed for the benchmark, which names what it ran on.
bool DuboisRows24(const std::uint8_t *first, const std::uint8_t *second, std::ptrdiff_t inStride, std::uint8_t *out,
                  std::ptrdiff_t outStride, int n, int rows, const DuboisFixedMatrix &matrix);
// The instructions DuboisRows24 uses on this processor, or "none".
const char *DuboisRowInstructions();

}  // namespace duospec
