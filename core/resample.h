// Pixel access of packed bitmaps by coordinates from the top-left, and the scalers that build
// thumbnails and rendered copies: the program's area-averaging resampler and the classic stretch
// modes (nearest pixel, smooth, and the two that keep black or white lines when shrinking).
#pragma once

#include <QtGui/QImage>

#include "imaging/dib.h"

// The colour (0x00BBGGRR) of pixel (x, y), x from the left and y from the top, of an uncompressed
// 8-, 16- (5-5-5), 24- or 32-bit picture; 8 bits read the colour table. Other depths give 0; the
// caller keeps x and y inside the picture.
COLORREF GetDIBPixel(const BITMAPINFOHEADER *header, const unsigned char *bits, int x, int y);
// Writes the colour into pixel (x, y) of an uncompressed 16-, 24- or 32-bit picture (32 bits: the
// fourth byte 0); other depths are left alone.
void SetDIBPixel(const BITMAPINFOHEADER *header, unsigned char *bits, int x, int y, COLORREF colour);

// A new 24-bit picture of width x height whose every pixel is the average, per component, of a
// window of source pixels around the centre of the area it stands for. The source rectangle is
// in pixels from the top-left of the picture (exclusive right and bottom) and is clipped to it;
// the picture must be an uncompressed 8-, 16-, 24- or 32-bit one. NULL otherwise.
HDIB AreaAverageResample(int width, int height, const RECT &source, HDIB dib);

// The source image scaled to width x height in one of the stretch modes (1 keeps dark pixels,
// 2 keeps light pixels, 3 nearest pixel, 4 smooth); a null image for an empty size.
QImage StretchImage(const QImage &source, int width, int height, int stretchMode);
