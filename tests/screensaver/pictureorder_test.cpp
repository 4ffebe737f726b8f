// The order of the screen saver's pictures: sequential from the first, round and round; random
// never the same twice in a row while eight draws can avoid it (one picture is taken anyway);
// shuffled, each picture once before any repeats.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "screensaver/pictureorder.h"

namespace {

// Draws the numbers given, in turn, and counts them.
struct Script {
  std::vector<unsigned> numbers;
  std::size_t next = 0;
  PictureOrder::Draw draw() {
    return [this] { return numbers[next++ % numbers.size()]; };
  }
};

TEST(PictureOrder, TheSettingsPickTheKind) {
  EXPECT_EQ(PictureOrder::KindOf(1, 1), PictureOrder::Kind::Random);
  EXPECT_EQ(PictureOrder::KindOf(2, 1), PictureOrder::Kind::Shuffle);
  EXPECT_EQ(PictureOrder::KindOf(2, 0), PictureOrder::Kind::Sequential);
  EXPECT_EQ(PictureOrder::KindOf(0, 2), PictureOrder::Kind::Sequential);
}

TEST(PictureOrder, SequentialStartsAtTheFirstAndGoesRound) {
  PictureOrder order(PictureOrder::Kind::Sequential, [] { return 0u; });
  order.Reset(3);
  std::vector<int> picks;
  for (int i = 0; i < 7; ++i) picks.push_back(order.Next());
  EXPECT_EQ(picks, (std::vector<int>{0, 1, 2, 0, 1, 2, 0}));
  order.Reset(2);
  EXPECT_EQ(order.Next(), 0);
}

TEST(PictureOrder, RandomDrawsAgainToAvoidARepeat) {
  Script script{{4, 7, 7, 7, 5}};  // modulo 3: 1, 1, 1, 1, 2
  PictureOrder order(PictureOrder::Kind::Random, script.draw());
  order.Reset(3);
  EXPECT_EQ(order.Next(), 1);  // the first pick is always fresh
  EXPECT_EQ(script.next, 1u);
  EXPECT_EQ(order.Next(), 2);  // 1 again three times, then 2
  EXPECT_EQ(script.next, 5u);
}

TEST(PictureOrder, RandomWithOnePictureTakesItAfterEightDraws) {
  Script script{{0}};
  PictureOrder order(PictureOrder::Kind::Random, script.draw());
  order.Reset(1);
  EXPECT_EQ(order.Next(), 0);
  for (int i = 0; i < 8; ++i) {
    const std::size_t before = script.next;
    EXPECT_EQ(order.Next(), 0);
    EXPECT_EQ(script.next - before, 8u);
  }
}

TEST(PictureOrder, ShuffleShowsEachOnceBeforeAnyRepeats) {
  std::mt19937 generator(17);
  PictureOrder order(PictureOrder::Kind::Shuffle, [&] { return unsigned(generator()); });
  for (int count : {1, 3, 10}) {
    order.Reset(count);
    for (int round = 0; round < 5; ++round) {
      std::set<int> seen;
      for (int i = 0; i < count; ++i) seen.insert(order.Next());
      EXPECT_EQ(int(seen.size()), count) << "round " << round << " of " << count;
      EXPECT_EQ(*seen.rbegin(), count - 1);
    }
  }
}

TEST(PictureOrder, AResetStartsANewRoundOfTheShuffle) {
  Script script{{0}};
  PictureOrder order(PictureOrder::Kind::Shuffle, script.draw());
  order.Reset(3);
  EXPECT_EQ(order.Next(), 0);
  EXPECT_EQ(order.Next(), 1);
  order.Reset(3);
  EXPECT_EQ(order.Next(), 0);
  EXPECT_EQ(order.Next(), 1);
  EXPECT_EQ(order.Next(), 2);
}

}  // namespace
