// Bridges between packed bitmaps and QImage, for drawing and for pictures that come from Qt.
// Both directions are exact pixel for pixel: every depth, colour table, channel masks,
// run-length pixels and row order of a packed bitmap become the same colours in the QImage.
#pragma once

#include <QtGui/QImage>
#include <vector>

#include "imaging/dib.h"

// The picture as a QImage: 1 bit -> Mono, 4 and 8 bits -> Indexed8 (with the colour table),
// 16 bits and bit-field pictures -> RGB32 (channels scaled to 8 bits), 24 bits -> BGR888,
// 32 bits -> RGB32 (the fourth byte is not alpha). A null QImage for an invalid block.
QImage DIBToQImage(HDIB dib);
// The same colours as RGB32 whatever the depth, the form Qt's smooth scaling works on: 24-bit
// pictures in one pass instead of a copy and a conversion. With `scratch`, a 24-bit picture's
// pixels are written there (grown as needed) and the image only refers to them: a caller that
// scales picture after picture reuses one buffer, and must be done with the image before the
// buffer changes.
QImage DIBToRGB32Image(HDIB dib, std::vector<QRgb> *scratch = nullptr);

// A packed bitmap of the given bit count (1, 4, 8, 16, 24 or 32; 0 picks 1 or 8 for indexed
// images, 32 for images with alpha and 24 otherwise). Indexed images keep their indices and
// colours when they fit; other images going to 8 bits or fewer are reduced exactly when they have
// few enough colours, and by Qt's colour conversion otherwise. 32-bit pictures carry the alpha of
// images that have one in their fourth byte (0 otherwise). NULL for a null image or when memory runs out.
HDIB QImageToDIB(const QImage &image, int bitCount = 0);
