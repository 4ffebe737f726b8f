// The other display forms and the dispatcher's pre-steps: halves taken out, stacked and split,
// the Super 3D Station's geometry, the double-layer tables, mirroring, flipping and swapping in
// place, reducing and centring, and which processing type gives which picture.
#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include "plugins/stereo/displayforms.h"
#include "plugins/stereo/stereoprocessor.h"
#include "tests/plugins/stereo/stereotestkit.h"

namespace {

using namespace duospec;
using stereo_test::HeightOf;
using stereo_test::MakeFilled;
using stereo_test::MakePicture;
using stereo_test::Owned;
using stereo_test::PixelAt;
using stereo_test::Rgb;
using stereo_test::WidthOf;

// Left half red, right half blue, the last (odd) column white.
Rgb halves(int x, int) { return x < 200 ? Rgb{255, 0, 0} : x < 400 ? Rgb{0, 0, 255} : Rgb{255, 255, 255}; }

TEST(StereoForms, HalvesAreTakenOutStackedAndRepeated) {
  // With 401 columns each half is 401 / 2 = 200 wide, and column 400 is left over. It is white, so
  // it would show if it slipped into a half.
  Owned pair(MakeFilled(401, 100, 24, halves));
  Owned first(ExtractHalves(pair.get(), true, false)), second(ExtractHalves(pair.get(), false, false));
  EXPECT_EQ(WidthOf(first.get()), 200);
  EXPECT_EQ(HeightOf(first.get()), 100);
  EXPECT_EQ(PixelAt(first.get(), 199, 50), (Rgb{255, 0, 0}));
  EXPECT_EQ(PixelAt(second.get(), 199, 50), (Rgb{0, 0, 255})) << "the odd last column belongs to neither half";

  // Three pictures: the pair in its order, then a repetition of the first (or the second).
  Owned lrl(ExtractHalves(pair.get(), true, true)), rlr(ExtractHalves(pair.get(), false, true));
  ASSERT_EQ(WidthOf(lrl.get()), 600);
  const Rgb red{255, 0, 0}, blue{0, 0, 255};
  // Columns 10, 210 and 410 fall into the first, second and third picture, each of them 200 wide.
  EXPECT_EQ((std::vector<Rgb>{PixelAt(lrl.get(), 10, 0), PixelAt(lrl.get(), 210, 0), PixelAt(lrl.get(), 410, 0)}),
            (std::vector<Rgb>{red, blue, red}));
  EXPECT_EQ((std::vector<Rgb>{PixelAt(rlr.get(), 10, 0), PixelAt(rlr.get(), 210, 0), PixelAt(rlr.get(), 410, 0)}),
            (std::vector<Rgb>{blue, red, blue}));

  // Stacking keeps the width of one half and doubles the height: 200 x 200 from 401 x 100. The
  // flag decides which half is on top.
  Owned stacked(OverUnder(pair.get(), false)), swapped(OverUnder(pair.get(), true));
  EXPECT_EQ(WidthOf(stacked.get()), 200);
  EXPECT_EQ(HeightOf(stacked.get()), 200);
  EXPECT_EQ(PixelAt(stacked.get(), 5, 5), red) << "the left half on top";
  EXPECT_EQ(PixelAt(stacked.get(), 5, 195), blue);
  EXPECT_EQ(PixelAt(swapped.get(), 5, 5), blue);

  Owned eight(MakeFilled(4, 2, 8, halves));
  // Refusal is a null result, and the source picture still belongs to the caller.
  EXPECT_EQ(ExtractHalves(eight.get(), true, false), nullptr) << "these forms need 16 bits or more";
}

TEST(StereoForms, SplitAnaglyphGivesItsRedAndCyanPictures) {
  // A single pixel is enough: the result has the red picture on the left and the cyan one on the
  // right, hence 2 pixels wide.
  Owned anaglyph(MakePicture({{{200, 100, 50}}}));
  Owned colour(SplitAnaglyph(anaglyph.get(), 12, false)), grey(SplitAnaglyph(anaglyph.get(), 13, false)),
      swapped(SplitAnaglyph(anaglyph.get(), 13, true));
  ASSERT_EQ(WidthOf(grey.get()), 2);
  EXPECT_EQ(PixelAt(colour.get(), 0, 0), (Rgb{200, 0, 0}));
  EXPECT_EQ(PixelAt(colour.get(), 1, 0), (Rgb{0, 100, 50}));
  // Type 13 gives grey pictures: the red value 200 goes into all three channels.
  EXPECT_EQ(PixelAt(grey.get(), 0, 0), (Rgb{200, 200, 200}));
  // The cyan side's grey is the mean of green and blue, (100 + 50) / 2 = 75.
  EXPECT_EQ(PixelAt(grey.get(), 1, 0), (Rgb{75, 75, 75}));
  EXPECT_EQ(PixelAt(swapped.get(), 0, 0), (Rgb{75, 75, 75}));
  Owned sixteen(MakePicture({{{200, 96, 48}}}, 16));
  // Unlike the halves above, this form does not take 16 bits per pixel and returns null for them.
  EXPECT_EQ(SplitAnaglyph(sixteen.get(), 12, false), nullptr);
}

TEST(StereoForms, SuperStationSplitsItsRectangleForTheMirrors) {
  const StationGeometry g = StationGeometryOf(StationRect{50, 50, 550, 530});
  // The rectangle is 530 - 50 = 480 high, and the split and the lower height add up to it: 231 +
  // 249.
  EXPECT_EQ(g.splitHeight, 231);
  EXPECT_EQ(g.lowerHeight, 249);
  EXPECT_EQ(g.upperHeight, 215);
  EXPECT_EQ(g.upperIndent, 34);

  // On the screen: the second half (reduced) in the lower picture, the first in the upper one.
  DuospecSettings s;
  s.station = StationRect{50, 50, 550, 530};
  ProcessingContext context;
  // Each half is 1000 x 1000, larger than the rectangle's pictures, so the layout has to reduce
  // it. Plain colours survive that unchanged and can be compared exactly.
  Owned pair(MakeFilled(2000, 1000, 24, [](int x, int) { return x < 1000 ? Rgb{255, 0, 0} : Rgb{0, 0, 255}; }));
  Owned screen(Super3DStationLayout(pair.get(), s, context));
  ASSERT_TRUE(screen);
  const ScreenFacts facts = PrimaryScreenFacts();
  // The result covers the whole primary screen, not just the rectangle, so its size is compared
  // with what the screen reports.
  EXPECT_EQ(WidthOf(screen.get()), facts.width);
  EXPECT_EQ(HeightOf(screen.get()), facts.height);
  // Row 529 is the last one inside, as the rectangle's bottom, 530, is not part of it.
  EXPECT_EQ(PixelAt(screen.get(), 60, 529), (Rgb{0, 0, 255})) << "the lower picture's bottom row";
  // Column 94 lies 10 pixels inside the indented upper picture, and row 50 + 215 - 1 = 264 is its
  // last.
  EXPECT_EQ(PixelAt(screen.get(), 50 + 34 + 10, 50 + 215 - 1), (Rgb{255, 0, 0})) << "the upper picture's bottom row";
  EXPECT_EQ(PixelAt(screen.get(), 10, 10), (Rgb{0, 0, 0})) << "outside the rectangle";
}

TEST(StereoForms, DoubleLayerTablesAndLayout) {
  // A reference to shared tables, not a copy. FreeLayerTables comes at the end of the test, after
  // the last read through it.
  const LayerTables &t = BuildLayerTables();
  EXPECT_EQ(t.average[0][0], 0);
  EXPECT_EQ(t.share[0][0], 0);
  // With the first index 0 the share is full, except when both are 0. That pair has no ratio of
  // its own and is fixed at 0 above.
  for (int j : {1, 7, 128, 255}) EXPECT_EQ(t.share[0][j], 255) << j;
  for (int i : {1, 128, 255}) EXPECT_EQ(t.share[i][0], 0) << i;
  EXPECT_EQ(t.average[255][255], 255);
  // This is 93 and not the 64 of a plain mean. The share of two equal values is likewise 186 and
  // not 128, so both tables are curved, by about the same factor of 0.73.
  EXPECT_EQ(t.average[128][0], 93);
  EXPECT_EQ(t.share[128][128], 186);

  // First picture o, second t: the left output half holds B[t][o], the right one A[t][o].
  Owned pair(MakePicture({{{128, 0, 255}, {128, 128, 0}}}));
  DuospecSettings s;
  Owned layers(DoubleLayerLayout(pair.get(), s));
  ASSERT_EQ(WidthOf(layers.get()), 2);
  // Each channel is looked up separately, with the second picture as first index. Red is 128 and
  // 128, green 128 and 0, blue 0 and 255, which gives (186, 0, 255).
  EXPECT_EQ(PixelAt(layers.get(), 0, 0), (Rgb{t.share[128][128], t.share[128][0], t.share[0][255]}));
  EXPECT_EQ(PixelAt(layers.get(), 1, 0), (Rgb{t.average[128][128], t.average[128][0], t.average[0][255]}));
  // Swapping exchanges only the output halves. The table indices stay the same, so the averages
  // now appear on the left with the same values.
  s.swapOutput = true;
  Owned swapped(DoubleLayerLayout(pair.get(), s));
  EXPECT_EQ(PixelAt(swapped.get(), 0, 0), (Rgb{t.average[128][128], t.average[128][0], t.average[0][255]}));
  FreeLayerTables();
}

TEST(StereoPreSteps, MirrorFlipAndSwapChangeExactlyTheirHalf) {
  // 202 wide: halves of 101 pixels, 303 bytes; the second half starts at byte 303.
  Owned pair(MakeFilled(202, 3, 24, [](int x, int y) { return Rgb{x, y * 50, x < 101 ? 0 : 1}; }));
  DuospecSettings s;
  s.mirrorFirst = true;
  ASSERT_TRUE(MirrorHalves(pair.get(), s));
  EXPECT_EQ(PixelAt(pair.get(), 0, 0), (Rgb{100, 0, 0}));
  EXPECT_EQ(PixelAt(pair.get(), 100, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(PixelAt(pair.get(), 50, 0), (Rgb{50, 0, 0})) << "the middle pixel of an odd count stays";
  EXPECT_EQ(PixelAt(pair.get(), 101, 0), (Rgb{101, 0, 1})) << "the second half is untouched";
  // The first half's switch is turned off because mirroring works in place: leaving it on would
  // turn that half back again.
  s.mirrorFirst = false;
  s.mirrorSecond = true;
  MirrorHalves(pair.get(), s);
  // Within the second half, column 101 changes places with column 201, and red shows the old
  // column.
  EXPECT_EQ(PixelAt(pair.get(), 101, 0), (Rgb{201, 0, 1}));
  EXPECT_EQ(PixelAt(pair.get(), 201, 0), (Rgb{101, 0, 1}));

  // Fresh settings turn the mirroring off. The picture itself keeps what was done to it so far.
  s = DuospecSettings();
  s.flipSecond = true;
  ASSERT_TRUE(FlipHalves(pair.get(), s));
  // Green was 0, 50 and 100 from top to bottom, so after the flip the top row reads 100.
  EXPECT_EQ(PixelAt(pair.get(), 150, 0).g, 100) << "the second half's top row is its old bottom row";
  EXPECT_EQ(PixelAt(pair.get(), 150, 1).g, 50) << "the middle row of an odd height stays";
  EXPECT_EQ(PixelAt(pair.get(), 50, 0).g, 0) << "the first half is untouched";

  ASSERT_TRUE(SwapHalves(pair.get()));
  // Blue was 1 only in the second half, so finding it in column 0 shows that the halves have
  // changed places.
  EXPECT_EQ(PixelAt(pair.get(), 0, 1).b, 1);
  EXPECT_EQ(PixelAt(pair.get(), 101, 1).b, 0);

  std::uint8_t row16[] = {1, 2, 3, 4, 5, 6};
  MirrorRow(row16, 3, 16);
  // Whole pixels are reversed, not bytes: (1,2), (3,4), (5,6) becomes (5,6), (3,4), (1,2), with
  // each pair kept in order.
  EXPECT_EQ((std::vector<int>(row16, row16 + 6)), (std::vector<int>{5, 6, 3, 4, 1, 2}));
  Owned mono(AllocateDIB(8, 2, 1));
  EXPECT_FALSE(MirrorHalves(mono.get(), s));
}

TEST(StereoPreSteps, ReduceFitsEachHalfAndCentreFramesIt) {
  DuospecSettings s;
  // The limits are for one half, not for the pair, so a reduced pair may be up to 2048 wide.
  s.resizeWidth = 1024;
  s.resizeHeight = 768;
  s.resize = true;
  ProcessingContext context;
  // A pair that fits (the half 1000 wide, 750 high) is never enlarged.
  Owned fits(MakeFilled(2000, 750, 24, halves));
  // Null means that there was nothing to do, and the caller goes on with the picture it has.
  EXPECT_EQ(ResizeAndCenter(fits.get(), s, context), nullptr);
  // 3000 x 1000: the half 1500 wide is reduced to 1024, 1024 / 1.5 + 0.5 = 683 high.
  Owned large(MakeFilled(3000, 1000, 24, halves));
  Owned reduced(ResizeAndCenter(large.get(), s, context));
  ASSERT_TRUE(reduced);
  // The width decides: fitting the height of 768 would make the half 1152 wide, beyond 1024. Both
  // halves together give 2 x 1024.
  EXPECT_EQ(WidthOf(reduced.get()), 2048);
  EXPECT_EQ(HeightOf(reduced.get()), 683);
  context.preview = true;
  EXPECT_EQ(ResizeAndCenter(large.get(), s, context), nullptr) << "the set-up dialog's sample is never reduced";
  // The context is used again below, and with the preview still on, those calls would be held back
  // as well.
  context.preview = false;

  // Centred without reducing: 2000 x 1000 (eye aspect 1.0) in frames of 1000 x 1.333 + 0.5 = 1333.
  s.resize = false;
  s.center = true;
  Owned square(MakeFilled(2000, 1000, 24, [](int x, int) { return x < 1000 ? Rgb{255, 0, 0} : Rgb{0, 0, 255}; }));
  Owned centred(ResizeAndCenter(square.get(), s, context));
  ASSERT_TRUE(centred);
  // Two frames of 1333, the 0.5 only rounding 1333.0 before the cut to a whole number.
  EXPECT_EQ(WidthOf(centred.get()), 2666);
  EXPECT_EQ(HeightOf(centred.get()), 1000);
  // The halves are drawn 1000 wide at 166 and at 1333 + 166; black around them.
  EXPECT_EQ(PixelAt(centred.get(), 165, 500), (Rgb{0, 0, 0}));
  // The first half covers columns 166 to 1165 and the second 1499 to 2498, from (1333 - 1000) / 2
  // = 166. The samples lie a few pixels to either side of these edges, so a shift of more than
  // that would be noticed.
  EXPECT_EQ(PixelAt(centred.get(), 170, 500), (Rgb{255, 0, 0}));
  EXPECT_EQ(PixelAt(centred.get(), 1160, 500), (Rgb{255, 0, 0}));
  EXPECT_EQ(PixelAt(centred.get(), 1170, 500), (Rgb{0, 0, 0}));
  EXPECT_EQ(PixelAt(centred.get(), 1498, 500), (Rgb{0, 0, 0}));
  EXPECT_EQ(PixelAt(centred.get(), 1505, 500), (Rgb{0, 0, 255}));
  EXPECT_EQ(PixelAt(centred.get(), 2495, 500), (Rgb{0, 0, 255}));
  EXPECT_EQ(PixelAt(centred.get(), 2505, 500), (Rgb{0, 0, 0}));

  // Types 23 and 24 always squeeze: each half to half its height, or to half its width.
  DuospecSettings plain;
  // Neither reducing nor centring is switched on in these settings, so the squeeze comes from the
  // type alone.
  plain.processType = kDoubleHeightRows;
  Owned pair(MakeFilled(400, 100, 24, halves));
  Owned lower(ResizeAndCenter(pair.get(), plain, context));
  ASSERT_TRUE(lower);
  EXPECT_EQ(WidthOf(lower.get()), 400);
  EXPECT_EQ(HeightOf(lower.get()), 50);
  plain.processType = kHalfFrame;
  Owned narrow(ResizeAndCenter(pair.get(), plain, context));
  ASSERT_TRUE(narrow);
  // The pair goes from 400 to 200, so each half is now 100 wide and the height stays.
  EXPECT_EQ(WidthOf(narrow.get()), 200);
  EXPECT_EQ(HeightOf(narrow.get()), 100);
}

TEST(StereoProcessor, EachTypeGivesItsPictureOrNone) {
  DuboisMatrix dubois = BuiltInDuboisMatrix();
  ColorMatrixParams colors;
  ProcessingContext context;
  // The context stores only pointers, so both objects have to live as long as it is used.
  context.dubois = &dubois;
  context.colors = &colors;
  struct Case {
    int type;
    bool swap;
    // The double-height type shows the pre-step at work: the pair is first squeezed to 400 x 50,
    // and its 200 x 50 halves then make 200 x 100. The split type takes the whole 400 columns as
    // one anaglyph and gives two pictures, 800 wide.
    int width, height;  // of the result; 0: no result
  } cases[] = {
      {kSideBySide, false, 0, 0},      {kSideBySide, true, 400, 100},   {kOnePicture, false, 200, 100},
      {kOverUnder, false, 200, 200},   {kColorAnaglyph, false, 200, 100}, {kDubois, false, 200, 100},
      {kSplitAnaglyph, false, 800, 100}, {kCutAndSendSource, false, 0, 0}, {kCutAndSendDisplay, false, 0, 0},
      {kThreePictures, false, 600, 100}, {kDoubleLayer, false, 400, 100}, {kDoubleHeightRows, false, 200, 100},
      {kHalfFrame, false, 200, 100},   {99, false, 0, 0},
  };
  for (const Case &c : cases) {
    DuospecSettings s;
    s.processType = c.type;
    s.swapLeftRight = c.swap;
    HDIB given = MakeFilled(400, 100, 24, halves);
    HDIB result = StereoProcessor(nullptr, given, s, true, context);
    if (c.width == 0) {
      EXPECT_EQ(result, nullptr) << "type " << c.type;
      // Ownership depends on the result. After null the given picture still belongs to the caller
      // and is freed here; after a picture only the result is freed, as the given one was used up
      // or is itself the result.
      GlobalFree(given);
      continue;
    }
    ASSERT_NE(result, nullptr) << "type " << c.type;
    EXPECT_EQ(WidthOf(result), c.width) << "type " << c.type;
    EXPECT_EQ(HeightOf(result), c.height) << "type " << c.type;
    GlobalFree(result);
  }
}

TEST(StereoProcessor, PreStepsChangeTheGivenPictureEvenWithoutResult) {
  ProcessingContext context;
  DuospecSettings s;
  s.processType = kSideBySide;
  s.mirrorFirst = true;
  // Red is 0, 10, 20, 30, in halves of two pixels, so mirroring the first half puts 10 in front.
  Owned pair(MakeFilled(4, 1, 24, [](int x, int) { return Rgb{x * 10, 0, 0}; }));
  // The result is the same handle, so it must not get an owner of its own, or it would be freed
  // twice.
  EXPECT_EQ(StereoProcessor(nullptr, pair.get(), s, true, context), pair.get()) << "mirrored: the same picture is the result";
  EXPECT_EQ(PixelAt(pair.get(), 0, 0).r, 10);
  s.processType = kCutAndSendSource;
  EXPECT_EQ(StereoProcessor(nullptr, pair.get(), s, true, context), nullptr) << "no link: no result";
  // The pre-steps run before the type is looked at, so a caller that gets null cannot assume that
  // its picture is as it was.
  EXPECT_EQ(PixelAt(pair.get(), 0, 0).r, 0) << "but mirrored again in place";
}

TEST(StereoProcessor, HalfColourTakesThePicturesOwnDesaturation) {
  stereo_test::FakeHost host;
  // Not a real picture: the address serves as a key for the fake host's fields, and nothing in the
  // test reads through it.
  auto *picture = reinterpret_cast<MyPicture *>(std::uintptr_t(0x1000));
  host.fields[picture].insert(QStringLiteral("desat"), QStringLiteral("0.2"));
  DuboisMatrix dubois = BuiltInDuboisMatrix();
  ColorMatrixParams colors;
  ProcessingContext context;
  context.dubois = &dubois;
  context.colors = &colors;
  DuospecSettings s;
  s.processType = kHalfColor;
  s.desat = 0.5;
  // Names the field in which a picture may carry its own value. The 0.5 above applies when there
  // is no picture to ask.
  s.desatField = QStringLiteral("desat");
  HDIB with = MakePicture({{{255, 0, 0}, {0, 0, 0}}});
  Owned out(StereoProcessor(picture, with, s, true, context));
  // The processor writes the value it used into the shared parameters, 0.2 as -20. It has to be
  // read before the next call, which overwrites it with -50.
  EXPECT_EQ(colors.saturationOffset, -20);
  HDIB without = MakePicture({{{255, 0, 0}, {0, 0, 0}}});
  Owned plain(StereoProcessor(nullptr, without, s, true, context));
  EXPECT_EQ(colors.saturationOffset, -50);
  EXPECT_GT(PixelAt(out.get(), 0, 0).r, PixelAt(plain.get(), 0, 0).r) << "less desaturated keeps more red";
}

TEST(StereoProcessor, CutAndSendShowsOneHalfAndSendsTheOther) {
  ProcessingContext context;
  // A path with backslashes, from which only the last part is to be sent, whatever system the test
  // runs on.
  context.lastPath = QStringLiteral("C:\\pictures\\pair.jps");
  QString sentName;
  Owned sent;
  context.sendHalf = [&](const QString &name, HDIB half) {
    sentName = name;
    // The callback takes over the half it is given, so it is put into an owner that frees it at
    // the end.
    sent.reset(half);
    return true;
  };
  DuospecSettings s;
  s.processType = kCutAndSendSource;
  HDIB given = MakeFilled(400, 100, 24, halves);
  Owned shown(StereoProcessor(nullptr, given, s, true, context));
  // The shown half is a picture of its own, so it and the sent half are freed independently.
  ASSERT_TRUE(shown);
  EXPECT_EQ(PixelAt(shown.get(), 0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(PixelAt(sent.get(), 0, 0), (Rgb{0, 0, 255}));
  EXPECT_EQ(sentName, QStringLiteral("pair.jps"));
  context.preview = true;
  HDIB again = MakeFilled(400, 100, 24, halves);
  EXPECT_EQ(StereoProcessor(nullptr, again, s, true, context), nullptr) << "the preview sends nothing";
  // The null result left this picture with the test, so it has to be freed here.
  GlobalFree(again);
}

}  // namespace
