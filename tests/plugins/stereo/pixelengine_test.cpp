// The pixel engine: every form on a small pair against values worked out by hand from the forms'
// definitions, at each input depth; the offset with and without crop; the exact Dubois sums of
// the wide instructions; and the colour matrix of the half-colour forms.
#include <gtest/gtest.h>

#include <QtCore/QRandomGenerator>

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

// The wide instructions' sums decide every pixel as the double-precision definition does, also
// where a sum lies exactly on a rounding boundary (a weight of 0.5 makes every odd value one).
TEST(StereoPixelEngine, WideDuboisRowsEqualThePixelByPixelDefinition) {
  QRandomGenerator rng(12);
  const int n = 203;
  std::vector<std::uint8_t> first(std::size_t(n) * 3), second(std::size_t(n) * 3), out(std::size_t(n) * 3);
  for (auto *v : {&first, &second})
    for (auto &b : *v) b = std::uint8_t(rng.bounded(256));
  DuboisMatrix boundaries{};
  boundaries[0] = 0.5;
  boundaries[7] = 0.5;
  boundaries[14] = 0.5;
  DuboisMatrix odd = BuiltInDuboisMatrix();
  odd[4] = 1.5;
  for (const DuboisMatrix &m : {BuiltInDuboisMatrix(), boundaries, odd}) {
    if (!DuboisRow24(first.data(), second.data(), out.data(), n, m)) GTEST_SKIP() << "no wide instructions here";
    for (int x = 0; x < n; ++x) {
      const std::uint8_t *a = &first[std::size_t(x) * 3], *b = &second[std::size_t(x) * 3];
      for (int c = 0; c < 3; ++c) {
        const std::uint8_t expected = DuboisChannel(&m[std::size_t(c) * 6], a[2], a[1], a[0], b[2], b[1], b[0]);
        ASSERT_EQ(out[std::size_t(x) * 3 + std::size_t(2 - c)], expected) << "pixel " << x << " channel " << c;
      }
    }
  }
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
