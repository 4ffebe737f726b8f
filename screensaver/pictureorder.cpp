// The screen saver's picture order.
#include "screensaver/pictureorder.h"

#include <numeric>

// Picks positions from 0 to count - 1. Reset() must set the count before Next(), which picks by
// kind and remembers the result as current.
PictureOrder::Kind PictureOrder::KindOf(int random, int shuffle) {
  if (random == 1) return Kind::Random;
  if (shuffle == 1) return Kind::Shuffle;
  return Kind::Sequential;
}

PictureOrder::PictureOrder(Kind kind, Draw draw) : m_kind(kind), m_draw(std::move(draw)) {}

void PictureOrder::Reset(int count) {
  m_count = count;
  // One past the end equals no pick, so the first random draw stands, and sequential order starts
  // at 0: with 5 positions, 5 + 1 >= 5.
  m_current = count;
  m_bag.clear();
}

int PictureOrder::Next() {
  if (m_count <= 0) return m_current = 0;
  switch (m_kind) {
    case Kind::Random: {
      int pick = int(m_draw() % unsigned(m_count));
      // With a single picture every draw gives it: it is taken after the last draw anyway.
      for (int draws = 1; pick == m_current && draws < kRandomDraws; ++draws) pick = int(m_draw() % unsigned(m_count));
      m_current = pick;
      break;
    }
    case Kind::Shuffle: m_current = NextShuffled(); break;
    case Kind::Sequential: m_current = m_current + 1 >= m_count ? 0 : m_current + 1; break;
  }
  return m_current;
}

int PictureOrder::NextShuffled() {
  // A new round may begin with the position that ended the last one.
  if (m_bag.empty()) RefillBag();
  const std::size_t at = m_draw() % m_bag.size();
  const int pick = m_bag[at];
  m_bag.erase(m_bag.begin() + std::ptrdiff_t(at));
  return pick;
}

void PictureOrder::RefillBag() {
  m_bag.resize(std::size_t(m_count));
  std::iota(m_bag.begin(), m_bag.end(), 0);
}
