// The order in which the screen saver picks the positions of its picture list: sequential (one
// after the other, from the start again at the end), random (never the same twice in a row when
// another can be had in eight draws), or shuffled (each once before any repeats).
#pragma once

#include <functional>
#include <vector>

class PictureOrder {
 public:
  enum class Kind { Sequential, Random, Shuffle };
  // A draw of the random generator (any unsigned number).
  using Draw = std::function<unsigned()>;

  // "Random" 1 wins over "Shuffle" 1; any other values mean sequential.
  static Kind KindOf(int random, int shuffle);

  PictureOrder(Kind kind, Draw draw);

  // Starts over with a list of count positions; the first pick is then always a fresh one.
  void Reset(int count);
  // The next position, which becomes the current one. The list must not be empty.
  int Next();
  int Current() const { return m_current; }
  Kind kind() const { return m_kind; }

 private:
  static constexpr int kRandomDraws = 8;
  int NextShuffled();
  void RefillBag();

  Kind m_kind;
  Draw m_draw;
  int m_count = 0;
  int m_current = 0;
  std::vector<int> m_bag;  // positions still to show in this round of the shuffle
};
