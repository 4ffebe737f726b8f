// What the metafile player draws: shapes at their mapped places under every mapping mode and
// world transform, saved and restored state, the object table, clipping, text, bitmaps of every
// depth and the raster operations, checked by pixels of the rendered picture.
#include <gtest/gtest.h>

#include "imaging/metafile.h"
#include "imaging/metafiledc.h"
#include "tests/imaging/metafilewriter.h"

using namespace metafile_test;

namespace {

// Colours exist in two byte orders here. Metafile records take a COLORREF, which keeps red in the
// low byte, so kBlue is 0x00FF0000; rendered pixels are QRgb, where that same value would be red.
// Constants passed to the writers therefore cannot be compared with pixels, and the qRgb forms
// exist for that.
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
const QRgb kRedRgb = qRgb(255, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// An enhanced metafile whose frame is 100 x 100 reference pixels (10 pixels per mm).
EmfWriter Emf100() { return EmfWriter(QRect(0, 0, 100, 100), QRect(0, 0, 1000, 1000)); }

bool IsRed(QRgb c) { return Near(c, kRedRgb, 40); }

// Checks that (x0..x1, y0..y1) of a 100 x 100 render is red and its surroundings are not.
void ExpectRedBox(const QImage &image, int x0, int y0, int x1, int y1, const char *name) {
  // Samples stay two or three pixels away from each edge, so a one-pixel outline or a rounding
  // difference does not decide the result. x1 and y1 are exclusive: for 20, 30, 60, 70 the inner
  // probes are (22, 32) and (57, 67), the outer ones x = 17 and 63, y = 27 and 73. A box therefore
  // needs more than three pixels of margin inside the image, or a probe reads outside it and
  // proves nothing.
  const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
  EXPECT_TRUE(IsRed(image.pixel(mx, my))) << name << " centre";
  EXPECT_TRUE(IsRed(image.pixel(x0 + 2, y0 + 2))) << name << " top-left inside";
  EXPECT_TRUE(IsRed(image.pixel(x1 - 3, y1 - 3))) << name << " bottom-right inside";
  EXPECT_FALSE(IsRed(image.pixel(x0 - 3, my))) << name << " left outside";
  EXPECT_FALSE(IsRed(image.pixel(x1 + 3, my))) << name << " right outside";
  EXPECT_FALSE(IsRed(image.pixel(mx, y0 - 3))) << name << " above";
  EXPECT_FALSE(IsRed(image.pixel(mx, y1 + 3))) << name << " below";
}

// A plain metafile numbers objects by the lowest free slot, so selecting 0 is right as long as the
// writer passed in has created no object yet. Clip records may come first, since they take no
// slot; an object created afterwards gets slot 1.
WmfWriter RedBrush(WmfWriter w = {}) { return w.createBrush(0, kRed).selectObject(0); }
// Enhanced records name their handle themselves, so the brush is always 1 here. Callers that add
// more objects after this must choose another number.
EmfWriter RedBrush(EmfWriter w) { return w.createBrush(1, 0, kRed).selectObject(1); }

}  // namespace

TEST(MetafileDraw, FilledRectangleLandsAtItsMappedPlace) {
  const struct {
    const char *name;
    QByteArray bytes;
  } cases[] = {
      {"placeable", RedBrush().rectangle(25, 25, 75, 75).placeable(QRect(0, 0, 100, 100))},
      {"placeable with an offset box", RedBrush().rectangle(1025, 525, 1075, 575).placeable(QRect(1000, 500, 100, 100))},
      {"plain with a window", RedBrush().setMapMode(8).setWindowExt(100, 100).rectangle(25, 25, 75, 75).plain()},
      {"enhanced", RedBrush(Emf100()).rectangle(25, 25, 75, 75).bytes()},
  };
  // The render is twice the size of the 100 x 100 picture, so 25 to 75 becomes 50 to 150. The
  // offset box gives the same result because its origin is subtracted first: (1025 - 1000) * 2 =
  // 50 and (525 - 500) * 2 = 50. The probe at (10, 10) shows that undrawn parts stay white.
  for (const auto &c : cases) {
    const QImage image = Render(c.bytes, 200, 200);
    ExpectRedBox(image, 50, 50, 150, 150, c.name);
    EXPECT_TRUE(Near(image.pixel(10, 10), kWhite)) << c.name;
  }
}

TEST(MetafileDraw, MappingModesPutTheSameRectangleInTheSamePixels) {
  // Every case draws device pixels (20, 30) - (60, 70) of a 100 x 100 picture.
  const auto inch = [] { return EmfWriter(QRect(0, 0, 100, 100), QRect(0, 0, 2540, 2540), {1000, 1000}, {254, 254}); };
  // Logical coordinates are worked back from the wanted pixels. With origins, x = 200 gives (200 -
  // 100) * 100 / 1000 + 10 = 20. Isotropic has the scales 0.1 and 0.2 to choose from and must use
  // the smaller for both axes, so y = 300 gives 30, not 60. Metric and English modes have y
  // pointing up, hence the negative y values. Extents set before the switch to mode 8 must leave
  // no trace, so that case draws in plain pixels.
  const struct {
    const char *name;
    QByteArray bytes;
  } cases[] = {
      {"text", RedBrush(Emf100()).setMapMode(1).rectangle(20, 30, 60, 70).bytes()},
      {"anisotropic", RedBrush(Emf100()).setMapMode(8).setWindowExt(1000, 1000).setViewportExt(100, 100).rectangle(200, 300, 600, 700).bytes()},
      {"anisotropic with origins",
       RedBrush(Emf100()).setMapMode(8).setWindowExt(1000, 1000).setViewportExt(100, 100).setWindowOrg(100, 100).setViewportOrg(10, 10).rectangle(200, 300, 600, 700).bytes()},
      {"isotropic keeps units square",
       RedBrush(Emf100()).setMapMode(7).setWindowExt(1000, 500).setViewportExt(100, 100).rectangle(200, 300, 600, 700).bytes()},
      {"extents ignored outside the scalable modes",
       RedBrush(Emf100()).setWindowExt(1000, 1000).setViewportExt(100, 100).setMapMode(8).rectangle(20, 30, 60, 70).bytes()},
      {"high metric", RedBrush(Emf100()).setMapMode(3).rectangle(200, -300, 600, -700).bytes()},
      {"low metric", RedBrush(Emf100()).setMapMode(2).rectangle(20, -30, 60, -70).bytes()},
      {"low english", RedBrush(inch()).setMapMode(4).rectangle(20, -30, 60, -70).bytes()},
      {"high english", RedBrush(inch()).setMapMode(5).rectangle(200, -300, 600, -700).bytes()},
      {"twips", RedBrush(inch()).setMapMode(6).rectangle(288, -432, 864, -1008).bytes()},
      {"placeable whose window differs from its box",
       RedBrush().setWindowOrg(1000, 1000).setWindowExt(400, 400).rectangle(1080, 1120, 1240, 1280).placeable(QRect(0, 0, 100, 100))},
      {"plain with the y axis up", RedBrush().setMapMode(8).setWindowOrg(0, 100).setWindowExt(100, -100).rectangle(20, 70, 60, 30).plain()},
      {"plain viewport records leave the picture in its frame",
       RedBrush().setMapMode(8).setWindowExt(100, 100).setViewportExt(5000, 5000).rectangle(20, 30, 60, 70).plain()},
  };
  // One expected box serves the whole table, so a new case must be given coordinates that map to
  // (20, 30) - (60, 70) in a 100 x 100 render.
  for (const auto &c : cases) ExpectRedBox(Render(c.bytes, 100, 100), 20, 30, 60, 70, c.name);
}

// Order shows in where the offset of 10 ends up. Multiplying before the current transform scales
// first and moves second, so x = 0 gives 0 * 2 + 10 = 10; multiplying after it moves first and
// scales second, giving (0 + 10) * 2 = 20. The quarter turn maps x' = 80 - y and y' = x, so y from
// 10 to 30 becomes x' from 50 to 70.
TEST(MetafileDraw, WorldTransformsComposeInTheirOrder) {
  const struct {
    const char *name;
    QByteArray bytes;
    QRect expected;
  } cases[] = {
      {"set", RedBrush(Emf100()).setWorldTransform(2, 0, 0, 2, 10, 10).rectangle(0, 0, 20, 20).bytes(), QRect(10, 10, 40, 40)},
      {"multiplied before the current one",
       RedBrush(Emf100()).setWorldTransform(1, 0, 0, 1, 10, 0).modifyWorldTransform(2, 0, 0, 2, 0, 0, 2).rectangle(0, 20, 10, 40).bytes(),
       QRect(10, 40, 20, 40)},
      {"multiplied after the current one",
       RedBrush(Emf100()).setWorldTransform(1, 0, 0, 1, 10, 0).modifyWorldTransform(2, 0, 0, 2, 0, 0, 3).rectangle(0, 20, 10, 40).bytes(),
       QRect(20, 40, 20, 40)},
      {"reset to identity", RedBrush(Emf100()).setWorldTransform(3, 0, 0, 3, 5, 5).modifyWorldTransform(0, 0, 0, 0, 0, 0, 1).rectangle(20, 30, 60, 70).bytes(),
       QRect(20, 30, 40, 40)},
      {"quarter turn", RedBrush(Emf100()).setWorldTransform(0, 1, -1, 0, 80, 0).rectangle(20, 10, 60, 30).bytes(), QRect(50, 20, 20, 40)},
  };
  for (const auto &c : cases) {
    const QImage image = Render(c.bytes, 100, 100);
    // Right and bottom are computed as left + width and top + height because QRect::right() and
    // bottom() return the last pixel inside, one less than the exclusive edge that ExpectRedBox
    // takes.
    ExpectRedBox(image, c.expected.left(), c.expected.top(), c.expected.left() + c.expected.width(),
                 c.expected.top() + c.expected.height(), c.name);
  }
}

TEST(MetafileDraw, SaveAndRestoreBringBackObjectsMappingAndClip) {
  // Creation order fixes the slots: red is 0, blue is 1 and green is 2. Every case selects red
  // before its first saveDC, so a red centre means that the saved brush came back.
  const auto brushes = [] { return WmfWriter().createBrush(0, kRed).createBrush(0, kBlue).createBrush(0, kGreen); };
  // Each case changes something after saving that would spoil the centre if it survived. A window
  // origin left at 50 would move the rectangle to -25..25, a leftover 10 x 10 clip would hide it,
  // and a leftover shift of 40 would start it at x = 65. The absolute restore names level 1 while
  // two are saved, so going back one level only would show blue. Asking for two levels when one is
  // saved must change nothing, so blue stays selected there.
  const struct {
    const char *name;
    QByteArray bytes;
    QRgb centre;
  } cases[] = {
      {"relative restore", brushes().selectObject(0).saveDC().selectObject(1).setWindowOrg(50, 50).restoreDC(-1).rectangle(25, 25, 75, 75).placeable(QRect(0, 0, 100, 100)), kRedRgb},
      {"absolute restore", brushes().selectObject(0).saveDC().selectObject(1).saveDC().selectObject(2).restoreDC(1).rectangle(25, 25, 75, 75).placeable(QRect(0, 0, 100, 100)), kRedRgb},
      {"restore deeper than saved is ignored", brushes().selectObject(0).saveDC().selectObject(1).restoreDC(-2).rectangle(25, 25, 75, 75).placeable(QRect(0, 0, 100, 100)), qRgb(0, 0, 255)},
      {"clip restored", brushes().selectObject(0).saveDC().intersectClipRect(0, 0, 10, 10).restoreDC(-1).rectangle(25, 25, 75, 75).placeable(QRect(0, 0, 100, 100)), kRedRgb},
      {"enhanced relative restore",
       Emf100().createBrush(1, 0, kRed).createBrush(2, 0, kBlue).selectObject(1).saveDC().selectObject(2).setWorldTransform(1, 0, 0, 1, 40, 0).restoreDC(-1).rectangle(25, 25, 75, 75).bytes(),
       kRedRgb},
  };
  for (const auto &c : cases) {
    const QImage image = Render(c.bytes, 100, 100);
    EXPECT_TRUE(Near(image.pixel(50, 50), c.centre, 40)) << c.name << " " << std::hex << image.pixel(50, 50);
    // (90, 50) lies right of the rectangle when the mapping is back in place. It catches a drawing
    // left shifted, such as the enhanced case whose leftover shift would cover x from 65 to 115.
    EXPECT_TRUE(Near(image.pixel(90, 50), kWhite)) << c.name;
  }
}

TEST(MetafileDraw, ObjectTableSelectionRules) {
  // A failed selection must keep the previous object, so these cases select red first and then try
  // something invalid; black, blue or white in the centre would mean that the selection was lost
  // or replaced. The number given to plain() is the object count in the header: with plain(1) two
  // brushes are created all the same, and slot 1 must still be usable. Stock handles carry the
  // high bit and are not looked up in the table.
  const struct {
    const char *name;
    QByteArray bytes;
    QRgb centre;
  } cases[] = {
      {"a deleted object leaves the selection", WmfWriter().createBrush(0, kRed).selectObject(0).createBrush(0, kBlue).deleteObject(1).selectObject(1).rectangle(25, 25, 75, 75).plain(), kRedRgb},
      {"an index past the table leaves the selection", WmfWriter().createBrush(0, kRed).selectObject(0).selectObject(500).rectangle(25, 25, 75, 75).plain(2), kRedRgb},
      {"a new object takes the lowest free slot",
       WmfWriter().createBrush(0, kRed).createBrush(0, kBlue).deleteObject(0).createBrush(0, kGreen).selectObject(0).rectangle(25, 25, 75, 75).plain(),
       qRgb(0, 255, 0)},
      {"a table fuller than the header says grows", WmfWriter().createBrush(0, kBlue).createBrush(0, kRed).selectObject(1).rectangle(25, 25, 75, 75).plain(1), kRedRgb},
      {"enhanced deleted handle", Emf100().createBrush(1, 0, kRed).selectObject(1).createBrush(2, 0, kBlue).deleteObject(2).selectObject(2).rectangle(25, 25, 75, 75).bytes(), kRedRgb},
      {"enhanced stock black brush", Emf100().createBrush(1, 0, kRed).selectObject(1).selectObject(0x80000004u).rectangle(25, 25, 75, 75).bytes(), qRgb(0, 0, 0)},
      {"enhanced stock hollow brush", Emf100().createBrush(1, 0, kRed).selectObject(1).selectObject(0x80000005u).rectangle(25, 25, 75, 75).bytes(), kWhite},
  };
  // The plain metafiles have no window: their drawing (the rectangle) is the picture.
  for (const auto &c : cases) EXPECT_TRUE(Near(Render(c.bytes, 100, 100).pixel(50, 50), c.centre, 40)) << c.name;
}

TEST(MetafileDraw, ClippingRectanglesRegionsAndPaths) {
  // The clip is recorded before the brush and the rectangle, so it is in force when the drawing
  // comes. The rectangle covers the whole picture, which leaves the clip as the one thing that can
  // keep a pixel white.
  const auto full = [](WmfWriter w) { return RedBrush(std::move(w)).rectangle(0, 0, 100, 100).placeable(QRect(0, 0, 100, 100)); };
  // A region takes an object slot like a brush, so after RedBrush it is slot 1. Selecting an empty
  // region with mode 5 removes the clip instead of hiding everything: (80, 50) lies outside the
  // left half selected before and must turn red. Mode 4 subtracts the left half from the unclipped
  // picture, so red and white change sides. For the elliptical path, (3, 3) is about 66 pixels
  // from the centre, beyond the radius of 50.
  const struct {
    const char *name;
    QByteArray bytes;
    QPoint red, white;
  } cases[] = {
      {"intersect", full(WmfWriter().intersectClipRect(25, 25, 75, 75)), {50, 50}, {10, 10}},
      {"exclude", full(WmfWriter().excludeClipRect(25, 25, 75, 75)), {10, 10}, {50, 50}},
      {"region", RedBrush().createRegion(QRect(0, 0, 50, 100)).selectClipRegion(1).rectangle(0, 0, 100, 100).placeable(QRect(0, 0, 100, 100)),
       {20, 50}, {80, 50}},
      {"enhanced region", RedBrush(Emf100()).selectClipRegion({QRect(0, 0, 50, 100)}, 5).rectangle(0, 0, 100, 100).bytes(), {20, 50}, {80, 50}},
      {"enhanced region reset",
       RedBrush(Emf100()).selectClipRegion({QRect(0, 0, 50, 100)}, 5).selectClipRegion({}, 5).rectangle(0, 0, 100, 100).bytes(), {80, 50}, {200, 200}},
      {"enhanced region difference",
       RedBrush(Emf100()).selectClipRegion({QRect(0, 0, 50, 100)}, 4).rectangle(0, 0, 100, 100).bytes(), {80, 50}, {20, 50}},
      {"enhanced clip path", RedBrush(Emf100()).beginPath().ellipse(0, 0, 100, 100).endPath().selectClipPath(5).rectangle(0, 0, 100, 100).bytes(), {50, 50}, {3, 3}},
  };
  for (const auto &c : cases) {
    const QImage image = Render(c.bytes, 100, 100);
    EXPECT_TRUE(IsRed(image.pixel(c.red))) << c.name;
    // A white point outside the image, such as (200, 200), means that the case has no pixel
    // expected to stay white.
    if (image.rect().contains(c.white)) {
      EXPECT_TRUE(Near(image.pixel(c.white), kWhite)) << c.name;
    }
  }
}

TEST(MetafileDraw, PlayingIntoARectangleStaysInsideIt) {
  // The rectangle reaches 50 units past the frame on each side, so without clipping to the target
  // it would paint well beyond it. That is what the white probes below look for.
  const QByteArray bytes = RedBrush(Emf100()).rectangle(-50, -50, 150, 150).bytes();
  HENHMETAFILE mf = LoadMetafileFromBytes(reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()));
  // A null handle ends the test here, before anything needs releasing. The later checks are
  // EXPECT, which carry on after a failure, so DeleteMetafile at the end is still reached.
  ASSERT_NE(mf, nullptr);
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the pixels are read and before the image is filled
    // again.
    QPainter painter(&image);
    painter.translate(10, 0);  // the painter's own transform applies too
    // The target starts at x = 40, and the painter's shift of 10 moves it to 50..150; vertically
    // it is 50..150 already. Red is expected at (52, 52) and white at x = 47, at y = 45 and at
    // (153, 155), all just outside.
    EXPECT_TRUE(PlayMetafile(painter, mf, QRectF(40, 50, 100, 100)));
    // A target without width has no scale to map to, so playing reports false. The pixel checks
    // come after this call and would also show anything it drew.
    EXPECT_FALSE(PlayMetafile(painter, mf, QRectF(0, 0, 0, 10)));
  }
  EXPECT_TRUE(IsRed(image.pixel(100, 100)));
  EXPECT_TRUE(IsRed(image.pixel(52, 52)));
  EXPECT_TRUE(Near(image.pixel(47, 100), kWhite));
  EXPECT_TRUE(Near(image.pixel(100, 45), kWhite));
  EXPECT_TRUE(Near(image.pixel(153, 155), kWhite));
  // A painter's own clip stays in force.
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    // The clip has two pieces, x 0..89 and 120..129, because a player that kept only their
    // bounding box would pass a test with a single rectangle. The gap at 100 must stay white, and
    // so must 140, which is inside the target but beyond the second piece.
    painter.setClipRegion(QRegion(0, 0, 90, 200) + QRegion(120, 0, 10, 200));
    PlayMetafile(painter, mf, QRectF(50, 50, 100, 100));
  }
  EXPECT_TRUE(IsRed(image.pixel(85, 100)));
  EXPECT_TRUE(Near(image.pixel(100, 100), kWhite));
  EXPECT_TRUE(IsRed(image.pixel(125, 100)));
  EXPECT_TRUE(Near(image.pixel(140, 100), kWhite));
  DeleteMetafile(mf);
}

TEST(MetafileDraw, TextInksInsideItsBox) {
  // The picture is 200 x 100 pixels at ten pixels per millimetre and is rendered at that size, so
  // record coordinates are also pixel coordinates in the boxes below.
  const auto emf = [] { return EmfWriter(QRect(0, 0, 200, 100), QRect(0, 0, 2000, 1000)); };
  // The boxes follow from the reference point and the alignment. Right-bottom text at (150, 60)
  // must end there, so nothing may appear from x = 153 on. Baseline text at y = 50 has no
  // descenders in "Hello", so the area from y = 58 stays empty. An angle of 900 is in tenths of a
  // degree: the text runs upward from (100, 90) with its letter tops to the left, leaving x from
  // 105 on empty.
  const struct {
    const char *name;
    QByteArray bytes;
    QRect inkInside;   // where the text must leave ink
    QRect noInk;       // where it must not
  } cases[] = {
      {"left top", emf().createFont(1, -20, "DejaVu Sans").selectObject(1).extTextOutW(10, 10, "Hello").bytes(), QRect(10, 10, 140, 26), QRect(0, 45, 200, 55)},
      {"right bottom", emf().createFont(1, -20, "DejaVu Sans").selectObject(1).setTextAlign(2 | 8).extTextOutW(150, 60, "Hello").bytes(), QRect(60, 36, 91, 25),
       QRect(153, 0, 47, 100)},
      {"centred baseline", emf().createFont(1, -20, "DejaVu Sans").selectObject(1).setTextAlign(6 | 24).extTextOutW(100, 50, "Hello").bytes(), QRect(60, 30, 80, 21),
       QRect(0, 58, 200, 42)},
      {"turned a quarter", emf().createFont(1, -20, "DejaVu Sans", 400, 900).selectObject(1).setTextAlign(24).extTextOutW(100, 90, "Hello").bytes(),
       QRect(80, 20, 21, 71), QRect(105, 0, 95, 100)},
      {"eight-bit text of a plain metafile", WmfWriter().setMapMode(8).setWindowExt(200, 100).createFont(-20, "DejaVu Sans").selectObject(0).textOut(10, 10, "Hello").plain(),
       QRect(10, 10, 140, 26), QRect(0, 45, 200, 55)},
  };
  for (const auto &c : cases) {
    const QImage image = Render(c.bytes, 200, 100);
    // Ink is counted instead of compared with an exact picture, since glyph shapes and smoothing
    // vary with the font engine. More than 20 pixels proves that text is there, and the empty area
    // proves that it was not placed elsewhere on that side.
    EXPECT_GT(CountPixels(image, c.inkInside, IsInk), 20) << c.name;
    EXPECT_EQ(CountPixels(image, c.noInk, IsInk), 0) << c.name;
  }
  // The colour is the text colour.
  const QImage blue = Render(emf().createFont(1, -20, "DejaVu Sans").selectObject(1).setTextColor(kBlue).extTextOutW(10, 10, "Hello").bytes(), 200, 100);
  // Smoothed edge pixels mix blue with the white ground and have a high red value, so the limits
  // on red and blue count just the well-covered parts of the strokes.
  EXPECT_GT(CountPixels(blue, QRect(10, 10, 140, 26), [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 60; }), 20);
}

TEST(MetafileDraw, OpaqueTextBackgroundAndOpaqueRectangle) {
  // Record 25 carries the background colour, which is used twice: behind the letters, because the
  // background mode is opaque, and to fill the rectangle given with option 2. The rectangle is set
  // apart from the text so that each fill can be counted alone.
  const QImage opaque = Render(EmfWriter(QRect(0, 0, 200, 100), QRect(0, 0, 2000, 1000))
                                   .ints(25, {std::int32_t(RGB(255, 255, 0))})
                                   .setBkMode(2)
                                   .createFont(1, -20, "DejaVu Sans")
                                   .selectObject(1)
                                   .extTextOutW(10, 10, "Hello")
                                   .extTextOutW(0, 0, "", 2, QRect(150, 60, 40, 30))
                                   .bytes(),
                               200, 100);
  const auto yellow = [](QRgb c) { return Near(c, qRgb(255, 255, 0)); };
  // Part of this area is covered by the letters, so the yellow is only checked to be plentiful.
  // The rectangle has no text and must be filled to its last pixel: 40 * 30 = 1200.
  EXPECT_GT(CountPixels(opaque, QRect(10, 10, 40, 20), yellow), 50);
  EXPECT_EQ(CountPixels(opaque, QRect(150, 60, 40, 30), yellow), 40 * 30);
  // This strip is below the text and left of the rectangle. Yellow here would mean that a
  // background spread beyond its own box.
  EXPECT_EQ(CountPixels(opaque, QRect(0, 45, 140, 55), yellow), 0);
}

TEST(MetafileDraw, EightBitTextFollowsTheFontCharacterSet) {
  // The same kind of byte means different letters in different sets: 0xC1 is Alpha in Greek, 0xC0
  // is a Cyrillic A. In the set numbered 128 a character can take two bytes, so 0x82 0xA0 must
  // give one character, not two.
  const struct {
    int charset;
    QByteArray bytes;
    QString text;
  } cases[] = {
      {0, "\x80", QStringLiteral("\u20AC")},
      {204, "\xC0\xE1", QStringLiteral("\u0410\u0431")},
      {161, "\xC1", QStringLiteral("\u0391")},
      {238, "\xA3", QStringLiteral("\u0141")},
      {128, "\x82\xA0", QStringLiteral("\u3042")},
      {2, "Ab", QStringLiteral("Ab")},
  };
  for (const auto &c : cases) {
    // decodeText is called directly, without rendering, so the device context gets no painter.
    // Each case starts with a fresh one, and the font has to be selected before decoding because
    // the character set is taken from it.
    metafile::MetafileDC dc(nullptr, metafile::MetafileDC::Placement{}, metafile::PlaybackLimits{});
    LOGFONT font;
    font.lfCharSet = BYTE(c.charset);
    dc.selectFont(font);
    EXPECT_EQ(dc.decodeText(c.bytes), c.text) << c.charset;
  }
}

TEST(MetafileDraw, BitmapsOfEveryDepthStretchToTheirRectangle) {
  // Top row red, green; bottom row blue, black. Indexed pictures use the red value as the index.
  const QList<QRgb> table = {qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
  const QList<QList<QRgb>> colours = {{qRgb(255, 0, 0), qRgb(0, 255, 0)}, {qRgb(0, 0, 255), qRgb(0, 0, 0)}};
  // MakeDIB reads the red part as the index when the depth is indexed, so qRgb(2, 0, 0) stands for
  // entry 2, green. Drawn through the table, this gives the same four colours as the direct
  // picture.
  const QList<QList<QRgb>> indices = {{qRgb(1, 0, 0), qRgb(2, 0, 0)}, {qRgb(3, 0, 0), qRgb(0, 0, 0)}};
  const struct {
    const char *name;
    QByteArray dib;
  } dibs[] = {
      {"24 bits", MakeDIB(colours, 24)},
      {"24 bits top-down", MakeDIB(colours, 24, {}, true)},
      {"32 bits", MakeDIB(colours, 32)},
      {"16 bits", MakeDIB(colours, 16)},
      {"8 bits", MakeDIB(indices, 8, table)},
      {"4 bits", MakeDIB(indices, 4, table)},
  };
  for (const auto &d : dibs) {
    // The same 2 x 2 bitmap goes through five records and must look the same in each. Three
    // stretch it to 100 x 100 themselves. The device record draws it at its own size in a 2 x 2
    // box, which the render then enlarges.
    const QByteArray files[] = {
        Emf100().stretchDIBits(0, 0, 100, 100, 0, 0, 2, 2, d.dib).bytes(),
        WmfWriter().stretchDIB(0, 0, 100, 100, 0, 0, 2, 2, d.dib).placeable(QRect(0, 0, 100, 100)),
        WmfWriter().dibStretchBlt(0, 0, 100, 100, 0, 0, 2, 2, d.dib).placeable(QRect(0, 0, 100, 100)),
        WmfWriter().setDIBitsToDevice(0, 0, 2, 2, 0, 0, 0, 2, d.dib).placeable(QRect(0, 0, 2, 2)),
        // A blit does not stretch: the world transform does.
        Emf100().setWorldTransform(50, 0, 0, 50, 0, 0).bitBlt(0, 0, 2, 2, 0x00CC0020, d.dib).bytes(),
    };
    for (const QByteArray &file : files) {
      const QImage image = Render(file, 100, 100);
      // Each source pixel covers a 50 x 50 quarter, and the probes sit in the middle of the
      // quarters, away from the borders where scaling might blend colours. A flipped row order
      // would swap red with blue.
      EXPECT_TRUE(Near(image.pixel(25, 25), qRgb(255, 0, 0))) << d.name;
      EXPECT_TRUE(Near(image.pixel(75, 25), qRgb(0, 255, 0))) << d.name;
      EXPECT_TRUE(Near(image.pixel(25, 75), qRgb(0, 0, 255))) << d.name;
      EXPECT_TRUE(Near(image.pixel(75, 75), qRgb(0, 0, 0))) << d.name;
    }
  }
  // A one-bit picture with its own two colours.
  const QImage mono = Render(
      Emf100().stretchDIBits(0, 0, 100, 100, 0, 0, 2, 1, MakeDIB({{qRgb(0, 0, 0), qRgb(1, 0, 0)}}, 1, {qRgb(255, 0, 0), qRgb(0, 0, 255)})).bytes(),
      100, 100);
  EXPECT_TRUE(Near(mono.pixel(25, 50), qRgb(255, 0, 0)));
  EXPECT_TRUE(Near(mono.pixel(75, 50), qRgb(0, 0, 255)));
}

TEST(MetafileDraw, BitmapSourceRectangleCountsBottomUpRowsFromTheBottom) {
  const QList<QList<QRgb>> colours = {{qRgb(255, 0, 0), qRgb(0, 255, 0)}, {qRgb(0, 0, 255), qRgb(0, 0, 0)}};
  // Each case cuts out a single source pixel and fills the picture with it, so the centre tells
  // which one was read. For column 1, row 0 the bottom-up picture gives black from the lower row
  // and the top-down one gives green from the upper row. The device blit gives green even from a
  // bottom-up bitmap, since its rows count from the top. Row 1 of a bottom-up stretch is the upper
  // row, hence red.
  const struct {
    const char *name;
    QByteArray bytes;
    QRgb expected;
  } cases[] = {
      {"stretch, bottom-up, row 0 is the bottom", Emf100().stretchDIBits(0, 0, 100, 100, 1, 0, 1, 1, MakeDIB(colours, 24)).bytes(), qRgb(0, 0, 0)},
      {"stretch, top-down, row 0 is the top", Emf100().stretchDIBits(0, 0, 100, 100, 1, 0, 1, 1, MakeDIB(colours, 24, {}, true)).bytes(), qRgb(0, 255, 0)},
      {"plain stretch, bottom-up", WmfWriter().stretchDIB(0, 0, 100, 100, 0, 1, 1, 1, MakeDIB(colours, 24)).placeable(QRect(0, 0, 100, 100)), qRgb(255, 0, 0)},
      {"device blit counts from the top", WmfWriter().dibStretchBlt(0, 0, 100, 100, 1, 0, 1, 1, MakeDIB(colours, 24)).placeable(QRect(0, 0, 100, 100)), qRgb(0, 255, 0)},
  };
  for (const auto &c : cases) EXPECT_TRUE(Near(Render(c.bytes, 100, 100).pixel(50, 50), c.expected)) << c.name;
}

TEST(MetafileDraw, RasterOperations) {
  // The pen takes slot 0 and the brush slot 1, which is why the brush is selected with 1.
  const auto red = [] { return WmfWriter().createPen(5, 0, 0).selectObject(0).createBrush(0, kRed).selectObject(1); };
  // Expected colours are bitwise results on the 24-bit values. White xor red is 00FFFF, and a
  // second xor brings white back. Red FF0000 xor yellow FFFF00 leaves 00FF00, while red and yellow
  // leaves FF0000; a plain copy of the bitmap would show yellow in both. Whiteness is applied over
  // red so that its white cannot be the untouched ground.
  const struct {
    const char *name;
    QByteArray bytes;
    QRgb centre;
  } cases[] = {
      {"pattern copy", red().patBlt(0, 0, 100, 100, 0x00F00021).placeable(QRect(0, 0, 100, 100)), kRedRgb},
      {"destination invert", red().patBlt(0, 0, 100, 100, 0x00F00021).patBlt(0, 0, 100, 100, 0x00550009).placeable(QRect(0, 0, 100, 100)), qRgb(0, 255, 255)},
      {"blackness", red().patBlt(0, 0, 100, 100, 0x00000042).placeable(QRect(0, 0, 100, 100)), qRgb(0, 0, 0)},
      {"whiteness over red", red().patBlt(0, 0, 100, 100, 0x00F00021).patBlt(0, 0, 100, 100, 0x00FF0062).placeable(QRect(0, 0, 100, 100)), kWhite},
      {"pattern invert twice", red().patBlt(0, 0, 100, 100, 0x005A0049).patBlt(0, 0, 100, 100, 0x005A0049).placeable(QRect(0, 0, 100, 100)), kWhite},
      {"pen xor twice", red().setRop2(7).rectangle(0, 0, 101, 101).rectangle(0, 0, 101, 101).placeable(QRect(0, 0, 100, 100)), kWhite},
      {"pen xor once", red().setRop2(7).rectangle(0, 0, 101, 101).placeable(QRect(0, 0, 100, 100)), qRgb(0, 255, 255)},
      {"no operation", red().setRop2(11).rectangle(0, 0, 101, 101).placeable(QRect(0, 0, 100, 100)), kWhite},
      {"invert destination", red().setRop2(6).rectangle(0, 0, 101, 101).placeable(QRect(0, 0, 100, 100)), qRgb(0, 0, 0)},
      {"source invert of a bitmap over red",
       red().patBlt(0, 0, 100, 100, 0x00F00021).stretchDIB(0, 0, 100, 100, 0, 0, 1, 1, MakeDIB({{qRgb(255, 255, 0)}}, 24), 0x00660046).placeable(QRect(0, 0, 100, 100)),
       qRgb(0, 255, 0)},
      {"source and", red().patBlt(0, 0, 100, 100, 0x00F00021).stretchDIB(0, 0, 100, 100, 0, 0, 1, 1, MakeDIB({{qRgb(255, 255, 0)}}, 24), 0x008800C6).placeable(QRect(0, 0, 100, 100)),
       kRedRgb},
  };
  for (const auto &c : cases) {
    const QImage image = Render(c.bytes, 100, 100);
    EXPECT_TRUE(Near(image.pixel(50, 50), c.centre)) << c.name << " " << std::hex << image.pixel(50, 50);
  }
}

TEST(MetafileDraw, LinesShapesFillModesAndHatches) {
  const auto placed = [](WmfWriter w) { return w.placeable(QRect(0, 0, 100, 100)); };
  // No pen is selected, so this line is drawn with the default one. The probes are on the line,
  // five pixels above it, and five past its end at x = 90.
  const QImage line = Render(placed(WmfWriter().moveTo(10, 50).lineTo(90, 50)), 100, 100);
  EXPECT_TRUE(IsInk(line.pixel(50, 50)));
  EXPECT_FALSE(IsInk(line.pixel(50, 45)));
  EXPECT_FALSE(IsInk(line.pixel(95, 50)));

  // A width of 10 spreads evenly about y = 50, roughly from 45 to 55. So 46 is inside and 40 is
  // clear of it.
  const QImage wide = Render(placed(WmfWriter().createPen(0, 10, kBlue).selectObject(0).moveTo(10, 50).lineTo(90, 50)), 100, 100);
  EXPECT_TRUE(Near(wide.pixel(50, 46), qRgb(0, 0, 255)));
  EXPECT_TRUE(Near(wide.pixel(50, 40), kWhite));

  // The squares overlap in 40..60 and run in the same direction. At (50, 50) a ray crosses two
  // outlines: an even count, which the alternate rule leaves empty, but a winding number of two,
  // which the winding rule fills. At (25, 25) just one square counts, so the alternate fill is red
  // there.
  const QList<QList<QPoint>> overlapping = {{{10, 10}, {60, 10}, {60, 60}, {10, 60}}, {{40, 40}, {90, 40}, {90, 90}, {40, 90}}};
  const QImage alternate = Render(placed(RedBrush().setPolyFillMode(1).polyPolygon(overlapping)), 100, 100);
  const QImage winding = Render(placed(RedBrush().setPolyFillMode(2).polyPolygon(overlapping)), 100, 100);
  EXPECT_TRUE(IsRed(alternate.pixel(25, 25)));
  EXPECT_TRUE(Near(alternate.pixel(50, 50), kWhite));
  EXPECT_TRUE(IsRed(winding.pixel(50, 50)));

  const QImage ellipse = Render(placed(RedBrush().ellipse(0, 0, 100, 100)), 100, 100);
  EXPECT_TRUE(IsRed(ellipse.pixel(50, 50)));
  EXPECT_TRUE(Near(ellipse.pixel(5, 5), kWhite));

  // A pie from the right-hand point counter-clockwise to the top one: the upper right quarter.
  const QImage pie = Render(placed(RedBrush().words(0x081A, {0, 50, 50, 100, 100, 100, 0, 0})), 100, 100);
  EXPECT_TRUE(IsRed(pie.pixel(70, 30)));
  EXPECT_TRUE(Near(pie.pixel(30, 70), kWhite));
  EXPECT_TRUE(Near(pie.pixel(30, 30), kWhite));
  // The same pie with the y axis up: counter-clockwise is still as seen in the picture.
  const QImage upPie = Render(RedBrush().setMapMode(8).setWindowOrg(0, 100).setWindowExt(100, -100).words(0x081A, {100, 50, 50, 100, 0, 100, 100, 0}).plain(), 100, 100);
  EXPECT_TRUE(IsRed(upPie.pixel(70, 30)));
  EXPECT_TRUE(Near(upPie.pixel(30, 70), kWhite));

  // Lines between beginPath and endPath only build the triangle (10, 10), (90, 10), (50, 90).
  // fillPath comes after endPath, when the path is complete, and fills it with the selected brush.
  const QImage path = Render(RedBrush(Emf100()).beginPath().moveTo(10, 10).lineTo(90, 10).lineTo(50, 90).ints(61, {}).endPath().fillPath().bytes(), 100, 100);
  EXPECT_TRUE(IsRed(path.pixel(50, 40)));
  EXPECT_TRUE(Near(path.pixel(15, 80), kWhite));

  // A cross hatch: transparent lets the blue below through the gaps, opaque paints them white.
  for (const int mode : {1, 2}) {
    const QImage hatch = Render(placed(WmfWriter()
                                           .createBrush(0, kBlue)
                                           .selectObject(0)
                                           .rectangle(0, 0, 101, 101)
                                           .createBrush(2, kRed, 4)
                                           .selectObject(1)
                                           .setBkMode(mode)
                                           .rectangle(0, 0, 101, 101)),
                                100, 100);
    // The counted area keeps away from the picture's edges, where the outline of the rectangles
    // could add pixels of another colour.
    const QRect inside(20, 20, 60, 60);
    EXPECT_GT(CountPixels(hatch, inside, IsRed), 100) << mode;
    // Comparing the result of the count with the mode tests both directions at once: blue must be
    // plentiful in mode 1 and scarce in mode 2, and the next line asks the reverse of white.
    EXPECT_EQ(CountPixels(hatch, inside, [](QRgb c) { return Near(c, qRgb(0, 0, 255)); }) > 100, mode == 1) << mode;
    EXPECT_EQ(CountPixels(hatch, inside, [](QRgb c) { return Near(c, kWhite); }) > 100, mode == 2) << mode;
  }
}


namespace {

// An enhanced-metafile record that carries a bitmap: fixed fields, then header and rows, with the
// offsets and sizes written at `offsetsAt` (bytes into the fixed fields).
QByteArray WithBitmap(Bytes fixed, std::size_t offsetsAt, const QByteArray &dib, int infoSize) {
  QByteArray params = fixed.data();
  const std::uint32_t start = std::uint32_t(8 + params.size());
  Bytes offsets;
  offsets.u32(start).u32(std::uint32_t(infoSize)).u32(start + std::uint32_t(infoSize)).u32(std::uint32_t(dib.size() - infoSize));
  // The four values replace exactly 16 blank bytes, so the fixed part keeps its length and the
  // offsets computed from it stay right. The 16 bytes must lie fully inside the fixed fields.
  params.replace(qsizetype(offsetsAt), 16, offsets.data());
  return params + dib;
}

// Fixed fields of an alpha or transparent blit (the stretch-blit layout), offsets left blank.
Bytes BlendFields(int x, int y, int w, int h, std::uint32_t blendOrKey, int sw, int sh) {
  Bytes b;
  b.s32(0).s32(0).s32(0).s32(0).s32(x).s32(y).s32(w).s32(h).u32(blendOrKey).s32(0).s32(0);
  b.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).s32(sw).s32(sh);
  return b;
}

}  // namespace

TEST(MetafileDraw, BrushesPalettesAndBlends) {
  const QList<QRgb> red = {qRgb(255, 0, 0)};
  const QByteArray checker = MakeDIB({{qRgb(255, 0, 0), qRgb(0, 0, 255)}, {qRgb(0, 0, 255), qRgb(255, 0, 0)}}, 24);
  // No colour table is given and the pixels are the bits 0 and 1, so the colours have to come from
  // the device context when this is used as a brush below.
  const QByteArray monoBits = MakeDIB({{qRgb(0, 0, 0), qRgb(1, 0, 0)}, {qRgb(1, 0, 0), qRgb(0, 0, 0)}}, 1);
  // 8-bit, one pixel, run-length coded rows: bottom row two of index 3, top row indices 1 and 2.
  Bytes rle;
  // The size field of 12 matches the twelve code bytes written below, and the 1 before it marks
  // the rows as run-length coded.
  rle.u32(40).s32(2).s32(2).u16(1).u16(8).u32(1).u32(12).s32(0).s32(0).u32(0).u32(0);
  // Colour table entries hold blue in the low byte, so 0xFF0000 is red here. The palette records
  // further down hold red in the low byte, and there the same number is blue.
  for (int i = 0; i < 256; ++i) rle.u32(i == 1 ? 0xFF0000 : i == 2 ? 0x00FF00 : i == 3 ? 0x0000FF : 0);
  // Bytes come in pairs. 2, 3 is a run of two pixels of index 3; 1, 1 and 1, 2 are single pixels;
  // 0, 0 ends a row and 0, 1 ends the bitmap. Rows go from the bottom up, so the blue run is the
  // lower row.
  rle.u8(2).u8(3).u8(0).u8(0).u8(1).u8(1).u8(1).u8(2).u8(0).u8(0).u8(0).u8(1);
  // 16-bit 5-6-5 bit fields, one red pixel.
  Bytes fields;
  // Three colour masks follow the 40-byte header, which makes 52 bytes before the pixels. The
  // single red pixel 0xF800 takes two bytes and is padded to four, as rows must be.
  fields.u32(40).s32(1).s32(1).u16(1).u16(16).u32(3).u32(4).s32(0).s32(0).u32(0).u32(0).u32(0xF800).u32(0x07E0).u32(0x001F);
  fields.u16(0xF800).u16(0);
  // Both blend records share one layout, and only the record type and the meaning of the blend
  // word differ. The source size is fixed at 2 x 1 and the header at 40 bytes, so the bitmap
  // passed in must be two pixels wide, one high and without a colour table.
  const auto blend = [](std::uint32_t type, std::uint32_t blendOrKey, const QByteArray &dib) {
    return Emf100().record(type, WithBitmap(BlendFields(0, 0, 100, 100, blendOrKey, 2, 1), 76, dib, 40)).bytes();
  };
  // The area is 80 x 80 = 6400 pixels. A checkered brush should give each colour about half, so
  // asking for more than 1000 allows for smoothing and for any brush origin.
  const auto count = [](const QImage &image, QRgb colour) {
    return CountPixels(image, QRect(10, 10, 80, 80), [colour](QRgb c) { return Near(c, colour, 40); });
  };

  const QImage pattern = Render(Emf100().record(94, WithBitmap(Bytes().u32(1).u32(0).u32(0).u32(0).u32(0).u32(0), 8, checker, 40)).selectObject(1).rectangle(0, 0, 100, 100).bytes(), 100, 100);
  EXPECT_GT(count(pattern, qRgb(255, 0, 0)), 1000);
  EXPECT_GT(count(pattern, qRgb(0, 0, 255)), 1000);

  // Text and background colours are set before the brush is created and used. The usage value 2
  // says that the bitmap brings no colours of its own, and its information size of 48 is the
  // 40-byte header plus two 4-byte entries.
  const QImage mono = Render(Emf100().setTextColor(kGreen).ints(25, {std::int32_t(kBlue)}).record(93, WithBitmap(Bytes().u32(1).u32(2).u32(0).u32(0).u32(0).u32(0), 8, monoBits, 48)).selectObject(1).rectangle(0, 0, 100, 100).bytes(), 100, 100);
  EXPECT_GT(count(mono, qRgb(0, 255, 0)), 1000) << "bits 0 take the text colour";
  EXPECT_GT(count(mono, qRgb(0, 0, 255)), 1000) << "bits 1 take the background colour";

  // The first value is the handle, followed by version, count and three entries. Entries have red
  // in the low byte, so the last one, 0xFF0000, is blue. The brush colour 0x01000002 has 1 in its
  // high byte, which makes it an index into the palette, and the palette is selected before the
  // brush is made.
  const QByteArray palette = Bytes().u32(3).u16(0x300).u16(3).u32(0).u32(0x00FF00).u32(0xFF0000).data();
  const QImage indexed = Render(Emf100().record(49, palette).selectObject(3).record(48, Bytes().u32(3).data()).createBrush(1, 0, 0x01000002).selectObject(1).rectangle(0, 0, 100, 100).bytes(), 100, 100);
  EXPECT_TRUE(Near(indexed.pixel(50, 50), qRgb(0, 0, 255))) << "palette index 2 is blue";

  // A plain metafile's bitmap whose colour table holds palette indices.
  Bytes palDib;
  palDib.u32(40).s32(1).s32(1).u16(1).u16(8).u32(0).u32(4).s32(0).s32(0).u32(0).u32(0);
  // Table entries are 16-bit palette positions here, not 4-byte colours, so the table is 512 bytes
  // long. The pixel has value 0, entry 0 says 1, and palette entry 1 is green. Skipping the middle
  // step would give entry 0, blue.
  for (int i = 0; i < 256; ++i) palDib.u16(i == 0 ? 1 : 0);
  palDib.u32(0);
  WmfWriter palWmf;
  palWmf.record(0x00F7, Bytes().u16(0x300).u16(2).u32(0xFF0000).u32(0x00FF00).data()).words(0x0234, {0});
  // The 1 after the raster operation tells the player that the colour table holds palette indices.
  // Sizes and positions are stored height before width and y before x, the source before the
  // target.
  palWmf.record(0x0F43, Bytes().u32(0x00CC0020).u16(1).s16(1).s16(1).s16(0).s16(0).s16(100).s16(100).s16(0).s16(0).raw(palDib.data()).data());
  EXPECT_TRUE(Near(Render(palWmf.placeable(QRect(0, 0, 100, 100)), 100, 100).pixel(50, 50), qRgb(0, 255, 0)));

  // The third byte of the blend word is a constant alpha of 0x80, about one half. Red over white
  // keeps red at 255 and leaves about 127 in green and blue; the tolerance of 12 absorbs rounding.
  const QImage half = Render(blend(114, 0x00800000, MakeDIB({{qRgb(255, 0, 0), qRgb(255, 0, 0)}}, 24)), 100, 100);
  EXPECT_TRUE(Near(half.pixel(50, 50), qRgb(255, 128, 128), 12)) << std::hex << half.pixel(50, 50);

  // Here the same field is a colour key, and 0x0000FF00 is green in COLORREF order. The left pixel
  // is drawn, and the green right one lets the white ground show.
  const QImage keyed = Render(blend(116, 0x0000FF00, MakeDIB({{qRgb(255, 0, 0), qRgb(0, 255, 0)}}, 24)), 100, 100);
  EXPECT_TRUE(Near(keyed.pixel(25, 50), qRgb(255, 0, 0)));
  EXPECT_TRUE(Near(keyed.pixel(75, 50), kWhite)) << "the key colour is left out";

  Bytes gradient;
  gradient.s32(0).s32(0).s32(0).s32(0).u32(2).u32(1).u32(0);
  // Each corner gives x, y and four 16-bit channels, so 0xFF00 is full strength. The colour runs
  // from red at x = 0 to blue at x = 100, and halfway both channels are near 128.
  gradient.s32(0).s32(0).u16(0xFF00).u16(0).u16(0).u16(0).s32(100).s32(100).u16(0).u16(0).u16(0xFF00).u16(0);
  gradient.u32(0).u32(1);
  const QImage ramp = Render(Emf100().record(118, gradient.data()).bytes(), 100, 100);
  EXPECT_GT(qRed(ramp.pixel(3, 50)), 230);
  EXPECT_GT(qBlue(ramp.pixel(96, 50)), 230);
  EXPECT_TRUE(Near(ramp.pixel(50, 50), qRgb(128, 0, 128), 16));

  const QImage runs = Render(Emf100().stretchDIBits(0, 0, 100, 100, 0, 0, 2, 2, rle.data()).bytes(), 100, 100);
  EXPECT_TRUE(Near(runs.pixel(25, 25), qRgb(255, 0, 0)));
  EXPECT_TRUE(Near(runs.pixel(75, 25), qRgb(0, 255, 0)));
  EXPECT_TRUE(Near(runs.pixel(25, 75), qRgb(0, 0, 255)));
  EXPECT_TRUE(Near(runs.pixel(75, 75), qRgb(0, 0, 255)));

  // This record is written out by hand, with its offsets as literals. The fields before the bitmap
  // take 72 bytes, plus 8 for type and size, so the header is at 80. It is 52 bytes with its
  // masks, which puts the pixels at 132. Any change to the fields moves both numbers.
  EXPECT_TRUE(Near(Render(Emf100().record(81, [&] {
                           Bytes b;
                           b.s32(0).s32(0).s32(0).s32(0).s32(0).s32(0).s32(0).s32(0).s32(1).s32(1);
                           b.u32(80).u32(52).u32(132).u32(4).u32(0).u32(0x00CC0020).s32(100).s32(100).raw(fields.data());
                           return b.data();
                         }()).bytes(), 100, 100).pixel(50, 50),
                   qRgb(255, 0, 0)))
      << "5-6-5 bit fields";

  // An old device bitmap, one bit deep: 0 bits take the text colour, 1 bits the background colour.
  WmfWriter device;
  // A colour is passed as two words, low one first. kBlue is 0x00FF0000, so the words are 0 and
  // 0x00FF.
  device.setTextColor(kRed).words(0x0201, {int(kBlue & 0xFFFF), int(kBlue >> 16)});
  // The bitmap is 8 x 1 with rows of two bytes. In 0x0F the four high bits, the left half, are 0
  // and take the text colour red; the right half takes blue. In the 80-pixel render each bit is
  // ten pixels wide, so x = 20 falls on bit 2 and x = 60 on bit 6.
  device.record(0x0922, Bytes().u32(0x00CC0020).s16(0).s16(0).s16(1).s16(8).s16(0).s16(0).u16(0).s16(8).s16(1).s16(2).u8(1).u8(1).u8(0x0F).u8(0).data());
  const QImage deviceImage = Render(device.placeable(QRect(0, 0, 8, 1)), 80, 10);
  EXPECT_TRUE(Near(deviceImage.pixel(20, 5), qRgb(255, 0, 0)));
  EXPECT_TRUE(Near(deviceImage.pixel(60, 5), qRgb(0, 0, 255)));

  // The colour comes first as low and high word, then y = 4 before x = 3. At one pixel per unit,
  // exactly one pixel may change.
  const QImage pixel = Render(WmfWriter().words(0x041F, {0x00FF, 0x0000, 4, 3}).placeable(QRect(0, 0, 10, 10)), 10, 10);
  EXPECT_TRUE(Near(pixel.pixel(3, 4), qRgb(255, 0, 0)));
  EXPECT_EQ(CountPixels(pixel, pixel.rect(), [](QRgb c) { return !Near(c, kWhite); }), 1);
}

TEST(MetafileDraw, TextAdvancesAndClipping) {
  const auto wmf = [](int options, const QRect &rect, const QList<int> &dx, const QByteArray &text) {
    Bytes b;
    b.s16(10).s16(10).u16(int(text.size())).u16(options);
    // The rectangle is present in the record only when one of these two option bits is set.
    // Writing it without them would make its words be read as text.
    if (options & 6) b.s16(rect.left()).s16(rect.top()).s16(rect.left() + rect.width()).s16(rect.top() + rect.height());
    // Text is padded to an even length because the advances after it are 16-bit words and must
    // begin on a word boundary.
    b.raw(text).pad(2);
    for (int d : dx) b.s16(d);
    return WmfWriter().setMapMode(8).setWindowExt(200, 60).createFont(-30, "DejaVu Sans").selectObject(0).record(0x0A32, b.data()).plain();
  };
  // Advances put the second letter 120 units on.
  const QImage spaced = Render(wmf(0, {}, {120, 0}, "II"), 200, 60);
  // The first letter starts at 10 and the second at 10 + 120 = 130. The empty stretch from 40 to
  // 119 shows that the advance replaced the font's own spacing.
  EXPECT_GT(CountPixels(spaced, QRect(10, 10, 20, 35), IsInk), 20);
  EXPECT_EQ(CountPixels(spaced, QRect(40, 0, 80, 60), IsInk), 0);
  EXPECT_GT(CountPixels(spaced, QRect(130, 10, 20, 35), IsInk), 20);
  // A clipping rectangle cuts the text.
  const QImage clipped = Render(wmf(4, QRect(0, 0, 30, 60), {}, "HHHHHH"), 200, 60);
  // Ink on the left proves that clipping did not suppress the text altogether, while six letters
  // at this size would run far past x = 31 without it.
  EXPECT_GT(CountPixels(clipped, QRect(10, 10, 20, 35), IsInk), 20);
  EXPECT_EQ(CountPixels(clipped, QRect(31, 0, 169, 60), IsInk), 0);
  // Updating the current position: the second piece of text starts where the first ended.
  const QImage flowing = Render(WmfWriter()
                                    .setMapMode(8)
                                    .setWindowExt(200, 60)
                                    .createFont(-30, "DejaVu Sans")
                                    .selectObject(0)
                                    .setTextAlign(1)
                                    .moveTo(10, 10)
                                    .textOut(0, 0, "HH")
                                    .textOut(0, 0, "HH")
                                    .plain(),
                                200, 60);
  // Both textOut calls pass (0, 0), which must be ignored in favour of the current position set by
  // moveTo, so the first 8 columns stay empty. If the position were not advanced, the second piece
  // would cover the first and leave nothing in the area from x = 55 on.
  EXPECT_EQ(CountPixels(flowing, QRect(0, 0, 8, 60), IsInk), 0);
  EXPECT_GT(CountPixels(flowing, QRect(55, 10, 30, 35), IsInk), 20);
}
