// Metafile writer for the tests.
#include "tests/imaging/metafilewriter.h"

#include <QtCore/QtEndian>
#include <QtGui/QPainter>

#include <cstring>

#include "imaging/metafile.h"

namespace metafile_test {

// Calls on the writers become the bytes of metafile records, and calls to MakeDIB the bitmaps they
// carry. Each drawing method packs its parameters into a Bytes and hands it to record, which pads
// them, puts the size in front and appends them, so the order of calls is the order in the file.
// The closing methods work on a copy of the records and add the header and the optional end
// record, so one writer can give several files. Values are not checked, which lets tests write
// damaged ones. Render then plays a finished file over white, and the pixel helpers judge the
// result.
Bytes &Bytes::f32(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return u32(bits);
}

// Gives a 40-byte header, the colour table if there is one, and the rows in one block. Up to 8
// bits, the red part of each pixel is taken as its index into the table, not as a colour. Every
// row must be at least as long as the first, which sets the width.
QByteArray MakeDIB(const QList<QList<QRgb>> &rows, int bitCount, const QList<QRgb> &table, bool topDown) {
  const int height = int(rows.size());
  const int width = height ? int(rows[0].size()) : 0;
  // Room for every index the depth allows: 2 colours at 1 bit, 16 at 4, 256 at 8.
  const int colors = bitCount <= 8 ? (1 << bitCount) : 0;
  // Rows are rounded up to whole groups of 4 bytes. Two pixels at 24 bits are 48 bits, and (48 +
  // 31) / 32 = 2 groups, so 8 bytes.
  const int rowBytes = ((width * bitCount + 31) / 32) * 4;
  Bytes b;
  // A negative height marks rows stored from the top down.
  b.u32(40).s32(width).s32(topDown ? -height : height).u16(1).u16(bitCount).u32(BI_RGB).u32(std::uint32_t(rowBytes * height));
  // The third of these is the number of colours used; 0 means the full table for the depth, so the
  // loop below has to write all of it.
  b.s32(0).s32(0).u32(0).u32(0);
  for (int i = 0; i < colors; ++i) {
    // Entries the caller did not give are black.
    const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
    b.u8(qBlue(c)).u8(qGreen(c)).u8(qRed(c)).u8(0);
  }
  for (int r = 0; r < height; ++r) {
    // Without topDown the last row is written first, as a positive height requires.
    const QList<QRgb> &row = rows[topDown ? r : height - 1 - r];
    // Zeros fill the padding, and the 1 and 4-bit cases need them because they add their bits with
    // an or.
    QByteArray bytes(rowBytes, '\0');
    for (int x = 0; x < width; ++x) {
      const QRgb c = row[x];
      switch (bitCount) {
        // The leftmost pixel takes the highest bit: x = 0 is shifted by 7, and x = 9 goes to byte
        // 1 shifted by 6.
        case 1: bytes[x / 8] = char(bytes[x / 8] | ((qRed(c) & 1) << (7 - x % 8))); break;
        // Two pixels share a byte, the even one in the upper half.
        case 4: bytes[x / 2] = char(bytes[x / 2] | ((qRed(c) & 0xF) << (x % 2 ? 0 : 4))); break;
        case 8: bytes[x] = char(qRed(c)); break;
        case 16: {
          // Five bits for each colour with red on top: full red is 255 >> 3 = 31, shifted to
          // 0x7C00. The highest bit stays 0.
          const int v = ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3);
          bytes[2 * x] = char(v & 0xFF);
          bytes[2 * x + 1] = char(v >> 8);
          break;
        }
        case 24:
        case 32: {
          // At 32 bits the fourth byte of each pixel is left at 0.
          const int step = bitCount / 8;
          bytes[step * x] = char(qBlue(c));
          bytes[step * x + 1] = char(qGreen(c));
          bytes[step * x + 2] = char(qRed(c));
          break;
        }
      }
    }
    b.raw(bytes);
  }
  return b.data();
}

// Tells where the pixels begin in a bitmap from MakeDIB, by the depth at offset 14: 40 bytes at 24
// bits, 40 + 1024 = 1064 at 8. It takes the table to be full and does not look at the number of
// colours used.
int DIBInfoSize(const QByteArray &dib) {
  const int bits = qFromLittleEndian<quint16>(dib.constData() + 14);
  return 40 + (bits <= 8 ? 4 << bits : 0);
}

// ---- Windows metafiles -------------------------------------------------------------------------

WmfWriter &WmfWriter::record(int function, const QByteArray &params) {
  QByteArray p = params;
  // Sizes are counted in 16-bit words, so an odd length gets one zero byte.
  if (p.size() % 2) p.append('\0');
  // The size includes the 3 words of the size and function themselves: 5 bytes of parameters are
  // padded to 6 and give 3 + 3 = 6.
  m_records.u32(std::uint32_t(3 + p.size() / 2)).u16(function).raw(p);
  return *this;
}

// The values are stored in the order given, and this format mostly wants the last argument of the
// drawing call first.
WmfWriter &WmfWriter::words(int function, std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) b.u16(v);
  return record(function, b.data());
}

// The width is stored as a point, of which only x counts; its y is written as 0.
WmfWriter &WmfWriter::createPen(int style, int width, COLORREF color) {
  return record(0x02FA, Bytes().u16(style).s16(width).s16(0).u32(color).data());
}

WmfWriter &WmfWriter::createBrush(int style, COLORREF color, int hatch) {
  return record(0x02FC, Bytes().u16(style).u32(color).u16(hatch).data());
}

WmfWriter &WmfWriter::createFont(int height, const QByteArray &face, int charset, int escapement, int weight) {
  Bytes b;
  // A width of 0 leaves the proportions to the font, and the one angle serves for both the text
  // line and its letters.
  b.s16(height).s16(0).s16(escapement).s16(escapement).s16(weight);
  b.u8(0).u8(0).u8(0).u8(charset).u8(0).u8(0).u8(0).u8(0);
  // Cut to 31 bytes so that the name and its closing zero fit the 32 the format allows.
  QByteArray name = face.left(31);
  name.append('\0');
  b.raw(name);
  return record(0x02FB, b.data());
}

WmfWriter &WmfWriter::createRegion(const QRect &r) {
  // One band holding one left-right pair.
  Bytes b;
  b.u16(0).u16(6).u32(0).u16(0).u16(1).u16(1);
  // QRect's right and bottom lie inside the rectangle, so 1 is added to give the edge just past
  // it: 50 wide from 0 has right() 49 and is stored as 50.
  b.s16(r.left()).s16(r.top()).s16(r.right() + 1).s16(r.bottom() + 1);
  // The 2 counts the left and right values of the band and is stored both before and after them.
  b.u16(2).s16(r.top()).s16(r.bottom() + 1).s16(r.left()).s16(r.right() + 1).u16(2);
  return record(0x06FF, b.data());
}

WmfWriter &WmfWriter::polygon(const QList<QPoint> &points) {
  Bytes b;
  b.u16(int(points.size()));
  for (const QPoint &p : points) b.s16(p.x()).s16(p.y());
  return record(0x0324, b.data());
}

WmfWriter &WmfWriter::polyPolygon(const QList<QList<QPoint>> &polygons) {
  Bytes b;
  b.u16(int(polygons.size()));
  // All the counts come before the first point, hence two passes: figures of 3 and 4 points give
  // 2, 3, 4 and then seven points.
  for (const auto &poly : polygons) b.u16(int(poly.size()));
  for (const auto &poly : polygons)
    for (const QPoint &p : poly) b.s16(p.x()).s16(p.y());
  return record(0x0538, b.data());
}

WmfWriter &WmfWriter::textOut(int x, int y, const QByteArray &text) {
  Bytes b;
  // Text of odd length is padded here so that the coordinates after it start on a whole word; y
  // comes before x.
  b.u16(int(text.size())).raw(text).pad(2).s16(y).s16(x);
  return record(0x0521, b.data());
}

WmfWriter &WmfWriter::patBlt(int x, int y, int w, int h, std::uint32_t rop) {
  return record(0x061D, Bytes().u32(rop).s16(h).s16(w).s16(y).s16(x).data());
}

WmfWriter &WmfWriter::stretchDIB(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const QByteArray &dib,
                                 std::uint32_t rop) {
  Bytes b;
  // The word after the raster operation says how to read the colour table, and 0 means plain
  // colours. The sizes and positions follow in reverse, source before target.
  b.u32(rop).u16(0).s16(sh).s16(sw).s16(sy).s16(sx).s16(h).s16(w).s16(y).s16(x).raw(dib);
  return record(0x0F43, b.data());
}

WmfWriter &WmfWriter::dibStretchBlt(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const QByteArray &dib,
                                    std::uint32_t rop) {
  Bytes b;
  // The same order as in stretchDIB but without the word for the colour table, so the two layouts
  // cannot be exchanged.
  b.u32(rop).s16(sh).s16(sw).s16(sy).s16(sx).s16(h).s16(w).s16(y).s16(x).raw(dib);
  return record(0x0B41, b.data());
}

WmfWriter &WmfWriter::setDIBitsToDevice(int x, int y, int w, int h, int xDib, int yDib, int startScan, int scans,
                                        const QByteArray &dib) {
  Bytes b;
  // The number of scan lines comes before the first one, again the reverse of the argument order.
  b.u16(0).u16(scans).u16(startScan).s16(yDib).s16(xDib).s16(h).s16(w).s16(y).s16(x).raw(dib);
  return record(0x0D33, b.data());
}

QByteArray WmfWriter::plain(int objects, bool withEnd) const {
  // The end record goes on a copy, so the writer can take more records or make another file
  // afterwards.
  Bytes records = m_records;
  if (withEnd) records.u32(3).u16(0);
  Bytes b;
  // The header's 9 words count too: with only an end record of 3 words the total is 12.
  std::uint32_t words = std::uint32_t(9 + records.size() / 2);
  // The field for the largest record is left at 0, so a reader cannot take a buffer size from it.
  b.u16(1).u16(9).u16(0x300).u32(words).u16(objects).u32(0).u16(0);
  b.raw(records.data());
  return b.data();
}

QByteArray WmfWriter::placeable(const QRect &bbox, int unitsPerInch, int objects) const {
  Bytes b;
  // The far corner is left plus width, not right(), so a box at -20 with a width of 200 ends at
  // 180.
  b.u32(0x9AC6CDD7u).u16(0).s16(bbox.left()).s16(bbox.top()).s16(bbox.left() + bbox.width());
  // The last word is the checksum and is written as 0, so these files load only where it is not
  // enforced.
  b.s16(bbox.top() + bbox.height()).u16(unitsPerInch).u32(0).u16(0);
  b.raw(plain(objects));
  return b.data();
}

// ---- Enhanced metafiles ------------------------------------------------------------------------

EmfWriter::EmfWriter(const QRect &bounds, const QRect &frame, QSize devicePixels, QSize deviceMm)
    : m_bounds(bounds), m_frame(frame), m_devicePixels(devicePixels), m_deviceMm(deviceMm) {}

EmfWriter &EmfWriter::record(std::uint32_t type, const QByteArray &params) {
  QByteArray p = params;
  while (p.size() % 4) p.append('\0');
  // Unlike the older format, sizes here are in bytes and include the 8 of type and size: 5 bytes
  // of parameters are padded to 8 and give 16.
  m_records.u32(type).u32(std::uint32_t(8 + p.size())).raw(p);
  // The header needs the number of records, which bytes takes from here.
  ++m_count;
  return *this;
}

EmfWriter &EmfWriter::ints(std::uint32_t type, std::initializer_list<std::int32_t> values) {
  Bytes b;
  for (std::int32_t v : values) b.s32(v);
  return record(type, b.data());
}

EmfWriter &EmfWriter::setWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy) {
  return record(35, Bytes().f32(m11).f32(m12).f32(m21).f32(m22).f32(dx).f32(dy).data());
}

EmfWriter &EmfWriter::modifyWorldTransform(float m11, float m12, float m21, float m22, float dx, float dy, int mode) {
  return record(36, Bytes().f32(m11).f32(m12).f32(m21).f32(m22).f32(dx).f32(dy).u32(std::uint32_t(mode)).data());
}

EmfWriter &EmfWriter::createFont(int index, int height, const QString &face, int weight, int escapement) {
  Bytes b;
  b.u32(std::uint32_t(index)).s32(height).s32(0).s32(escapement).s32(escapement).s32(weight);
  b.u8(0).u8(0).u8(0).u8(1).u8(0).u8(0).u8(0).u8(0);
  // The name always fills 32 places, with zeros after a shorter one.
  for (int i = 0; i < 32; ++i) b.u16(i < face.size() ? face[i].unicode() : 0);
  return record(82, b.data());
}

EmfWriter &EmfWriter::polygon16(const QList<QPoint> &points) {
  Bytes b;
  // The bounds are left at zero and the count takes 32 bits, though each coordinate has only 16,
  // so points must lie within -32768 to 32767.
  b.s32(0).s32(0).s32(0).s32(0).u32(std::uint32_t(points.size()));
  for (const QPoint &p : points) b.s16(p.x()).s16(p.y());
  return record(86, b.data());
}

EmfWriter &EmfWriter::selectClipRegion(const QList<QRect> &rects, int mode) {
  Bytes region;
  // The region has its own header of 32 bytes, followed by 16 bytes for each rectangle. Its bounds
  // are left at zero.
  region.u32(32).u32(1).u32(std::uint32_t(rects.size())).u32(std::uint32_t(rects.size() * 16)).s32(0).s32(0).s32(0).s32(0);
  for (const QRect &r : rects) region.s32(r.left()).s32(r.top()).s32(r.right() + 1).s32(r.bottom() + 1);
  Bytes b;
  // One rectangle gives 32 + 16 = 48 bytes. With no rectangles the size is 0 and no region
  // follows, which in copy mode takes the clipping away.
  b.u32(rects.isEmpty() ? 0 : std::uint32_t(region.size())).u32(std::uint32_t(mode));
  if (!rects.isEmpty()) b.raw(region.data());
  return record(75, b.data());
}

EmfWriter &EmfWriter::extTextOutW(int x, int y, const QString &text, int options, const QRect &rect) {
  const std::uint32_t fixed = 8 + 68;  // record header, bounds, mode, scales, text block
  const std::uint32_t stringAt = fixed;
  // Rounded up to whole groups of 4 bytes: three letters take 6 bytes and are given 8.
  const std::uint32_t stringBytes = std::uint32_t((text.size() * 2 + 3) & ~3);
  Bytes b;
  // A right and bottom of -1 with a left and top of 0 make the bounds empty.
  b.s32(0).s32(0).s32(-1).s32(-1).u32(1).f32(1).f32(1);
  // The offset of the string is counted from the start of the record, so it includes the 8 bytes
  // that record puts in front.
  b.s32(x).s32(y).u32(std::uint32_t(text.size())).u32(stringAt).u32(std::uint32_t(options));
  b.s32(rect.left()).s32(rect.top()).s32(rect.left() + rect.width()).s32(rect.top() + rect.height());
  b.u32(0);  // no advances
  for (QChar c : text) b.u16(c.unicode());
  while (std::uint32_t(b.size()) < fixed - 8 + stringBytes) b.u8(0);
  return record(84, b.data());
}

EmfWriter &EmfWriter::stretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const QByteArray &dib,
                                    std::uint32_t rop) {
  const int info = DIBInfoSize(dib);
  const std::uint32_t fixed = 80;
  Bytes b;
  b.s32(0).s32(0).s32(0).s32(0).s32(x).s32(y).s32(sx).s32(sy).s32(sw).s32(sh);
  // Offsets are counted from the start of the record: the header and table begin at 80 and the
  // pixels right after them, at 120 for 24 bits and at 80 + 1064 = 1144 for 8.
  b.u32(fixed).u32(std::uint32_t(info)).u32(fixed + std::uint32_t(info)).u32(std::uint32_t(dib.size() - info));
  b.u32(0).u32(rop).s32(w).s32(h);
  b.raw(dib);
  return record(81, b.data());
}

EmfWriter &EmfWriter::bitBlt(int x, int y, int w, int h, std::uint32_t rop, const QByteArray &dib) {
  // An operation without a source, such as a pattern fill, has no bitmap, and DIBInfoSize must not
  // read the depth from an empty one.
  const int info = dib.isEmpty() ? 0 : DIBInfoSize(dib);
  const std::uint32_t fixed = 100;
  Bytes b;
  b.s32(0).s32(0).s32(0).s32(0).s32(x).s32(y).s32(w).s32(h).u32(rop).s32(0).s32(0);
  // The six numbers are a transform for the source that changes nothing.
  b.f32(1).f32(0).f32(0).f32(1).f32(0).f32(0).u32(0).u32(0);
  if (dib.isEmpty()) {
    // Offsets and sizes of zero tell the reader that there is no bitmap.
    b.u32(0).u32(0).u32(0).u32(0);
  } else {
    b.u32(fixed).u32(std::uint32_t(info)).u32(fixed + std::uint32_t(info)).u32(std::uint32_t(dib.size() - info));
    b.raw(dib);
  }
  return record(76, b.data());
}

QByteArray EmfWriter::bytes(int handles, bool withEnd) const {
  Bytes records = m_records;
  // The header is itself the first record and is counted.
  int count = m_count + 1;
  if (withEnd) {
    // The end record repeats its own size of 20 in its last field, so that it can be found from
    // the end of the file.
    records.u32(14).u32(20).u32(0).u32(16).u32(20);
    ++count;
  }
  const std::uint32_t headerSize = 88;
  Bytes b;
  b.u32(1).u32(headerSize);
  // The bounds use right() and bottom() as they are, since these edges belong to the picture,
  // while the frame below goes out as left plus width.
  b.s32(m_bounds.left()).s32(m_bounds.top()).s32(m_bounds.right()).s32(m_bounds.bottom());
  b.s32(m_frame.left()).s32(m_frame.top()).s32(m_frame.left() + m_frame.width()).s32(m_frame.top() + m_frame.height());
  // The total covers the header, the records and the end record if one was added.
  b.u32(0x464D4520u).u32(0x10000).u32(std::uint32_t(headerSize + records.size())).u32(std::uint32_t(count));
  b.u16(handles).u16(0).u32(0).u32(0).u32(0);
  b.s32(m_devicePixels.width()).s32(m_devicePixels.height()).s32(m_deviceMm.width()).s32(m_deviceMm.height());
  b.raw(records.data());
  return b.data();
}

// ---- Drawing helpers ---------------------------------------------------------------------------

QImage Render(const QByteArray &file, int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  HENHMETAFILE mf =
      LoadMetafileFromBytes(reinterpret_cast<const unsigned char *>(file.constData()), std::size_t(file.size()));
  // A file that does not load gives an all-white image, so a test has to look for something drawn
  // to know that it did.
  if (!mf) return image;
  {
    QPainter painter(&image);
    PlayMetafile(painter, mf, QRectF(0, 0, width, height));
  }
  DeleteMetafile(mf);
  return image;
}

int CountPixels(const QImage &image, const QRect &area, const std::function<bool(QRgb)> &test) {
  int n = 0;
  // Kept inside the image, since pixel may not be asked for points outside it. If nothing is left,
  // the loops do not run and the count is 0.
  const QRect r = area & image.rect();
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (test(image.pixel(x, y))) ++n;
  return n;
}

// Goes by brightness, not by colour: pure red has a grey value of 87 and counts as ink, white has
// 255 and does not.
bool IsInk(QRgb c) { return qGray(c) < 160; }

// Each colour may differ by up to t on its own; transparency is not compared.
bool Near(QRgb c, QRgb e, int t) {
  return std::abs(qRed(c) - qRed(e)) <= t && std::abs(qGreen(c) - qGreen(e)) <= t && std::abs(qBlue(c) - qBlue(e)) <= t;
}

}  // namespace metafile_test
