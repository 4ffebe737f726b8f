// The pixel engine: every form on a small pair against values worked out by hand from the forms'
// definitions, at each input depth; the offset with and without crop; the Dubois anaglyph's fast
// fixed-point rows against the double-precision definition; and the colour matrix of the
// half-colour forms.
#include <gtest/gtest.h>

#include <QtCore/QRandomGenerator>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "plugins/stereo/colormatrix.h"
#include "plugins/stereo/pixelengine.h"
#include "tests/plugins/stereo/stereotestkit.h"

namespace {

using namespace duospec;
using stereo_test::MakePicture;
using stereo_test::Owned;
using stereo_test::PixelAt;
using stereo_test::Rgb;

// The pair: rows top first; in each row the left half's two pixels, then the right half's.
const std::vector<std::vector<Rgb>> kPair = {
    {{0, 0, 0}, {255, 255, 255}, {128, 64, 32}, {5, 15, 25}},           // top row (stored second)
    {{200, 100, 50}, {10, 20, 30}, {60, 70, 80}, {250, 240, 230}},      // bottom row (stored first)
};

struct Engine {
  DuospecSettings settings;
  DuboisMatrix dubois = BuiltInDuboisMatrix();
  ColorMatrixParams colors;
  Engine() {
    settings.imreDubAdjust = 20;
    colors.saturationOffset = SaturationOffsetFor(0.5);
    ColorMatrix::Build(colors);
  }
  HDIB run(HDIB dib, int form) const { return StereoPixelEngine(dib, form, EngineSettings{settings, dubois, colors}); }
};

// The output of a form as rows, top first.
std::vector<std::vector<Rgb>> rowsOf(HDIB dib) {
  std::vector<std::vector<Rgb>> rows;
  for (int y = 0; y < stereo_test::HeightOf(dib); ++y) {
    rows.emplace_back();
    for (int x = 0; x < stereo_test::WidthOf(dib); ++x) rows.back().push_back(PixelAt(dib, x, y));
  }
  return rows;
}

struct FormCase {
  const char *name;
  int form;
  std::vector<std::vector<Rgb>> expected;  // top row first
};

// Worked out by hand: Y = (30 R + 59 G + 11 B) / 100; the Dubois sums with the published matrix,
// e.g. red of the bottom-left pixel 0.437 x 200 + 0.449 x 100 + 0.164 x 50 - 0.011 x 60
// - 0.032 x 70 - 0.007 x 80 = 137.04; the half-colour matrix for a desaturation of 0.5.
const FormCase kForms[] = {
    {"colour: R1 G2 B2", kFormColor, {{{0, 64, 32}, {255, 15, 25}}, {{200, 70, 80}, {10, 240, 230}}}},
    {"rows: first on even stored rows", kFormRows, {{{128, 64, 32}, {5, 15, 25}}, {{200, 100, 50}, {10, 20, 30}}}},
    {"grey: Y1 Y2 Y2", kFormGray, {{{0, 79, 79}, {255, 13, 13}}, {{124, 68, 68}, {18, 241, 241}}}},
    {"yellow-blue: R1 G1 B2", kFormYellowBlue, {{{0, 0, 32}, {255, 255, 25}}, {{200, 100, 80}, {10, 20, 230}}}},
    {"red for green: R1 R2 B2", kFormRedForGreen, {{{0, 128, 32}, {255, 5, 25}}, {{200, 60, 80}, {10, 250, 230}}}},
    {"columns: first on even columns", kFormColumns, {{{0, 0, 0}, {5, 15, 25}}, {{200, 100, 50}, {250, 240, 230}}}},
    {"green-magenta: R2 G1 B2", kFormGreenMagenta, {{{128, 0, 32}, {5, 255, 25}}, {{60, 100, 80}, {250, 20, 230}}}},
    {"sub-pixels", kFormSubPixel, {{{0, 64, 0}, {5, 255, 25}}, {{200, 70, 50}, {250, 20, 230}}}},
    {"checkerboard", kFormCheckerboard, {{{128, 64, 32}, {255, 255, 255}}, {{200, 100, 50}, {250, 240, 230}}}},
    {"Dubois", kFormDubois, {{{0, 97, 30}, {255, 0, 0}}, {{137, 57, 75}, {6, 255, 253}}}},
    {"ImreDub: left red 120% of its green, right red its green", kFormImreDub,
     {{{0, 73, 32}, {255, 0, 0}}, {{102, 66, 79}, {12, 255, 253}}}},
    {"half colour", kFormHalfColor, {{{0, 72, 56}, {254, 13, 18}}, {{163, 68, 73}, {13, 241, 236}}}},
    {"half colour yellow-blue", kFormHalfColorYellowBlue, {{{0, 0, 56}, {254, 254, 18}}, {{163, 113, 73}, {13, 18, 236}}}},
    {"double height: rows of both in turn", kFormDoubleHeight,
     {{{128, 64, 32}, {5, 15, 25}}, {{0, 0, 0}, {255, 255, 255}}, {{60, 70, 80}, {250, 240, 230}}, {{200, 100, 50}, {10, 20, 30}}}},
    {"half frame: the pair as it is", kFormHalfFrame, kPair},
};

TEST(StereoPixelEngine, EveryFormGivesTheHandWorkedPixels) {
  const Engine engine;
  for (int bits : {24, 32, 8}) {
    Owned pair(MakePicture(kPair, bits));
    for (const FormCase &c : kForms) {
      Owned out(engine.run(pair.get(), c.form));
      ASSERT_TRUE(out) << c.name << " at " << bits << " bits";
      EXPECT_EQ(stereo_test::BitsOf(out.get()), bits == 8 ? 24 : bits) << c.name;
      EXPECT_EQ(rowsOf(out.get()), c.expected) << c.name << " at " << bits << " bits";
    }
  }
}

TEST(StereoPixelEngine, SixteenBitPairsAreWorkedOnTheirWidenedComponents) {
  // Components that 5 bits hold exactly; each form is then the 24-bit form's result packed back.
  const std::vector<std::vector<Rgb>> pair = {{{200, 96, 48}, {8, 16, 248}, {64, 72, 80}, {248, 240, 232}}};
  const Engine engine;
  Owned wide(MakePicture(pair, 24)), packed(MakePicture(pair, 16));
  for (const FormCase &c : kForms) {
    Owned expected(engine.run(wide.get(), c.form)), out(engine.run(packed.get(), c.form));
    ASSERT_TRUE(out) << c.name;
    EXPECT_EQ(stereo_test::BitsOf(out.get()), 16) << c.name;
    for (int x = 0; x < stereo_test::WidthOf(expected.get()); ++x) {
      for (int y = 0; y < stereo_test::HeightOf(expected.get()); ++y) {
        const Rgb e = PixelAt(expected.get(), x, y);
        EXPECT_EQ(PixelAt(out.get(), x, y), (Rgb{e.r & ~7, e.g & ~7, e.b & ~7})) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(StereoPixelEngine, SwapExchangesTheHalvesRoles) {
  Engine engine;
  engine.settings.swapLeftRight = true;
  Owned pair(MakePicture(kPair)), out(engine.run(pair.get(), kFormColor));
  // Red from the right half now, green and blue from the left.
  EXPECT_EQ(PixelAt(out.get(), 0, 1), (Rgb{60, 100, 50}));
  EXPECT_EQ(PixelAt(out.get(), 1, 1), (Rgb{250, 20, 30}));
}

TEST(StereoPixelEngine, OffsetShiftsTheHalvesAndCropKeepsTheirOverlap) {
  // A 400-pixel pair: the left half red (200), the right half green and blue (100, 50).
  auto colour = [](int x, int) { return x < 200 ? Rgb{200, 0, 0} : Rgb{0, 100, 50}; };
  Owned pair(stereo_test::MakeFilled(400, 2, 24, colour));
  Engine engine;
  engine.settings.background = RGB(9, 8, 7);
  struct Case {
    int offset;
    bool crop;
    int width;
    Rgb first, last;  // the colour-anaglyph pixel of the first and the last column
  } cases[] = {
      // The left half moves 10 to the right: its share is background at the start, the right
      // half's at the end.
      {10, false, 210, {9, 100, 50}, {200, 8, 7}},
      {-10, false, 210, {200, 8, 7}, {9, 100, 50}},
      {10, true, 190, {200, 100, 50}, {200, 100, 50}},
      {-10, true, 190, {200, 100, 50}, {200, 100, 50}},
      {0, false, 200, {200, 100, 50}, {200, 100, 50}},
  };
  for (const Case &c : cases) {
    engine.settings.offset = c.offset;
    engine.settings.crop = c.crop;
    Owned out(engine.run(pair.get(), kFormColor));
    ASSERT_TRUE(out) << c.offset << (c.crop ? " cropped" : "");
    EXPECT_EQ(stereo_test::WidthOf(out.get()), c.width) << c.offset;
    EXPECT_EQ(PixelAt(out.get(), 0, 0), c.first) << c.offset << (c.crop ? " cropped" : "");
    EXPECT_EQ(PixelAt(out.get(), c.width - 1, 0), c.last) << c.offset << (c.crop ? " cropped" : "");
  }
  engine.settings.offset = 200;
  engine.settings.crop = true;
  EXPECT_EQ(engine.run(pair.get(), kFormColor), nullptr) << "nothing is left when the offset is half the width";
  // The half frame ignores the offset.
  Owned frame(engine.run(pair.get(), kFormHalfFrame));
  EXPECT_EQ(stereo_test::WidthOf(frame.get()), 400);
}

TEST(StereoPixelEngine, PicturesItCannotReadGiveNoResult) {
  const Engine engine;
  Owned mono(AllocateDIB(4, 2, 1)), four(AllocateDIB(4, 2, 4));
  EXPECT_EQ(engine.run(mono.get(), kFormColor), nullptr);
  EXPECT_EQ(engine.run(four.get(), kFormColor), nullptr);
  EXPECT_EQ(engine.run(nullptr, kFormColor), nullptr);
  Owned pair(MakePicture(kPair));
  EXPECT_EQ(engine.run(pair.get(), 99), nullptr) << "an unknown form";
}

// --- The Dubois anaglyph's fixed-point rows ---

TEST(DuboisFixedPoint, TakesTheFinestScaleThatHoldsEveryWeight) {
  struct Case {
    const char *name;
    double largest;  // the weight put in place of the built-in 1.234
    int shift;
  } cases[] = {
      {"the built-in matrix", 1.234, 14},
      {"weights under 1", 0.999, 15},
      {"a weight of 15.9", 15.9, 11},
      {"a weight of -15.9", -15.9, 11},
      {"a weight of 16: no fixed point", 16.0, 0},
      {"not a number: no fixed point", std::nan(""), 0},
      {"infinite: no fixed point", HUGE_VAL, 0},
  };
  for (const Case &c : cases) {
    DuboisMatrix m = BuiltInDuboisMatrix();
    m[17] = c.largest;
    const DuboisFixedMatrix f = DuboisFixedPoint(m);
    EXPECT_EQ(f.shift, c.shift) << c.name;
    if (f.shift == 0) continue;
    for (std::size_t i = 0; i < m.size(); ++i)
      EXPECT_LE(std::fabs(f.weights[i] - m[i] * std::ldexp(1.0, f.shift)), 0.5) << c.name << ", weight " << i;
  }
}

bool WideRows() { return std::strcmp(DuboisRowInstructions(), "none") != 0; }

// Rows of pixels for both halves, blue, green, red bytes.
struct DuboisRows {
  int n = 0, rows = 0;
  std::vector<std::uint8_t> first, second;
  DuboisRows(int width, int height) : n(width), rows(height), first(std::size_t(width) * height * 3), second(first.size()) {}
  std::uint8_t *pixel(std::vector<std::uint8_t> &half, int x, int y) { return &half[(std::size_t(y) * n + x) * 3]; }
};

// The fast rows of `in` against the double-precision definition, channel by channel: at most 1
// apart, and equal wherever the exact sum lies further than the fixed point's worst-case error
// (765 / 2^shift) from a rounding boundary; with `exact` (weights that the fixed point holds
// exactly) equal everywhere.
void CheckDuboisRows(DuboisRows &in, const DuboisMatrix &m, bool exact = false) {
  const DuboisFixedMatrix f = DuboisFixedPoint(m);
  std::vector<std::uint8_t> out(in.first.size(), 0xEE);
  const std::ptrdiff_t stride = std::ptrdiff_t(in.n) * 3;
  if (!DuboisRows24(in.first.data(), in.second.data(), stride, out.data(), stride, in.n, in.rows, f)) {
    ADD_FAILURE() << "the rows were left to double precision";
    return;
  }
  const double bound = 765.0 / std::ldexp(1.0, f.shift) + 1e-9;
  for (int y = 0; y < in.rows; ++y) {
    for (int x = 0; x < in.n; ++x) {
      const std::uint8_t *a = in.pixel(in.first, x, y), *b = in.pixel(in.second, x, y);
      const int inputs[6] = {a[2], a[1], a[0], b[2], b[1], b[0]};
      for (int c = 0; c < 3; ++c) {
        const double *row = &m[std::size_t(c) * 6];
        double sum = 0;
        for (int i = 0; i < 6; ++i) sum += row[i] * inputs[i];
        const int expected = DuboisChannel(row, inputs[0], inputs[1], inputs[2], inputs[3], inputs[4], inputs[5]);
        const int got = out[(std::size_t(y) * in.n + x) * 3 + std::size_t(2 - c)];
        if (got == expected) continue;
        const double fromBoundary = std::fabs(sum - (std::floor(sum) + 0.5));
        if (std::abs(got - expected) > 1 || fromBoundary > bound || exact) {
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << got << " for " << expected << " (exact sum "
                        << sum << ", " << fromBoundary << " from a rounding boundary; the fixed point's bound " << bound << ")";
          return;
        }
      }
    }
  }
}

// The matrices the fast rows are checked with: the built-in one, one that puts every odd value
// of a channel on a rounding boundary (held exactly by the fixed point), ones with larger weights
// (a coarser scale), and random ones.
std::vector<std::pair<DuboisMatrix, bool>> DuboisTestMatrices() {
  std::vector<std::pair<DuboisMatrix, bool>> matrices;
  matrices.push_back({BuiltInDuboisMatrix(), false});
  DuboisMatrix boundaries{};
  boundaries[0] = boundaries[7] = boundaries[14] = 0.5;
  boundaries[3] = boundaries[10] = -1.25;
  boundaries[5] = -1.0 / 16384;  // the finest step, which puts sums just below a boundary
  matrices.push_back({boundaries, true});
  DuboisMatrix large = BuiltInDuboisMatrix();
  large[4] = 7.3;
  large[15] = -11.1;
  matrices.push_back({large, false});
  // The largest weights the fixed point takes: sums far outside 0..255 either way.
  DuboisMatrix extreme;
  for (std::size_t i = 0; i < extreme.size(); ++i) extreme[i] = i < 6 ? 15.9 : i < 12 ? -15.9 : (i % 2 ? 15.9 : -15.9);
  matrices.push_back({extreme, false});
  QRandomGenerator rng(27);
  for (int k = 0; k < 4; ++k) {
    DuboisMatrix random;
    for (double &w : random) w = rng.generateDouble() * 3.0 - 1.5;
    matrices.push_back({random, false});
  }
  return matrices;
}

TEST(DuboisRows, EveryValueOfEachChannelInTurnKeepsToTheBound) {
  // One row per input channel and background: the channel runs through 0..255 while the other
  // five stay at the background's values.
  QRandomGenerator rng(5);
  std::vector<std::array<std::uint8_t, 6>> backgrounds = {{0, 0, 0, 0, 0, 0}, {255, 255, 255, 255, 255, 255}};
  for (int k = 0; k < 6; ++k) {
    std::array<std::uint8_t, 6> b;
    for (auto &v : b) v = std::uint8_t(rng.bounded(256));
    backgrounds.push_back(b);
  }
  DuboisRows in(256, 6 * int(backgrounds.size()));
  for (int channel = 0; channel < 6; ++channel) {
    for (std::size_t k = 0; k < backgrounds.size(); ++k) {
      const int y = channel * int(backgrounds.size()) + int(k);
      for (int x = 0; x < in.n; ++x) {
        std::array<std::uint8_t, 6> v = backgrounds[k];
        v[std::size_t(channel)] = std::uint8_t(x);
        // Inputs in the order R1 G1 B1 R2 G2 B2; pixels are stored blue, green, red.
        std::uint8_t *a = in.pixel(in.first, x, y), *b = in.pixel(in.second, x, y);
        a[2] = v[0], a[1] = v[1], a[0] = v[2], b[2] = v[3], b[1] = v[4], b[0] = v[5];
      }
    }
  }
  if (!WideRows()) GTEST_SKIP() << "no wide instructions here";
  for (const auto &[m, exact] : DuboisTestMatrices()) CheckDuboisRows(in, m, exact);
}

TEST(DuboisRows, RandomPairsKeepToTheBoundAtEveryRowLength) {
  if (!WideRows()) GTEST_SKIP() << "no wide instructions here";
  QRandomGenerator rng(12);
  // Lengths around the step of eight and the last steps of a row.
  for (int n : {8, 9, 10, 15, 16, 17, 18, 19, 25, 33, 34, 35, 203, 4099}) {
    DuboisRows in(n, 7);
    for (auto *v : {&in.first, &in.second})
      for (auto &b : *v) b = std::uint8_t(rng.bounded(256));
    for (const auto &[m, exact] : DuboisTestMatrices()) CheckDuboisRows(in, m, exact);
  }
}

TEST(DuboisRows, RowsTheFixedPointCannotServeAreLeftToDoublePrecision) {
  std::uint8_t pixels[3 * 16] = {}, out[3 * 16] = {};
  DuboisMatrix huge = BuiltInDuboisMatrix();
  huge[0] = 40;
  EXPECT_FALSE(DuboisRows24(pixels, pixels, 0, out, 0, 16, 1, DuboisFixedPoint(huge)));
  EXPECT_FALSE(DuboisRows24(pixels, pixels, 0, out, 0, 7, 1, DuboisFixedPoint(BuiltInDuboisMatrix()))) << "a row of 7";
}

// The engine hands the columns both halves cover to the fast rows, with every offset, crop and
// swap: a 24-bit pair (fast rows) gives what the same pair at 32 bits (pixel by pixel) gives, equal
// where the fixed point holds the weights exactly and at most 1 apart otherwise.
TEST(StereoPixelEngine, DuboisAt24BitsMatchesThePixelByPixelEngine) {
  auto colour = [](int x, int y) {
    const std::uint32_t h = std::uint32_t(x * 7919 + y * 104729) * 2654435761u;
    return Rgb{int(h >> 24), int((h >> 16) & 255), int((h >> 8) & 255)};
  };
  Owned wide(stereo_test::MakeFilled(2 * 61, 5, 24, colour)), full(stereo_test::MakeFilled(2 * 61, 5, 32, colour));
  DuboisMatrix exact{};
  exact[0] = 0.5, exact[4] = 0.75, exact[9] = 1.25, exact[11] = -0.5, exact[15] = 0.25, exact[17] = 1.0;
  for (const DuboisMatrix &m : {exact, BuiltInDuboisMatrix()}) {
    Engine engine;
    engine.dubois = m;
    engine.settings.background = RGB(9, 200, 7);
    for (int offset : {0, 5, -5, 13, -13})
      for (bool crop : {false, true})
        for (bool swap : {false, true}) {
          engine.settings.offset = offset;
          engine.settings.crop = crop;
          engine.settings.swapLeftRight = swap;
          Owned a(engine.run(wide.get(), kFormDubois)), b(engine.run(full.get(), kFormDubois));
          ASSERT_TRUE(a && b);
          ASSERT_EQ(stereo_test::WidthOf(a.get()), stereo_test::WidthOf(b.get()));
          for (int y = 0; y < stereo_test::HeightOf(a.get()); ++y)
            for (int x = 0; x < stereo_test::WidthOf(a.get()); ++x) {
              const Rgb p = PixelAt(a.get(), x, y), q = PixelAt(b.get(), x, y);
              const int apart = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
              ASSERT_LE(apart, m == exact ? 0 : 1) << "offset " << offset << (crop ? " cropped" : "") << (swap ? " swapped" : "")
                                                   << " at " << x << "," << y << ": " << p << " for " << q;
            }
        }
  }
}

// The hand-worked Dubois pixels (all further than 0.2 from a rounding boundary) also come out of
// the fast rows: the same pair with each half 16 pixels wide.
TEST(StereoPixelEngine, HandWorkedDuboisPixelsComeOutOfTheFastRows) {
  std::vector<std::vector<Rgb>> rows;
  for (const auto &row : kPair) {
    rows.emplace_back();
    for (int half = 0; half < 2; ++half)
      for (int x = 0; x < 16; ++x) rows.back().push_back(row[std::size_t(2 * half + x % 2)]);
  }
  const FormCase &dubois = *std::find_if(std::begin(kForms), std::end(kForms), [](const FormCase &c) { return c.form == kFormDubois; });
  Owned pair(MakePicture(rows)), out(Engine().run(pair.get(), kFormDubois));
  ASSERT_TRUE(out);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(PixelAt(out.get(), x, y), dubois.expected[std::size_t(y)][std::size_t(x % 2)]) << x << "," << y;
}

TEST(ColorMatrix, HalfDesaturationHasTheKnownFixedWeights) {
  ColorMatrixParams p;
  p.saturationOffset = SaturationOffsetFor(0.5);
  EXPECT_EQ(p.saturationOffset, -50);
  ColorMatrix::Build(p);
  const std::int32_t expected[3][3] = {{42880, 10112, 10112}, {19968, 52736, 19968}, {2686, 2686, 35454}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(p.fixed[i][j], expected[i][j]) << i << "," << j;
  std::uint8_t red[3] = {0, 0, 255}, white[3] = {255, 255, 255};
  ColorMatrix::Apply(p, red);
  ColorMatrix::Apply(p, white);
  EXPECT_EQ((Rgb{red[2], red[1], red[0]}), (Rgb{166, 39, 39}));
  EXPECT_EQ((Rgb{white[2], white[1], white[0]}), (Rgb{254, 254, 254}));
  // Full colour leaves pixels as they are, up to the rounding of the hue steps; a desaturation far
  // out of range stays in bounds.
  ColorMatrixParams full;
  ColorMatrix::Build(full);
  std::uint8_t pixel[3] = {30, 140, 220};
  ColorMatrix::Apply(full, pixel);
  EXPECT_NEAR(pixel[2], 220, 1);
  EXPECT_NEAR(pixel[1], 140, 1);
  EXPECT_NEAR(pixel[0], 30, 1);
  ColorMatrixParams wild;
  wild.saturationOffset = SaturationOffsetFor(-1e9);
  ColorMatrix::Build(wild);
  ColorMatrix::Apply(wild, pixel);
}

}  // namespace
