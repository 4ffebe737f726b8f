// Composition of picture orientations. Each orientation is a mirror (or none) followed by a number
// of clockwise quarter turns; a mirror taken past a turn reverses the turn's direction.
#include "imaging/orientation.h"

namespace {

struct Turn {
  int quarters;  // clockwise, after the mirror
  bool mirror;   // left-right, first
};

// Indexed by orientation 1..8.
constexpr Turn kTurns[9] = {{0, false}, {0, false}, {0, true}, {2, false}, {2, true},
                            {3, true},  {1, false}, {1, true}, {3, false}};

int orientationOf(Turn t) {
  for (int o = kOrientNormal; o <= kOrientRotate270; ++o)
    if (kTurns[o].quarters == t.quarters && kTurns[o].mirror == t.mirror) return o;
  return kOrientNormal;
}

}  // namespace

int ComposeOrientations(int first, int then) {
  const Turn a = kTurns[IsPictureOrientation(first) ? first : kOrientNormal];
  const Turn b = kTurns[IsPictureOrientation(then) ? then : kOrientNormal];
  // b.turn * b.mirror * a.turn * a.mirror, where mirror * turn(k) = turn(-k) * mirror.
  const int quarters = ((b.quarters + (b.mirror ? -a.quarters : a.quarters)) % 4 + 4) % 4;
  return orientationOf(Turn{quarters, a.mirror != b.mirror});
}

int OrientationOfRotation(int degrees) {
  switch (degrees) {
    case 90: return kOrientRotate90;
    case 180: return kOrientRotate180;
    case 270: return kOrientRotate270;
    default: return kOrientNormal;
  }
}
