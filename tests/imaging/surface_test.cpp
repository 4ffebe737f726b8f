// Off-screen surfaces: creation, drawing a packed bitmap (whole, part, scaled, with and without
// colour transforms), the surface's pixel value for a colour, and the colour key.
#include <gtest/gtest.h>

#include <QtGui/QImage>

#include "imaging/qimagebridge.h"
#include "imaging/surface.h"
#include "platform/scopedhook.h"
#include "tests/imaging/imagingtestkit.h"

using namespace imaging_test;

TEST(Surface, CreationFailsWithALogLineForImpossibleSizes) {
  QStringList lines;
  {
    // The hook refers to the list, so the list is declared outside the block and outlives it. The
    // successful creation must add no line, which leaves one for each of the two refusals.
    ScopedHook sink(SetSurfaceLogSink, [&](const QString &tag, const QString &text) { lines << tag + ' ' + text; });
    EXPECT_TRUE(CreateOffscreenSurface(64, 32, true));
    EXPECT_FALSE(CreateOffscreenSurface(0, 32, false));
    // 70000 x 70000 is 4,900,000,000 pixels, more than a 32-bit integer can count.
    EXPECT_FALSE(CreateOffscreenSurface(70000, 70000, false));
  }
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], "FSV Cannot create Offscreen surface (0 x 32)");
}

TEST(Surface, DrawsWholePicturesOneToOneAndPartsScaled) {
  auto surface = CreateOffscreenSurface(30, 20, false);
  // Red grows by 0x20 a column and green by 0x30 a row, so each pixel has its own colour: (2, 1)
  // is 0x403007. A wrong offset or a flipped row therefore changes the result.
  DibHolder dib(MakeDIB(6, 4, 24, [](int x, int y) { return std::uint32_t(x * 0x200000 + y * 0x3000 + 7); }));
  const QImage picture = DIBToQImage(dib.dib);
  ASSERT_EQ(BlitDIBToSurface(surface.get(), dib.dib, {}, false, nullptr, nullptr), kSurfaceOk);
  EXPECT_TRUE(SameColors(surface->image.copy(0, 0, 6, 4), picture));
  // The first column to the right of the picture is still black: without rectangles the bitmap is
  // drawn at its own size and not stretched over the surface.
  EXPECT_EQ(surface->image.pixel(6, 0), 0xFF000000u);
  // Right and bottom edges are exclusive, so 2 x 2 source pixels fill 4 x 4 target pixels. Target
  // (13, 13) is 3 pixels in, and 3 / 2 gives 1, hence source pixel (3, 2).
  const RECT src{2, 1, 4, 3}, dst{10, 10, 14, 14};
  ASSERT_EQ(BlitDIBToSurface(surface.get(), dib.dib, {}, false, &src, &dst), kSurfaceOk);
  EXPECT_EQ(surface->image.pixel(10, 10), picture.pixel(2, 1));
  EXPECT_EQ(surface->image.pixel(13, 13), picture.pixel(3, 2));
  EXPECT_EQ(BlitDIBToSurface(surface.get(), nullptr, {}, false, nullptr, nullptr), kSurfaceFail);
  EXPECT_EQ(BlitDIBToSurface(nullptr, dib.dib, {}, false, nullptr, nullptr), kSurfaceFail);
}

TEST(Surface, ColourTransformsApplyOnlyWhenAsked) {
  auto surface = CreateOffscreenSurface(4, 4, false);
  DibHolder dib(MakeDIB(4, 4, 24, [](int, int) { return 0x808080u; }));
  int settingsCalls = 0;
  // The settings hook paints red and the colour space below paints blue, so pixel (0, 0) tells
  // which of them ran last.
  ScopedHook settings(SetSurfaceColorSettings, [&](QImage &img) {
    ++settingsCalls;
    img.fill(Qt::red);
  });
  BlitDIBToSurface(surface.get(), dib.dib, {}, false, nullptr, nullptr);
  EXPECT_EQ(settingsCalls, 0) << "neither a colour space nor the flag: no colour management";
  EXPECT_EQ(surface->image.pixel(0, 0), 0xFF808080u);
  BlitDIBToSurface(surface.get(), dib.dib, {}, true, nullptr, nullptr);
  EXPECT_EQ(settingsCalls, 1);
  EXPECT_EQ(surface->image.pixel(0, 0), 0xFFFF0000u);
  // The flag stays set here, so the settings would run again if the colour space did not take
  // precedence.
  BlitDIBToSurface(surface.get(), dib.dib, [](QImage &img) { img.fill(Qt::blue); }, true, nullptr, nullptr);
  EXPECT_EQ(settingsCalls, 1) << "a colour space takes the place of the settings";
  EXPECT_EQ(surface->image.pixel(0, 0), 0xFF0000FFu);
}

TEST(Surface, PixelValuesFollowTheSurfaceFormat) {
  // The 16-bit format holds 5 bits of red, 6 of green and 5 of blue: pure red is 31 << 11 = 0xF800
  // and pure green is 63 << 5 = 0x07E0.
  auto s16 = CreateOffscreenSurface(2, 2, false, QImage::Format_RGB16);
  auto s32 = CreateOffscreenSurface(2, 2, false, QImage::Format_RGB32);
  EXPECT_EQ(MatchSurfaceColor(s16.get(), RGB(255, 255, 255)), 0xFFFFu);
  EXPECT_EQ(MatchSurfaceColor(s16.get(), RGB(255, 0, 0)), 0xF800u);
  EXPECT_EQ(MatchSurfaceColor(s32.get(), RGB(255, 255, 255)), 0xFFFFFFFFu);
  // RGB() keeps red in its lowest byte, giving 0x030201, while the surface pixel has red above
  // blue, so the bytes must be reordered and not copied.
  EXPECT_EQ(MatchSurfaceColor(s32.get(), RGB(1, 2, 3)), 0xFF010203u);
  // The pixel used for the probe is put back.
  EXPECT_EQ(s32->image.pixel(0, 0), 0xFF000000u);
  // For CLR_NONE the result is whatever pixel (0, 0) holds, so a recognisable value is put there
  // first.
  s32->image.setPixel(0, 0, 0xFF123456u);
  EXPECT_EQ(MatchSurfaceColor(s32.get(), CLR_NONE), 0xFF123456u);
  EXPECT_EQ(MatchSurfaceColor(nullptr, RGB(1, 1, 1)), kNoSurfacePixel);

  // With kNoSurfacePixel the key is worked out from the colour. A given pixel value, as in the
  // second call, is stored as it is and the colour has no effect.
  EXPECT_EQ(SetSurfaceColorKey(s16.get(), RGB(0, 255, 0), kNoSurfacePixel), kSurfaceOk);
  EXPECT_TRUE(s16->hasColorKey);
  EXPECT_EQ(s16->colorKey, 0x07E0u);
  EXPECT_EQ(SetSurfaceColorKey(s16.get(), RGB(0, 255, 0), 0x1234), kSurfaceOk);
  EXPECT_EQ(s16->colorKey, 0x1234u);
}
