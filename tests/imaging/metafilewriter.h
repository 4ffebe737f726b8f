// Builds small Windows metafiles and enhanced metafiles in memory for the metafile tests, record
// by record, and draws them into images.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "platform/dibtypes.h"

namespace metafile_test {

// Little-endian byte building.
class Bytes {
 public:
  Bytes &u8(int v) { m_data.append(char(v & 0xFF)); return *this; }
  Bytes &u16(int v) { return u8(v).u8(v >> 8); }
  Bytes &s16(int v) { return u16(v); }
  Bytes &u32(std::uint32_t v) { return u16(int(v & 0xFFFF)).u16(int(v >> 16)); }
  Bytes &s32(std::int32_t v) { return u32(std::uint32_t(v)); }
  Bytes &f32(float v);
  Bytes &raw(const QByteArray &b) { m_data.append(b); return *this; }
  Bytes &pad(int to) { while (m_data.size() % to) m_data.append('\0'); return *this; }
  const QByteArray &data() const { return m_data; }
  qsizetype size() const { return m_data.size(); }

 private:
  QByteArray m_data;
};

// A device-independent bitmap (40-byte header, colour table, rows bottom-up unless topDown) from
// rows of colours given top row first. 1-, 4- and 8-bit pictures take their colour table from
// `table` and their pixels as indices (the colour's red value).
QByteArray MakeDIB(const QList<QList<QRgb>> &rowsTopFirst, int bitCount, const QList<QRgb> &table = {},
                   bool topDown = false);
// The size of the header and colour table of a bitmap MakeDIB made.
int DIBInfoSize(const QByteArray &dib);

// Windows metafile records. Parameters are given in the natural order of the call; the writer
// stores them in the record's (reversed) order.
class WmfWriter {
 public:
  WmfWriter &record(int function, const QByteArray &params);
  WmfWriter &words(int function, std::initializer_list<int> wordsInRecordOrder);
  WmfWriter &setMapMode(int mode) { return words(0x0103, {mode}); }
  WmfWriter &setWindowOrg(int x, int y) { return words(0x020B, {y, x}); }
  WmfWriter &setWindowExt(int x, int y) { return words(0x020C, {y, x}); }
  WmfWriter &setViewportExt(int x, int y) { return words(0x020E, {y, x}); }
  WmfWriter &saveDC() { return words(0x001E, {}); }
  WmfWriter &restoreDC(int n) { return words(0x0127, {n}); }
  WmfWriter &createPen(int style, int width, COLORREF color);
  WmfWriter &createBrush(int style, COLORREF color, int hatch = 0);
  WmfWriter &createFont(int height, const QByteArray &face, int charset = 0, int escapement = 0, int weight = 400);
  WmfWriter &createRegion(const QRect &rect);
  WmfWriter &selectObject(int index) { return words(0x012D, {index}); }
  WmfWriter &selectClipRegion(int index) { return words(0x012C, {index}); }
  WmfWriter &deleteObject(int index) { return words(0x01F0, {index}); }
  WmfWriter &rectangle(int l, int t, int r, int b) { return words(0x041B, {b, r, t, l}); }
  WmfWriter &ellipse(int l, int t, int r, int b) { return words(0x0418, {b, r, t, l}); }
  WmfWriter &moveTo(int x, int y) { return words(0x0214, {y, x}); }
  WmfWriter &lineTo(int x, int y) { return words(0x0213, {y, x}); }
  WmfWriter &polygon(const QList<QPoint> &points);
  WmfWriter &polyPolygon(const QList<QList<QPoint>> &polygons);
  WmfWriter &intersectClipRect(int l, int t, int r, int b) { return words(0x0416, {b, r, t, l}); }
  WmfWriter &excludeClipRect(int l, int t, int r, int b) { return words(0x0415, {b, r, t, l}); }
  WmfWriter &setTextColor(COLORREF c) { return words(0x0209, {int(c & 0xFFFF), int(c >> 16)}); }
  WmfWriter &setBkMode(int mode) { return words(0x0102, {mode}); }
  WmfWriter &setTextAlign(int align) { return words(0x012E, {align}); }
  WmfWriter &setRop2(int rop) { return words(0x0104, {rop}); }
  WmfWriter &setPolyFillMode(int mode) { return words(0x0106, {mode}); }
  WmfWriter &textOut(int x, int y, const QByteArray &text);
  WmfWriter &patBlt(int x, int y, int w, int h, std::uint32_t rop);
  WmfWriter &stretchDIB(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const QByteArray &dib,
                        std::uint32_t rop = 0x00CC0020);
  WmfWriter &dibStretchBlt(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const QByteArray &dib,
                           std::uint32_t rop = 0x00CC0020);
  WmfWriter &setDIBitsToDevice(int x, int y, int w, int h, int xDib, int yDib, int startScan, int scans,
                               const QByteArray &dib);
  // The file: the 18-byte header (with a placeable header before it when bbox is given) and the
  // records, ended by the end record unless withEnd is false.
  QByteArray plain(int objects = 16, bool withEnd = true) const;
  QByteArray placeable(const QRect &bbox, int unitsPerInch = 1440, int objects = 16) const;

 private:
  Bytes m_records;
};

// Enhanced-metafile records.
class EmfWriter {
 public:
  // bounds: inclusive device rectangle; frame: 0.01 mm. The reference device is 1000 x 1000 pixels
  // on 100 x 100 mm (10 pixels per mm) unless given.
  EmfWriter(const QRect &bounds, const QRect &frame, QSize devicePixels = {1000, 1000}, QSize deviceMm = {100, 100});
  EmfWriter &record(std::uint32_t type, const QByteArray &params);
  EmfWriter &ints(std::uint32_t type, std::initializer_list<std::int32_t> values);
  EmfWriter &setMapMode(int mode) { return ints(17, {mode}); }
  EmfWriter &setWindowExt(int x, int y) { return ints(9, {x, y}); }
  EmfWriter &setWindowOrg(int x, int y) { return ints(10, {x, y}); }
  EmfWriter &setViewportExt(int x, int y) { return ints(11, {x, y}); }
  EmfWriter &setViewportOrg(int x, int y) { return ints(12, {x, y}); }
  EmfWriter &saveDC() { return ints(33, {}); }
  EmfWriter &restoreDC(int n) { return ints(34, {n}); }
  EmfWriter &setWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy);
  EmfWriter &modifyWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy, int mode);
  EmfWriter &createBrush(int index, int style, COLORREF color, int hatch = 0) { return ints(39, {index, style, std::int32_t(color), hatch}); }
  EmfWriter &createPen(int index, int style, int width, COLORREF color) { return ints(38, {index, style, width, 0, std::int32_t(color)}); }
  EmfWriter &createFont(int index, int height, const QString &face, int weight = 400, int escapement = 0);
  EmfWriter &selectObject(std::uint32_t index) { return ints(37, {std::int32_t(index)}); }
  EmfWriter &deleteObject(std::uint32_t index) { return ints(40, {std::int32_t(index)}); }
  EmfWriter &rectangle(int l, int t, int r, int b) { return ints(43, {l, t, r, b}); }
  EmfWriter &ellipse(int l, int t, int r, int b) { return ints(42, {l, t, r, b}); }
  EmfWriter &moveTo(int x, int y) { return ints(27, {x, y}); }
  EmfWriter &lineTo(int x, int y) { return ints(54, {x, y}); }
  EmfWriter &polygon16(const QList<QPoint> &points);
  EmfWriter &intersectClipRect(int l, int t, int r, int b) { return ints(30, {l, t, r, b}); }
  EmfWriter &excludeClipRect(int l, int t, int r, int b) { return ints(29, {l, t, r, b}); }
  EmfWriter &selectClipRegion(const QList<QRect> &rects, int mode);
  EmfWriter &setTextColor(COLORREF c) { return ints(24, {std::int32_t(c)}); }
  EmfWriter &setTextAlign(int align) { return ints(22, {align}); }
  EmfWriter &setBkMode(int mode) { return ints(18, {mode}); }
  EmfWriter &setRop2(int rop) { return ints(20, {rop}); }
  EmfWriter &beginPath() { return ints(59, {}); }
  EmfWriter &endPath() { return ints(60, {}); }
  EmfWriter &fillPath() { return ints(62, {0, 0, 0, 0}); }
  EmfWriter &selectClipPath(int mode) { return ints(67, {mode}); }
  EmfWriter &extTextOutW(int x, int y, const QString &text, int options = 0, const QRect &rect = {});
  EmfWriter &stretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const QByteArray &dib,
                           std::uint32_t rop = 0x00CC0020);
  EmfWriter &bitBlt(int x, int y, int w, int h, std::uint32_t rop, const QByteArray &dib = {});
  // The file: header, records, end record.
  QByteArray bytes(int handles = 16, bool withEnd = true) const;

 private:
  QRect m_bounds, m_frame;
  QSize m_devicePixels, m_deviceMm;
  Bytes m_records;
  int m_count = 0;
};

// The metafile played into a white picture of the given size.
QImage Render(const QByteArray &file, int width, int height);
// Pixels of `image` inside `area` for which `test` holds.
int CountPixels(const QImage &image, const QRect &area, const std::function<bool(QRgb)> &test);
bool IsInk(QRgb c);  // clearly darker than white
bool Near(QRgb c, QRgb expected, int tolerance = 8);

}  // namespace metafile_test
