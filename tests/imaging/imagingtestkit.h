// Helpers of the imaging tests: a recorder of codec reports, small pictures made in memory,
// comparison of pictures, and running Debian's netpbm tools on bytes.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <functional>
#include <vector>

#include "imaging/dib.h"
#include "tests/imaging/codectest.h"

namespace imaging_test {

// The codec-test helpers serve here too: a recorder of codec reports and a block freed at the end
// of a scope.
using ReportRecorder = codectest::CodecSinks;
using codectest::DibHolder;

// A picture of w x h with the given bit count, pixel (x, y from the top) = value(x, y): an index
// for up to 8 bits, 0x00RRGGBB otherwise (16 bits: 5-5-5 from the top bits). Colour table entry i
// = palette(i) when given, else a spread of colours.
HDIB MakeDIB(int w, int h, int bits, const std::function<std::uint32_t(int x, int y)> &value,
             const std::function<std::uint32_t(int i)> &palette = {});
// A fixed test pattern value for (x, y) that uses `colors` distinct values.
std::uint32_t Pattern(int x, int y, int colors);

// Both pictures as RGB32; equal when every channel of every pixel differs by at most tolerance.
bool SameColors(const QImage &a, const QImage &b, QString *why = nullptr, int tolerance = 0);
// The same size, bit count, compression, colour table (or masks) and pixel rows.
bool SamePicture(HDIB a, HDIB b);

// The whole block's bytes.
QByteArray DibBytes(HDIB dib);

// Runs a tool with arguments, feeding input on stdin; the stdout bytes (empty on failure).
QByteArray RunTool(const QString &program, const QStringList &args, const QByteArray &input);
bool ToolAvailable(const QString &program);
// A PNM picture (what netpbm tools print) as a QImage.
QImage FromPnm(const QByteArray &pnm);
// A QImage as binary PPM bytes.
QByteArray ToPpm(const QImage &image);

// Little-endian byte appenders for building files.
void PutU16(QByteArray &b, unsigned v);
void PutU32(QByteArray &b, std::uint32_t v);

}  // namespace imaging_test
