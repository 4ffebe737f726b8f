// The colour matrix of the half-colour anaglyphs: a desaturation (with brightness and hue
// rotation steps, which the plug-in leaves neutral) built as a 4 x 4 matrix on row vectors
// (R, G, B, 1) after Haeberli's colour-matrix operations, and applied to pixels in 16.16 fixed
// point.
#pragma once

#include <cstdint>

namespace duospec {

struct ColorMatrixParams {
  int hueAngle = 0;           // degrees
  int saturationOffset = 0;   // percent: -100 grey, 0 unchanged
  int brightnessOffset = 0;   // percent
  float matrix[4][4] = {};
  std::int32_t fixed[4][4] = {};  // matrix x 65536, truncated
};

namespace ColorMatrix {
// Builds the matrix and its fixed-point form from the three offsets.
void Build(ColorMatrixParams &params);
// Changes one pixel given as its blue, green and red bytes.
void Apply(const ColorMatrixParams &params, std::uint8_t *bgr);
}  // namespace ColorMatrix

// The saturation offset for a desaturation factor: (1 - factor) x 100 truncated, minus 100.
int SaturationOffsetFor(double desaturation);

}  // namespace duospec
