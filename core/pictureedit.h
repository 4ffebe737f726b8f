// Edits of a picture record's bits and their helpers: turning a rectangle with the picture, the
// text-format and pen-style codes that scripts pass to the drawing members, and replacing the bits
// of a record (the first frame follows when it shares them).
#pragma once

#include "imaging/dib.h"

class MyPicture;

// Text formats of MyPicture::drawText (numeric: scripts and plug-ins pass them).
namespace TextFormat {
constexpr unsigned DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_BOTTOM = 0x8,
                   DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_NOCLIP = 0x100,
                   DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800;
}
// Pen styles of MyPicture::drawLine.
namespace PenStyle {
constexpr int PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5;
}
// Shapes of MyPicture::drawRectangle.
namespace RectangleShape {
constexpr int Rectangle = 0, Rounded = 1, Ellipse = 2;
}

// The rectangle turned with the picture by 90, 180 or 270 degrees inside bounds; other angles
// leave it as it is.
RECT RotateRect(const RECT &rect, const RECT &bounds, int angle);
// The record's crop rectangle kept inside the picture (its width x height) and given in pixels of
// bits of bitsWidth x bitsHeight (a reduced copy, or a metafile played at another size); empty
// when there is no crop or nothing of it lies inside. An album file may hold any rectangle.
RECT CropRectInBits(const MyPicture &picture, int bitsWidth, int bitsHeight);

// Puts a new block in place of the record's bits and frees the old one; a frame that shared the
// old block shares the new one.
void ReplacePictureBits(MyPicture &picture, HDIB newBits);
