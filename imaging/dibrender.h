// Drawing packed bitmaps through a QPainter, and making a packed bitmap of a picture that exists
// only as a QImage or QPixmap (what a device bitmap is elsewhere).
#pragma once

#include <QtCore/QList>
#include <QtGui/QRgb>

#include "imaging/dib.h"

class QImage;
class QPainter;

// Stretch modes: HALFTONE scales smoothly, the others pick the nearest pixels.
enum StretchMode : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };

// Draws the source rectangle of the picture (top-down picture coordinates) into the destination
// rectangle of the painter, 1:1 when both have the same size and scaled otherwise. palette is the
// display palette of palette devices and has no effect on Qt's true-colour painting. Returns the
// number of rows drawn, 0 for a NULL or invalid picture.
int RenderDIB(QPainter *painter, const RECT &dest, HDIB dib, const RECT &source, const QList<QRgb> &palette,
              int stretchMode);

// A packed bitmap of image: compression BI_RGB, or BI_BITFIELDS for 16 and 32 bits (with the
// 5-5-5 and 8-8-8 masks); bitCount 0 takes the image's own depth. Pictures of 1 to 8 bits use
// palette when given (nearest colours) and otherwise the image's own colours. NULL on failure.
HDIB BitmapToDIB(const QImage &image, DWORD compression, int bitCount, const QList<QRgb> &palette);
