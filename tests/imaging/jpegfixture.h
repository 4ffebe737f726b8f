// JPEG fixtures made by the tests themselves with plain libjpeg calls (independent of the reader
// and writer under test): grey, colour with any sampling, CMYK with or without the Adobe marker,
// progressive, restart intervals, and any list of extra markers in any order.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtGui/QImage>
#include <utility>

namespace codectest {

struct JpegFixture {
  enum Kind { Grey, Colour, Cmyk } kind = Colour;
  int quality = 90;
  bool progressive = false;
  bool arithmetic = false;
  bool optimize = false;             // Huffman tables made for the picture
  int hSampling = 2, vSampling = 2;  // of the first component (colour pictures)
  int restartRows = 0;
  bool adobeMarker = true;           // CMYK: write the Adobe marker and store inverted inks
  QList<std::pair<int, QByteArray>> markers;  // (code, data) written after the library's own
};

// The CMYK inks used for a CMYK fixture's pixel: plain ink amounts 0..255 (c, m, y, k).
void InksOf(QRgb rgb, int ink[4]);

QByteArray EncodeJpeg(const QImage &image, const JpegFixture &fixture);

}  // namespace codectest
