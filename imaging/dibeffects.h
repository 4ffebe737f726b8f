// Picture effects on packed bitmaps: the anaglyph of a stereo pair, and brightness and contrast.
// Both return a new, unlocked block owned by the caller (NULL on failure).
#pragma once

#include "imaging/dib.h"

// Combines the left and right pictures of a stereo pair (16, 24 or 32 bits, the same for both)
// into one picture of the overlap, the right picture shifted by `offset` (x to the right, y
// down). kind 0 to 9 picks the combination (grey red-green, grey red-blue, colour, row or
// column interlacing, ...).
HDIB MakeAnaglyphDIB(HDIB left, HDIB right, int kind, POINT offset);

// Brightness and contrast in percent (0 = unchanged) of a 24- or 32-bit picture.
HDIB AdjustDIBBrightnessContrast(HDIB dib, int brightness, int contrast);
