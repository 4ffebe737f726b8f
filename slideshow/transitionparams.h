// The parameter text that a picture carries for its transition ("bands=8; from=top"): the values
// an effect reads, their defaults and limits, and the reader that turns outside text into them.
#pragma once

#include <QtCore/QString>
#include <cstdint>

// The side a moving effect starts from: where the new picture comes in.
enum class TransitionSide { Left, Right, Top, Bottom };

struct TransitionParams {
  // Which keys an effect reads; keys that an effect does not read are ignored in its text.
  enum Key : unsigned {
    kFrom = 0x01,        // from=left|right|top|bottom
    kBands = 0x02,       // bands=2..200 (blinds)
    kSquares = 0x04,     // squares=2..200 (checkerboard: squares across the width)
    kMaxSquare = 0x08,   // maxsquare=2..256 (pixelate: largest block, in pixels)
    kSeed = 0x10,        // seed=0..4294967295 (random dissolve)
    kOrientation = 0x20, // orientation=vertical|horizontal (barn doors)
  };
  static constexpr int kMinBands = 2, kMaxBands = 200;
  static constexpr int kMinSquares = 2, kMaxSquares = 200;
  static constexpr int kMinSquareSize = 2, kMaxSquareSize = 256;
  // Only this much of a parameter text is read: it comes from album files and scripts.
  static constexpr int kMaxTextLength = 1024;

  TransitionSide from = TransitionSide::Right;
  int bands = 10;
  int squares = 12;
  int maxSquare = 40;
  std::uint32_t seed = 0x51F15EEDu;
  bool vertical = true;  // barn doors: true = the doors open to the left and the right
};

// Reads "key=value" items separated by ";" or ",", with blanks around keys and values allowed and
// keys matched without case. Only the keys in `accepted` are read; an unknown key or a value that is
// not of the key's form leaves that value at its default, and a number outside the key's range is
// clamped into it (a seed that is not a 32-bit number is ignored). Returns `defaults` with the values read.
TransitionParams ParseTransitionParameters(const QString &text, unsigned accepted, const TransitionParams &defaults);
