// Building and applying the colour matrix, in single precision as the fixed-point values are
// defined by it.
#include "plugins/stereo/colormatrix.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace duospec {

namespace {

// Luminance weights of the saturation step.
constexpr float kRedWeight = 0.3086f, kGreenWeight = 0.6094f, kBlueWeight = 0.0820f;

using Matrix = float[4][4];

void identity(Matrix m) {
  std::memset(m, 0, sizeof(Matrix));
  for (int i = 0; i < 4; ++i) m[i][i] = 1;
}

// m = m x step.
void multiply(Matrix m, const Matrix step) {
  float out[4][4];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += m[i][k] * step[k][j];
      out[i][j] = sum;
    }
  std::memcpy(m, out, sizeof out);
}

void rotateX(Matrix m, float s, float c) {
  const Matrix r = {{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}};
  multiply(m, r);
}
void rotateY(Matrix m, float s, float c) {
  const Matrix r = {{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}};
  multiply(m, r);
}
void rotateZ(Matrix m, float s, float c) {
  const Matrix r = {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  multiply(m, r);
}

}  // namespace

namespace ColorMatrix {

void Build(ColorMatrixParams &p) {
  Matrix &m = p.matrix;
  identity(m);
  const float k = 1.0f + float(p.brightnessOffset) / 100.0f;
  const Matrix scale = {{k, 0, 0, 0}, {0, k, 0, 0}, {0, 0, k, 0}, {0, 0, 0, 1}};
  multiply(m, scale);

  const float t = 1.0f + float(p.saturationOffset) / 100.0f, u = 1.0f - t;
  const Matrix saturation = {{u * kRedWeight + t, u * kRedWeight, u * kRedWeight, 0},
                             {u * kGreenWeight, u * kGreenWeight + t, u * kGreenWeight, 0},
                             {u * kBlueWeight, u * kBlueWeight, u * kBlueWeight + t, 0},
                             {0, 0, 0, 1}};
  multiply(m, saturation);

  // The hue turns about the grey axis: the grey axis is brought onto z, turned, and brought back.
  const float angle = float(p.hueAngle) * 3.1415926f / 180.0f;
  const float r2 = 1.0f / std::sqrt(2.0f), r3 = 1.0f / std::sqrt(3.0f), c23 = std::sqrt(2.0f) / std::sqrt(3.0f);
  rotateX(m, r2, r2);
  rotateY(m, -r3, c23);
  rotateZ(m, std::sin(angle), std::cos(angle));
  rotateY(m, r3, c23);
  rotateX(m, -r2, r2);

  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // A desaturation far outside 0 to 1 (typed into a custom field) must not overflow.
      const double v = std::clamp(double(m[i][j]) * 65536.0, -2147483647.0, 2147483647.0);
      p.fixed[i][j] = std::isfinite(v) ? std::int32_t(v) : 0;
    }
}

void Apply(const ColorMatrixParams &p, std::uint8_t *bgr) {
  // Wide sums: a matrix built from an extreme desaturation would overflow 32 bits.
  const std::int64_t b = bgr[0], g = bgr[1], r = bgr[2];
  const auto &f = p.fixed;
  const std::int64_t red = (r * f[0][0] + g * f[1][0] + b * f[2][0]) / 65536;
  const std::int64_t green = (r * f[0][1] + g * f[1][1] + b * f[2][1]) / 65536;
  const std::int64_t blue = (r * f[0][2] + g * f[1][2] + b * f[2][2]) / 65536;
  bgr[2] = std::uint8_t(std::clamp<std::int64_t>(red, 0, 255));
  bgr[1] = std::uint8_t(std::clamp<std::int64_t>(green, 0, 255));
  bgr[0] = std::uint8_t(std::clamp<std::int64_t>(blue, 0, 255));
}

}  // namespace ColorMatrix

int SaturationOffsetFor(double desaturation) {
  const double percent = std::clamp((1.0 - desaturation) * 100.0, -1e6, 1e6);
  return std::isfinite(percent) ? int(percent) - 100 : 0;
}

}  // namespace duospec
