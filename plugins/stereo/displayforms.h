// The stereo display forms that are not a pixel-by-pixel mix of the two halves: one picture, three
// pictures, over/under, a red-cyan anaglyph split back into a pair, the Super 3D Station layout and
// the two layer pictures of a double-layer screen. Each makes a new picture (null when the input
// is one it cannot read) and leaves the one it gets as it is.
#pragma once

#include <cstdint>

#include "imaging/dib.h"
#include "plugins/stereo/duospecsettings.h"

namespace duospec {

struct ProcessingContext;

// One half (W/2 x H), the first or the second; with `three`, three halves side by side: the pair
// in its stored order next to a repetition of the first (or, without `first`, the second) half.
HDIB ExtractHalves(HDIB dib, bool first, bool three);
// The halves stacked (W/2 x 2H): the first on top, or the second with swap.
HDIB OverUnder(HDIB dib, bool swap);
// A red-cyan anaglyph split into its red and cyan pictures side by side (2W x H); type 13 makes
// both grey. The red picture is on the left unless swapped.
HDIB SplitAnaglyph(HDIB dib, int type, bool swap);
// The screen-sized picture of the Super 3D Station: the two halves reduced and placed one above
// the other inside the station rectangle.
HDIB Super3DStationLayout(HDIB dib, const DuospecSettings &settings, ProcessingContext &context);
// Where the Super 3D Station's two pictures go in its rectangle: the lower picture's height, the
// upper one's (smaller by the viewer's mirror factor) and the upper one's indent.
struct StationGeometry {
  int splitHeight = 0;   // h1
  int lowerHeight = 0;   // h2
  int upperHeight = 0;   // h3
  int upperIndent = 0;   // x2
};
StationGeometry StationGeometryOf(const StationRect &rect);
// The two layer pictures of a double-layer screen, side by side (W x H).
HDIB DoubleLayerLayout(HDIB dib, const DuospecSettings &settings);

// The double-layer tables: A (the average light of two sub-pixels) and B (the first picture's
// share of the total), 256 x 256 each, built on first use and kept until freed.
struct LayerTables {
  std::uint8_t average[256][256];
  std::uint8_t share[256][256];
};
const LayerTables &BuildLayerTables();
void FreeLayerTables();

// The screen the full-screen forms are made for: its size and bits per pixel.
struct ScreenFacts {
  int width = 0, height = 0, bitsPerPixel = 24;
};
ScreenFacts PrimaryScreenFacts();

}  // namespace duospec
