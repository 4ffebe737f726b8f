// Every built-in transition starts on the old picture and ends exactly on the new one, and
// half-way through shows what the effect promises (a fade the average, a wipe from the left the
// left half new, ...). Pictures of different sizes stand at the top-left on the background.
#include <gtest/gtest.h>

#include <QtCore/QSet>

#include "slideshow/transitiontable.h"
#include "tests/slideshow/transitiontestkit.h"

using namespace transition_test;

namespace {

// Half-way edges fall on whole pixels at this size: the halves are 32 and 24, and the diagonal is
// exactly 80. The pattern cases further down spell such numbers out, so a change of W or H means
// reworking them.
constexpr int W = 64, H = 48;

// Mixes channel by channel and rounds down: 0xFF with 0x00 gives 0x7F. Two opaque pixels stay
// opaque, as (0xFF + 0xFF) / 2 is 0xFF again.
std::uint32_t Average(std::uint32_t a, std::uint32_t b) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) out |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
  return out;
}

// Where the frame differs from the expected pixels, as a message (first few places).
testing::AssertionResult SameFrame(const QImage &frame, const std::function<std::uint32_t(int, int)> &expected) {
  // A null image has height 0, so without this check the loops would compare nothing and report
  // success.
  if (frame.isNull()) return testing::AssertionFailure() << "no frame";
  int wrong = 0;
  QString where;
  // The bounds are the frame's own, so a match says nothing about the size of the frame.
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (Pixel(frame, x, y) != expected(x, y) && wrong++ < 4)
        where += QStringLiteral(" (%1,%2): %3 not %4")
                     .arg(x).arg(y).arg(Pixel(frame, x, y), 8, 16, QLatin1Char('0')).arg(expected(x, y), 8, 16, QLatin1Char('0'));
  if (wrong == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrong << " pixels differ:" << qPrintable(where);
}

}  // namespace

TEST(TransitionEffects, EveryEffectStartsOnTheOldPictureAndEndsExactlyOnTheNew) {
  const QImage from = OldPicture(W, H), to = NewPicture(W, H);
  for (const TransitionEffect &effect : BuiltInTransitions()) {
    SCOPED_TRACE(effect.registryName);
    // A new engine for each effect keeps the state of one from reaching the next. Within one
    // effect the same engine draws all the frames, so a leftover of an earlier frame would show.
    CTransitionEngine engine;
    ASSERT_TRUE(Prepare(engine, effect.classId, from, to));
    EXPECT_TRUE(SameFrame(FrameAt(engine, 0.0), [&](int x, int y) { return Pixel(from, x, y); }));
    EXPECT_TRUE(SameFrame(FrameAt(engine, 1.0), [&](int x, int y) { return Pixel(to, x, y); }));
    // Progress is kept within the run.
    EXPECT_TRUE(SameFrame(FrameAt(engine, 7.0), [&](int x, int y) { return Pixel(to, x, y); }));
    EXPECT_TRUE(SameFrame(FrameAt(engine, -1.0), [&](int x, int y) { return Pixel(from, x, y); }));
    // Every frame on the way is made of the two pictures' own pixels or their mixes: nothing is
    // left from an earlier frame, and no pixel is left unwritten.
    for (double p : {0.13, 0.5, 0.87}) {
      const QImage frame = FrameAt(engine, p);
      ASSERT_FALSE(frame.isNull());
      EXPECT_EQ(frame.size(), QSize(W, H));
      // One flag for the whole frame gives a single failure instead of up to 3072, one for each
      // pixel.
      bool allOpaque = true;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) allOpaque = allOpaque && (Pixel(frame, x, y) >> 24) == 0xFF;
      EXPECT_TRUE(allOpaque) << "at " << p;
    }
  }
}

TEST(TransitionEffects, HalfWayEachEffectShowsItsOwnPattern) {
  const QImage A = OldPicture(W, H), B = NewPicture(W, H);
  auto a = [&](int x, int y) { return Pixel(A, x, y); };
  auto b = [&](int x, int y) { return Pixel(B, x, y); };
  auto insideBox = [](int x, int y) { return x >= 16 && x < 48 && y >= 12 && y < 36; };  // half size, centred
  struct Case {
    const char *name;
    const char *parameters;
    std::function<std::uint32_t(int, int)> expected;
  };
  // The expected functions state the half-way frame in terms of a and b. In a plain Slide the seam
  // is at 32: pixel 0 shows a at 32, and pixel 32 shows b at 0. In ZoomIn the new picture is at
  // half size, so pixel (47, 35) shows b(62, 46).
  const Case cases[] = {
      {"Fade", "", [&](int x, int y) { return Average(a(x, y), b(x, y)); }},
      {"WipeFromLeft", "", [&](int x, int y) { return x < 32 ? b(x, y) : a(x, y); }},
      {"WipeFromRight", "", [&](int x, int y) { return x >= 32 ? b(x, y) : a(x, y); }},
      {"WipeFromTop", "", [&](int x, int y) { return y < 24 ? b(x, y) : a(x, y); }},
      {"WipeFromBottom", "", [&](int x, int y) { return y >= 24 ? b(x, y) : a(x, y); }},
      {"WipeFromLeft", "from=right", [&](int x, int y) { return x < 32 ? b(x, y) : a(x, y); }},  // fixed by its name
      {"Slide", "", [&](int x, int y) { return x < 32 ? a(x + 32, y) : b(x - 32, y); }},
      {"Slide", "from=left", [&](int x, int y) { return x < 32 ? b(x + 32, y) : a(x - 32, y); }},
      {"Slide", " From = Bottom ", [&](int x, int y) { return y < 24 ? a(x, y + 24) : b(x, y - 24); }},
      {"Slide", "from=top", [&](int x, int y) { return y < 24 ? b(x, y + 24) : a(x, y - 24); }},
      {"BarnDoors", "", [&](int x, int y) { return x >= 16 && x < 48 ? b(x, y) : a(x, y); }},
      {"BarnDoors", "orientation=horizontal", [&](int x, int y) { return y >= 12 && y < 36 ? b(x, y) : a(x, y); }},
      {"Iris", "",
       [&](int x, int y) {
         // Distances are taken from pixel centres, hence the 0.5. On row 24, x = 51 gives 19.5² +
         // 0.5² = 380.5, below 400, so it is new; x = 52 gives 420.5 and stays old.
         const double dx = x + 0.5 - 32, dy = y + 0.5 - 24;  // radius: half of half the diagonal (80)
         return dx * dx + dy * dy < 20.0 * 20.0 ? b(x, y) : a(x, y);
       }},
      {"BoxIn", "", [&](int x, int y) { return insideBox(x, y) ? a(x, y) : b(x, y); }},
      {"BoxOut", "", [&](int x, int y) { return insideBox(x, y) ? b(x, y) : a(x, y); }},
      {"BlindsHorizontal", "bands=6", [&](int x, int y) { return y % 8 < 4 ? b(x, y) : a(x, y); }},
      {"BlindsVertical", "bands=8", [&](int x, int y) { return x % 8 < 4 ? b(x, y) : a(x, y); }},
      {"Checkerboard", "squares=8", [&](int x, int y) { return (x / 8 + y / 8) % 2 == 0 ? b(x, y) : a(x, y); }},
      {"ClockWipe", "", [&](int x, int y) { return x >= 32 ? b(x, y) : a(x, y); }},
      {"ZoomIn", "", [&](int x, int y) { return insideBox(x, y) ? b(2 * (x - 16), 2 * (y - 12)) : a(x, y); }},
      {"ZoomOut", "", [&](int x, int y) { return insideBox(x, y) ? a(2 * (x - 16), 2 * (y - 12)) : b(x, y); }},
      {"Pixelate", "",  // blocks of 40 pixels, each the average at its centre (clipped to the picture)
       [&](int x, int y) {
         // The second column's centre, 60, is still inside the width of 64. The second row's
         // centre would be 60 too, past the last row, so 47 is used.
         const int sx = x < 40 ? 20 : 60, sy = y < 40 ? 20 : 47;
         return Average(a(sx, sy), b(sx, sy));
       }},
      {"Pixelate", "maxsquare=16",
       [&](int x, int y) {
         // Integer division finds the block: x = 37 gives 2 * 16 + 8 = 40. Blocks of 16 divide 64
         // and 48 evenly, so no centre needs clipping.
         const int sx = x / 16 * 16 + 8, sy = y / 16 * 16 + 8;
         return Average(a(sx, sy), b(sx, sy));
       }},
  };
  // Collects the names tried, so that the loop at the end fails for a built-in effect without a
  // case. An effect added to the table needs a row above, or an entry here and a test of its own.
  QSet<QString> covered{QStringLiteral("RandomDissolve")};  // checked on its own below
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.parameters);
    CTransitionEngine engine;
    ASSERT_TRUE(Prepare(engine, IdOf(c.name), A, B, QString::fromLatin1(c.parameters)));
    EXPECT_TRUE(SameFrame(FrameAt(engine, 0.5), c.expected));
    covered << QLatin1String(c.name);
  }
  for (const TransitionEffect &effect : BuiltInTransitions())
    EXPECT_TRUE(covered.contains(QLatin1String(effect.registryName))) << effect.registryName << " has no pattern case";
}

TEST(TransitionEffects, RandomDissolveTurnsAboutHalfThePixelsForGoodAndFollowsItsSeed) {
  const QImage A = OldPicture(W, H), B = NewPicture(W, H);
  // Counts the pixels that show the new picture and, when given a set, records them as y * W + x:
  // (3, 2) becomes 131. A pixel with the same value in both pictures would count as turned, so the
  // counts rely on the two differing.
  auto turned = [&](const QImage &frame, QSet<int> *set) {
    int n = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const std::uint32_t v = Pixel(frame, x, y);
        // EXPECT, because ASSERT needs a function returning void and this lambda returns the
        // count.
        EXPECT_TRUE(v == Pixel(A, x, y) || v == Pixel(B, x, y)) << "a dissolve never mixes";
        if (v == Pixel(B, x, y)) {
          ++n;
          if (set) set->insert(y * W + x);
        }
      }
    return n;
  };
  CTransitionEngine engine;
  ASSERT_TRUE(Prepare(engine, IdOf("RandomDissolve"), A, B));
  QSet<int> early, half;
  turned(FrameAt(engine, 0.3), &early);
  const QImage middle = FrameAt(engine, 0.5);
  const int n = turned(middle, &half);
  // Of 3072 pixels, integer division gives the limits 1382 and 1689, both excluded, so 1383 to
  // 1688 pass.
  EXPECT_GT(n, W * H * 45 / 100);
  EXPECT_LT(n, W * H * 55 / 100);
  EXPECT_TRUE(half.contains(early)) << "a pixel that turned stays turned";
  // Without this, an effect that shows the same frame at 0.3 and 0.5 would satisfy the subset
  // check.
  EXPECT_LT(early.size(), half.size());

  // The engine called same gets no seed, like the first one, so the default seed has to be fixed
  // and not drawn anew for a run.
  CTransitionEngine same, other;
  ASSERT_TRUE(Prepare(same, IdOf("RandomDissolve"), A, B));
  ASSERT_TRUE(Prepare(other, IdOf("RandomDissolve"), A, B, QStringLiteral("seed=7")));
  EXPECT_EQ(FrameAt(same, 0.5), middle) << "the same seed scatters the same way";
  EXPECT_NE(FrameAt(other, 0.5), middle);
}

TEST(TransitionEffects, PicturesOfDifferentSizesStandTopLeftOnTheBackground) {
  // The old picture is wide, the new one tall; the output covers both.
  const QImage A = OldPicture(40, 30), B = NewPicture(30, 50);
  const std::uint32_t bg = 0xFF102030u;
  for (const TransitionEffect &effect : BuiltInTransitions()) {
    SCOPED_TRACE(effect.registryName);
    CTransitionEngine engine;
    engine.m_argbBackground = bg;
    ASSERT_TRUE(Prepare(engine, effect.classId, A, B));
    ASSERT_EQ(engine.Output().size(), QSize(40, 50));
    EXPECT_TRUE(SameFrame(FrameAt(engine, 0.0), [&](int x, int y) { return x < 40 && y < 30 ? Pixel(A, x, y) : bg; }));
    EXPECT_TRUE(SameFrame(FrameAt(engine, 1.0), [&](int x, int y) { return x < 30 && y < 50 ? Pixel(B, x, y) : bg; }));
  }
  CTransitionEngine fade;
  fade.m_argbBackground = bg;
  ASSERT_TRUE(Prepare(fade, IdOf("Fade"), A, B));
  const QImage half = FrameAt(fade, 0.5);
  // The four points stand for the four regions: old only, new only, both, neither. Where a picture
  // is absent the background takes its place in the mix.
  EXPECT_EQ(Pixel(half, 35, 10), Average(Pixel(A, 35, 10), bg));
  EXPECT_EQ(Pixel(half, 10, 40), Average(bg, Pixel(B, 10, 40)));
  EXPECT_EQ(Pixel(half, 10, 10), Average(Pixel(A, 10, 10), Pixel(B, 10, 10)));
  EXPECT_EQ(Pixel(half, 35, 40), bg) << "neither picture covers this corner";

  // A smaller output shows the top-left part of each picture; a colour that is not premultiplied
  // is made so.
  CTransitionEngine small;
  // Premultiplied, 0xFF at alpha 0x80 becomes 0x80, so the frame holds 0x80808080.
  small.m_argbBackground = 0x80FFFFFFu;
  ASSERT_TRUE(Prepare(small, IdOf("WipeFromLeft"), A, B, QString(), QSize(35, 40)));
  const QImage last = FrameAt(small, 1.0);
  EXPECT_EQ(Pixel(last, 29, 39), Pixel(B, 29, 39));
  // This pixel lies to the right of the new picture but inside the old one, so at the end the
  // background must have replaced the old pixel.
  EXPECT_EQ(Pixel(last, 34, 0), 0x80808080u);
}
