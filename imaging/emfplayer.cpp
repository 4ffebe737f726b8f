// Playing enhanced-metafile records. Each record is: type (32 bits), size in bytes (32 bits), then
// its fields in the order of the call it records. Offsets inside a record (to a bitmap, a string,
// advances) count from the start of the record and are checked against it. Records this player
// does not know are skipped by their size.
#include "imaging/emfplayer.h"

#include <QtCore/QByteArray>

#include <cmath>

#include "imaging/metafilebitmap.h"

namespace metafile {

namespace {

// Turns the records of an enhanced metafile into calls on a MetafileDC. A cursor cuts the data
// into records, and the player either forwards a record's fields straight to the device context or
// hands the record to a helper that decodes points, text, regions or bitmaps first. Two kinds of
// state last from record to record: the drawing state in the device context, and the player's
// object table, which create records fill by index and later records look up. Records therefore
// have to be played in file order.
enum EmfType : std::uint32_t {
  EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_SETBRUSHORGEX = 13,
  EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18, EMR_SETPOLYFILLMODE = 19,
  EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22, EMR_SETTEXTCOLOR = 24,
  EMR_SETBKCOLOR = 25, EMR_OFFSETCLIPRGN = 26, EMR_MOVETOEX = 27, EMR_EXCLUDECLIPRECT = 29,
  EMR_INTERSECTCLIPRECT = 30, EMR_SCALEVIEWPORTEXTEX = 31, EMR_SCALEWINDOWEXTEX = 32, EMR_SAVEDC = 33,
  EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_SELECTOBJECT = 37,
  EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40, EMR_ANGLEARC = 41,
  EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46, EMR_PIE = 47,
  EMR_SELECTPALETTE = 48, EMR_CREATEPALETTE = 49, EMR_SETPALETTEENTRIES = 50, EMR_RESIZEPALETTE = 51,
  EMR_REALIZEPALETTE = 52, EMR_LINETO = 54, EMR_ARCTO = 55, EMR_POLYDRAW = 56, EMR_SETARCDIRECTION = 57,
  EMR_SETMITERLIMIT = 58, EMR_BEGINPATH = 59, EMR_ENDPATH = 60, EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62,
  EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64, EMR_FLATTENPATH = 65, EMR_WIDENPATH = 66,
  EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68, EMR_FILLRGN = 71, EMR_FRAMERGN = 72, EMR_INVERTRGN = 73,
  EMR_PAINTRGN = 74, EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_MASKBLT = 78,
  EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86,
  EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90,
  EMR_POLYPOLYGON16 = 91, EMR_POLYDRAW16 = 92, EMR_CREATEMONOBRUSH = 93, EMR_CREATEDIBPATTERNBRUSHPT = 94,
  EMR_EXTCREATEPEN = 95, EMR_POLYTEXTOUTA = 96, EMR_POLYTEXTOUTW = 97, EMR_ALPHABLEND = 114,
  EMR_TRANSPARENTBLT = 116, EMR_GRADIENTFILL = 118,
};

// The top bit of an object index marks a built-in object, and the remaining bits are its number:
// 0x80000005 is the null brush. Such indices are resolved without the object table.
constexpr std::uint32_t kStockObject = 0x80000000u;
// Used for EMR_SETDIBITSTODEVICE, which has no raster operation field of its own.
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
// The views passed around here start after the type and size fields, while offsets stored in a
// record count those 8 bytes too. A stored offset of 100 is therefore byte 92 of the view.
constexpr std::size_t kRecordHeader = 8;
// Bounds the memory that a palette record can ask for, as EMR_RESIZEPALETTE gives a bare 32-bit
// count with no entries behind it.
constexpr int kMaxPaletteEntries = 1024;
constexpr std::uint32_t kMaxGradientVertices = 65536;

QPointF pointAt(const RecordView &p, std::size_t at) { return QPointF(p.s32(at), p.s32(at + 4)); }

// The corners are kept as recorded, so a box whose right edge lies left of its left edge has a
// negative width. Corners (10, 20) and (110, 70) give a box of 100 by 50.
QRectF boxAt(const RecordView &p, std::size_t at) {  // left, top, right, bottom
  return QRectF(QPointF(p.s32(at), p.s32(at + 4)), QPointF(p.s32(at + 8), p.s32(at + 12)));
}

// The six floats are stored in the order that QTransform's constructor takes them: the 2x2 part
// row by row, then the translation. No transposing is needed.
QTransform xformAt(const RecordView &p, std::size_t at) {
  return QTransform(p.f32(at), p.f32(at + 4), p.f32(at + 8), p.f32(at + 12), p.f32(at + 16), p.f32(at + 20));
}

// count points of 8 bytes (32-bit) or 4 bytes (16-bit) each from `at`, cut to what the record holds.
QPolygonF pointsAt(const RecordView &p, std::size_t at, std::size_t count, bool small) {
  const std::size_t step = small ? 4 : 8;
  // With 16-bit points from byte 20 of a 60-byte view, a claimed count of 100 is cut to (60 - 20)
  // / 4 = 10. Testing the size against `at` first keeps the unsigned subtraction from wrapping.
  count = std::min<std::size_t>(count, p.size() > at ? (p.size() - at) / step : 0);
  QPolygonF points;
  points.reserve(qsizetype(count));
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t o = at + i * step;
    points.append(small ? QPointF(p.s16(o), p.s16(o + 2)) : QPointF(p.s32(o), p.s32(o + 4)));
  }
  return points;
}

// A part of the record given by an offset from the record's start and a length; empty unless the
// record holds all of it.
RecordView partAt(const RecordView &p, std::uint32_t offset, std::uint32_t size) {
  // An offset below 8 would point into the record header and would wrap in the subtraction, so it
  // is refused before the range check. A part that is absent, with offset and size 0, also ends
  // here as an empty view.
  if (offset < kRecordHeader || size == 0 || !p.has(offset - kRecordHeader, size)) return {};
  return p.sub(offset - kRecordHeader, size);
}

// Region data: a 32-byte header (size, type, count, bytes, bounds) and `count` rectangles.
QRegion parseRegionData(const RecordView &data) {
  // The count from the header is held to the rectangles that fit behind it and to kMaxRegionRects:
  // 64 bytes of data have room for (64 - 32) / 16 = 2.
  const std::size_t count =
      std::min<std::size_t>({data.u32(8), data.size() > 32 ? (data.size() - 32) / 16 : 0, std::size_t(kMaxRegionRects)});
  QRegion region;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 32 + 16 * i;
    // The edges are widened to 64 bits because the difference of two 32-bit values can overflow 32
    // bits.
    const std::int64_t l = data.s32(at), t = data.s32(at + 4), r = data.s32(at + 8), b = data.s32(at + 12);
    // Right and bottom edges are exclusive, so edges 0 and 10 cover pixels 0 to 9. Empty, inverted
    // or oversized rectangles are dropped one by one and the rest still count.
    if (r > l && b > t && r - l < (1 << 30) && b - t < (1 << 30)) region |= QRect(int(l), int(t), int(r - l), int(b - t));
  }
  return region;
}

// Only weight, character set and, for the fixed-pitch case, the pitch byte are set; height and
// face name keep the defaults of LOGFONT.
LOGFONT stockFont(bool fixedPitch) {
  LOGFONT lf;
  lf.lfWeight = 400;
  lf.lfCharSet = LOGFONT::DEFAULT_CHARSET;
  if (fixedPitch) lf.lfPitchAndFamily = 0x31;  // fixed pitch, modern family
  return lf;
}

// Holds the state of one playback. The object table starts empty and goes away with the player,
// while the device context is borrowed and has to outlive it.
class EmfPlayer {
 public:
  explicit EmfPlayer(MetafileDC &dc) : m_dc(dc) {}
  void play(std::uint32_t type, const RecordView &p);

 private:
  void polyRecord(std::uint32_t type, const RecordView &p, bool small);
  void polyPolyRecord(std::uint32_t type, const RecordView &p, bool small);
  void polyDraw(const RecordView &p, bool small);
  void selectObject(std::uint32_t index);
  const GdiBrush *brushAt(std::uint32_t index) const;
  void createPen(const RecordView &p);
  void extCreatePen(const RecordView &p);
  void createFont(const RecordView &p);
  void createPatternBrush(const RecordView &p, bool mono);
  void createPalette(const RecordView &p);
  void setPaletteEntries(const RecordView &p);
  void text(const RecordView &p, std::size_t emrText, bool wide);
  QImage bitmap(const RecordView &p, std::size_t at, bool keepAlpha) const;
  void blit(std::uint32_t type, const RecordView &p);
  void stretchDIBits(const RecordView &p);
  void setDIBitsToDevice(const RecordView &p);
  void gradientFill(const RecordView &p);
  // With usage 1 the bitmap's colour table holds indices into the logical palette instead of
  // colours. The palette is fetched at the moment of the call, so a bitmap is decoded with the
  // colours current when its record is played.
  RecordDIBColours colours(std::uint32_t usage, bool keepAlpha = false) const {
    return {usage == 1, m_dc.paletteColors(), keepAlpha};
  }

  MetafileDC &m_dc;
  // Filled by the create records at the index each record names, and read by the select, region
  // and palette records. It holds pens, brushes, fonts and palettes together, so code that needs
  // one kind has to test for it.
  GdiObjectTable m_objects;
};

// Field positions count from the end of the record header. Simple records are one call each; those
// with counts, offsets or object indices go through the helpers below.
void EmfPlayer::play(std::uint32_t type, const RecordView &p) {
  switch (type) {
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
      polyRecord(type, p, false);
      break;
    case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16: case EMR_POLYLINETO16:
      // The 16-bit types run in the same order as the 32-bit ones, 83 higher, so EMR_POLYGON16
      // (86) becomes EMR_POLYGON (3). Keep both runs aligned in the enum, or the shift selects the
      // wrong shape.
      polyRecord(type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER), p, true);
      break;
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: polyPolyRecord(type, p, false); break;
    case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16:
      // The same shift by 83 maps 90 to 7 and 91 to 8.
      polyPolyRecord(type - (EMR_POLYPOLYLINE16 - EMR_POLYPOLYLINE), p, true);
      break;
    case EMR_POLYDRAW: polyDraw(p, false); break;
    case EMR_POLYDRAW16: polyDraw(p, true); break;
    case EMR_SETWINDOWEXTEX: m_dc.setWindowExt(pointAt(p, 0)); break;
    case EMR_SETWINDOWORGEX: m_dc.setWindowOrg(pointAt(p, 0)); break;
    case EMR_SETVIEWPORTEXTEX: m_dc.setViewportExt(pointAt(p, 0)); break;
    case EMR_SETVIEWPORTORGEX: m_dc.setViewportOrg(pointAt(p, 0)); break;
    case EMR_SETBRUSHORGEX: m_dc.setBrushOrg(pointAt(p, 0)); break;
    case EMR_SETPIXELV: m_dc.setPixel(pointAt(p, 0), p.u32(8)); break;
    case EMR_SETMAPMODE: m_dc.setMapMode(int(p.u32(0))); break;
    case EMR_SETBKMODE: m_dc.setBkMode(int(p.u32(0))); break;
    case EMR_SETPOLYFILLMODE: m_dc.setPolyFillMode(int(p.u32(0))); break;
    case EMR_SETROP2: m_dc.setRop2(int(p.u32(0))); break;
    case EMR_SETSTRETCHBLTMODE: m_dc.setStretchMode(int(p.u32(0))); break;
    case EMR_SETTEXTALIGN: m_dc.setTextAlign(p.u32(0)); break;
    case EMR_SETTEXTCOLOR: m_dc.setTextColor(p.u32(0)); break;
    case EMR_SETBKCOLOR: m_dc.setBkColor(p.u32(0)); break;
    case EMR_OFFSETCLIPRGN: m_dc.offsetClip(pointAt(p, 0)); break;
    case EMR_MOVETOEX: m_dc.moveTo(pointAt(p, 0)); break;
    case EMR_LINETO: m_dc.lineTo(pointAt(p, 0)); break;
    case EMR_EXCLUDECLIPRECT: m_dc.excludeClipRect(boxAt(p, 0)); break;
    case EMR_INTERSECTCLIPRECT: m_dc.intersectClipRect(boxAt(p, 0)); break;
    case EMR_SCALEVIEWPORTEXTEX: m_dc.scaleViewportExt(p.s32(0), p.s32(4), p.s32(8), p.s32(12)); break;
    case EMR_SCALEWINDOWEXTEX: m_dc.scaleWindowExt(p.s32(0), p.s32(4), p.s32(8), p.s32(12)); break;
    case EMR_SAVEDC: m_dc.saveDC(); break;
    case EMR_RESTOREDC: m_dc.restoreDC(p.s32(0)); break;
    // The whole matrix has to be present; a shorter record leaves the current transform alone
    // instead of setting one from partial data.
    case EMR_SETWORLDTRANSFORM: if (p.has(0, 24)) m_dc.setWorldTransform(xformAt(p, 0)); break;
    case EMR_MODIFYWORLDTRANSFORM: if (p.has(0, 28)) m_dc.modifyWorldTransform(xformAt(p, 0), int(p.u32(24))); break;
    case EMR_SELECTOBJECT: selectObject(p.u32(0)); break;
    // Built-in objects have no slot in the table, so deleting one does nothing.
    case EMR_DELETEOBJECT: if (!(p.u32(0) & kStockObject)) m_objects.remove(p.u32(0)); break;
    case EMR_CREATEPEN: createPen(p); break;
    case EMR_EXTCREATEPEN: extCreatePen(p); break;
    case EMR_CREATEBRUSHINDIRECT: {
      GdiBrush brush;
      brush.style = int(p.u32(4));
      brush.color = p.u32(8);
      brush.hatch = int(p.u32(12));
      // Pattern brushes have records of their own, so any style other than null or hatched is
      // painted as a solid brush in the recorded colour.
      if (brush.style != BS_NULL && brush.style != BS_HATCHED) brush.style = BS_SOLID;
      m_objects.putAt(p.u32(0), brush);
      break;
    }
    case EMR_CREATEMONOBRUSH: createPatternBrush(p, true); break;
    case EMR_CREATEDIBPATTERNBRUSHPT: createPatternBrush(p, false); break;
    case EMR_EXTCREATEFONTINDIRECTW: createFont(p); break;
    // Palettes share the index space of the other objects, so the general lookup serves here too,
    // including the built-in default palette.
    case EMR_SELECTPALETTE: selectObject(p.u32(0)); break;
    case EMR_CREATEPALETTE: createPalette(p); break;
    case EMR_SETPALETTEENTRIES: setPaletteEntries(p); break;
    case EMR_RESIZEPALETTE: {
      const GdiObject *object = m_objects.get(p.u32(0));
      // The table stores a shared pointer, so the resize acts on the palette object itself and
      // everyone holding that pointer sees it. Added entries are black, and an index that names no
      // palette is ignored.
      if (auto *palette = object ? std::get_if<std::shared_ptr<GdiPalette>>(object) : nullptr)
        (*palette)->colors.resize(std::min<std::uint32_t>(p.u32(4), kMaxPaletteEntries), qRgb(0, 0, 0));
      break;
    }
    case EMR_ANGLEARC: m_dc.angleArc(pointAt(p, 0), p.u32(8), p.f32(12), p.f32(16)); break;
    case EMR_ELLIPSE: m_dc.ellipse(boxAt(p, 0)); break;
    case EMR_RECTANGLE: m_dc.rectangle(boxAt(p, 0)); break;
    case EMR_ROUNDRECT: m_dc.roundRect(boxAt(p, 0), QSizeF(p.s32(16), p.s32(20))); break;
    // The arc records share one layout: the bounding box, then the two points whose directions
    // from the centre set the start and the end of the curve.
    case EMR_ARC: m_dc.arc(MetafileDC::ArcKind::Arc, boxAt(p, 0), pointAt(p, 16), pointAt(p, 24)); break;
    case EMR_ARCTO: m_dc.arc(MetafileDC::ArcKind::ArcTo, boxAt(p, 0), pointAt(p, 16), pointAt(p, 24)); break;
    case EMR_CHORD: m_dc.arc(MetafileDC::ArcKind::Chord, boxAt(p, 0), pointAt(p, 16), pointAt(p, 24)); break;
    case EMR_PIE: m_dc.arc(MetafileDC::ArcKind::Pie, boxAt(p, 0), pointAt(p, 16), pointAt(p, 24)); break;
    // The value 2 is AD_CLOCKWISE; anything else is taken as counterclockwise.
    case EMR_SETARCDIRECTION: m_dc.setArcDirection(p.u32(0) == 2); break;
    case EMR_SETMITERLIMIT: {
      // Written as an integer by some programs and as a float by others.
      const std::uint32_t raw = p.u32(0);
      // Read as an integer, the bits of a normal positive float lie far above 1000: 10.0 is
      // 0x41200000, or 1092616192. A raw value of 10 is thus the integer 10, and that large one is
      // read again as a float.
      m_dc.setMiterLimit(raw <= 1000 ? double(raw) : double(p.f32(0)));
      break;
    }
    case EMR_BEGINPATH: m_dc.beginPath(); break;
    case EMR_ENDPATH: m_dc.endPath(); break;
    case EMR_CLOSEFIGURE: m_dc.closeFigure(); break;
    case EMR_FILLPATH: m_dc.fillPath(); break;
    case EMR_STROKEANDFILLPATH: m_dc.strokeAndFillPath(); break;
    case EMR_STROKEPATH: m_dc.strokePath(); break;
    case EMR_FLATTENPATH: break;  // curves are drawn as curves either way
    case EMR_WIDENPATH: m_dc.widenPath(); break;
    case EMR_SELECTCLIPPATH: m_dc.selectClipPath(int(p.u32(0))); break;
    case EMR_ABORTPATH: m_dc.abortPath(); break;
    case EMR_FILLRGN:
      // The size of the region data is at 16 and the brush index at 20, with the data itself from
      // 24. The frame record puts its stroke width and height in between, so its data begins at
      // 32; the invert and paint records name no brush and begin at 20.
      if (const GdiBrush *brush = brushAt(p.u32(20)))
        m_dc.fillRegion(m_dc.logicalToDevice(parseRegionData(p.sub(24, p.u32(16)))), *brush);
      break;
    case EMR_FRAMERGN:
      if (const GdiBrush *brush = brushAt(p.u32(20)))
        m_dc.frameRegion(m_dc.logicalToDevice(parseRegionData(p.sub(32, p.u32(16)))), *brush,
                         QSizeF(p.s32(24), p.s32(28)));
      break;
    case EMR_INVERTRGN: m_dc.invertRegion(m_dc.logicalToDevice(parseRegionData(p.sub(20, p.u32(16))))); break;
    case EMR_PAINTRGN:
      m_dc.fillRegion(m_dc.logicalToDevice(parseRegionData(p.sub(20, p.u32(16)))), m_dc.brush());
      break;
    case EMR_EXTSELECTCLIPRGN: {
      const std::uint32_t size = p.u32(0);
      const int mode = int(p.u32(4));
      // Less than a region header means that the record carries no region. The null pointer passes
      // that on, which is different from an empty region that would clip everything away.
      if (size < 32) {
        m_dc.selectClipRegion(nullptr, mode, false);
      } else {
        // Clip regions are recorded in device units, so unlike the painted regions they do not go
        // through logicalToDevice.
        const QRegion region = parseRegionData(p.sub(8, size));
        m_dc.selectClipRegion(&region, mode, false);
      }
      break;
    }
    case EMR_BITBLT: case EMR_STRETCHBLT: case EMR_MASKBLT: case EMR_ALPHABLEND: case EMR_TRANSPARENTBLT:
      blit(type, p);
      break;
    case EMR_STRETCHDIBITS: stretchDIBits(p); break;
    case EMR_SETDIBITSTODEVICE: setDIBitsToDevice(p); break;
    // The text block follows 16 bytes of bounds, the graphics mode and two scale factors: 16 + 4 +
    // 8 = 28.
    case EMR_EXTTEXTOUTA: text(p, 28, false); break;
    case EMR_EXTTEXTOUTW: text(p, 28, true); break;
    case EMR_POLYTEXTOUTA:
    case EMR_POLYTEXTOUTW: {
      // The blocks are 40 bytes each and lie one after another from byte 32, so the second starts
      // at 72. The string count is limited by the record's size to keep a huge value from running
      // the loop for nothing.
      const std::size_t strings = std::min<std::size_t>(p.u32(28), p.size() / 40);
      for (std::size_t i = 0; i < strings; ++i) text(p, 32 + 40 * i, type == EMR_POLYTEXTOUTW);
      break;
    }
    case EMR_GRADIENTFILL: gradientFill(p); break;
    default: break;  // comments, colour adjustment, colour spaces and records that change nothing visible
  }
}

void EmfPlayer::polyRecord(std::uint32_t type, const RecordView &p, bool small) {
  // The first 16 bytes are the bounds of the drawing, which are not needed here; the point count
  // follows at 16 and the points at 20.
  const QPolygonF points = pointsAt(p, 20, p.u32(16), small);
  switch (type) {
    case EMR_POLYBEZIER: m_dc.polyBezier(points); break;
    case EMR_POLYGON: m_dc.polygon(points); break;
    case EMR_POLYLINE: m_dc.polyline(points); break;
    case EMR_POLYBEZIERTO: m_dc.polyBezierTo(points); break;
    case EMR_POLYLINETO: m_dc.polylineTo(points); break;
    default: break;
  }
}

void EmfPlayer::polyPolyRecord(std::uint32_t type, const RecordView &p, bool small) {
  // The number of figures is at 16, the total of points at 20 and the count of each figure from
  // 24. The points of all figures follow that list without gaps.
  const std::size_t polys = std::min<std::size_t>(p.u32(16), p.size() / 4);
  std::size_t total = p.u32(20);
  std::size_t at = 24 + 4 * polys;
  QList<QPolygonF> figures;
  for (std::size_t i = 0; i < polys && total > 0 && p.has(at, 1); ++i) {
    // With counts 3 and 4 in 16-bit points, the first figure starts at 24 + 8 = 32 and the second
    // at 32 + 12 = 44. No figure takes more points than the total has left.
    const std::size_t n = std::min<std::size_t>(p.u32(24 + 4 * i), total);
    figures.append(pointsAt(p, at, n, small));
    at += n * (small ? 4 : 8);
    total -= n;
  }
  // All figures go over in one call because GDI fills them as a single shape, where the fill mode
  // decides whether an inner figure becomes a hole.
  if (type == EMR_POLYPOLYGON) m_dc.polyPolygon(figures);
  else m_dc.polyPolyline(figures);
}

void EmfPlayer::polyDraw(const RecordView &p, bool small) {
  const QPolygonF points = pointsAt(p, 20, p.u32(16), small);
  // One type byte per point follows the points, so five 16-bit points put the types at 20 + 20 =
  // 40. In a record cut short the list of types can end up shorter than the list of points.
  const std::size_t typesAt = 20 + std::size_t(points.size()) * (small ? 4 : 8);
  QList<int> types;
  for (qsizetype i = 0; i < points.size() && p.has(typesAt + std::size_t(i), 1); ++i)
    types.append(p.u8(typesAt + std::size_t(i)));
  m_dc.polyDraw(points, types);
}

void EmfPlayer::selectObject(std::uint32_t index) {
  if (index & kStockObject) {
    switch (index & ~kStockObject) {
      // Number 18 is the device context's own brush, which is white by default, so it shares the
      // case of the white brush. Number 19 joins the black pen below for the same reason.
      case 0: case 18: m_dc.selectBrush(GdiBrush{BS_SOLID, RGB(255, 255, 255), 0, {}, false}); break;
      case 1: m_dc.selectBrush(GdiBrush{BS_SOLID, RGB(192, 192, 192), 0, {}, false}); break;
      case 2: m_dc.selectBrush(GdiBrush{BS_SOLID, RGB(128, 128, 128), 0, {}, false}); break;
      case 3: m_dc.selectBrush(GdiBrush{BS_SOLID, RGB(64, 64, 64), 0, {}, false}); break;
      case 4: m_dc.selectBrush(GdiBrush{BS_SOLID, RGB(0, 0, 0), 0, {}, false}); break;
      case 5: m_dc.selectBrush(GdiBrush{BS_NULL, 0, 0, {}, false}); break;
      case 6: m_dc.selectPen(GdiPen{PS_SOLID, 0, false, 0, RGB(255, 255, 255), {}}); break;
      case 7: case 19: m_dc.selectPen(GdiPen{PS_SOLID, 0, false, 0, RGB(0, 0, 0), {}}); break;
      case 8: m_dc.selectPen(GdiPen{PS_NULL, 0, false, 0, 0, {}}); break;
      // The built-in fonts are reduced to two kinds, fixed pitch here and proportional in the next
      // case.
      case 10: case 11: case 16: m_dc.selectFont(stockFont(true)); break;
      case 12: case 13: case 14: case 17: m_dc.selectFont(stockFont(false)); break;
      case 15: m_dc.selectPalette(nullptr); break;
      default: break;
    }
    return;
  }
  // A deleted or never created object leaves the selection as it is.
  if (const GdiObject *object = m_objects.get(index)) m_dc.selectObject(*object);
}

// Finds a brush for records that name one directly, without changing the selected brush. Returns
// null for an unused index or an object of another kind. The pointer refers to the table or the
// static array, so use it before a later record can replace the object.
const GdiBrush *EmfPlayer::brushAt(std::uint32_t index) const {
  // The order matches the built-in numbers 0 to 5, which index the array directly.
  static const GdiBrush stock[] = {
      {BS_SOLID, RGB(255, 255, 255), 0, {}, false}, {BS_SOLID, RGB(192, 192, 192), 0, {}, false},
      {BS_SOLID, RGB(128, 128, 128), 0, {}, false}, {BS_SOLID, RGB(64, 64, 64), 0, {}, false},
      {BS_SOLID, RGB(0, 0, 0), 0, {}, false},       {BS_NULL, 0, 0, {}, false}};
  if (index & kStockObject) return (index & ~kStockObject) < 6 ? &stock[index & ~kStockObject] : nullptr;
  const GdiObject *object = m_objects.get(index);
  return object ? std::get_if<GdiBrush>(object) : nullptr;
}

void EmfPlayer::createPen(const RecordView &p) {
  GdiPen pen;
  pen.style = int(p.u32(4) & PS_STYLE_MASK);
  // The width is recorded as a point of which only x counts, so the y value at 12 is passed over.
  pen.width = std::abs(double(p.s32(8)));
  pen.color = p.u32(16);
  m_objects.putAt(p.u32(0), pen);
}

// Reads pens with separate brush, cap and join settings. The offsets at 4 to 19 describe a pattern
// bitmap that is not read, so such a pen is stored with its plain colour.
void EmfPlayer::extCreatePen(const RecordView &p) {
  GdiPen pen;
  const std::uint32_t style = p.u32(20);
  pen.extended = true;
  pen.style = int(style & PS_STYLE_MASK);
  // The bits outside the style mask carry the pen type, end caps and joins, and are kept together
  // for the device context.
  pen.flags = style & ~PS_STYLE_MASK;
  pen.width = p.u32(24);
  pen.color = p.u32(32);
  // A pen with a null brush draws nothing. Changing the style before the next test also means that
  // no dashes are collected for it.
  if (p.u32(28) == BS_NULL) pen.style = PS_NULL;
  if (pen.style == PS_USERSTYLE) {
    // GDI allows 16 dash and gap lengths at most; the second check stops at the end of the record.
    const std::size_t entries = std::min<std::size_t>(p.u32(40), 16);
    for (std::size_t i = 0; i < entries && p.has(44 + 4 * i, 4); ++i) pen.dashes.append(p.u32(44 + 4 * i));
  }
  m_objects.putAt(p.u32(0), pen);
}

void EmfPlayer::createFont(const RecordView &p) {
  LOGFONT lf;
  lf.lfHeight = p.s32(4);
  lf.lfWidth = p.s32(8);
  lf.lfEscapement = p.s32(12);
  lf.lfOrientation = p.s32(16);
  lf.lfWeight = p.s32(20);
  lf.lfItalic = p.u8(24);
  lf.lfUnderline = p.u8(25);
  lf.lfStrikeOut = p.u8(26);
  lf.lfCharSet = p.u8(27);
  lf.lfOutPrecision = p.u8(28);
  lf.lfClipPrecision = p.u8(29);
  lf.lfQuality = p.u8(30);
  lf.lfPitchAndFamily = p.u8(31);
  // The face name is UTF-16 in a fixed-size field. Reading ends at the first zero, at the end of
  // the record, or one short of the field size, which leaves out the place of the terminator.
  for (std::size_t i = 0; i < LOGFONT::kFaceSize - 1 && p.has(32 + 2 * i, 2) && p.u16(32 + 2 * i); ++i)
    lf.lfFaceName.append(QChar(p.u16(32 + 2 * i)));
  m_objects.putAt(p.u32(0), lf);
}

void EmfPlayer::createPatternBrush(const RecordView &p, bool mono) {
  GdiBrush brush;
  brush.style = BS_DIBPATTERNPT;
  // The pattern is decoded now, so palette colours are fixed when the brush is created. For a
  // monochrome brush the recorded usage is passed over and 0 is used.
  brush.pattern = DecodeRecordDIB(partAt(p, p.u32(8), p.u32(12)), partAt(p, p.u32(16), p.u32(20)),
                                  colours(mono ? 0 : p.u32(4)));
  // In GDI a monochrome pattern is painted in the text and background colours of the moment, so
  // the brush is marked for it, provided that the bitmap did decode to two colours.
  brush.monoPattern = mono && brush.pattern.colorCount() == 2;
  m_objects.putAt(p.u32(0), brush);
}

void EmfPlayer::createPalette(const RecordView &p) {
  auto palette = std::make_shared<GdiPalette>();
  // The count at 6 follows a 16-bit version number. Entries are red, green, blue and a flags byte,
  // and the flags are dropped.
  const int count = std::min<int>(p.u16(6), kMaxPaletteEntries);
  for (int i = 0; i < count && p.has(8 + 4 * std::size_t(i), 4); ++i) {
    const std::size_t at = 8 + 4 * std::size_t(i);
    palette->colors.append(qRgb(p.u8(at), p.u8(at + 1), p.u8(at + 2)));
  }
  m_objects.putAt(p.u32(0), palette);
}

void EmfPlayer::setPaletteEntries(const RecordView &p) {
  const GdiObject *object = m_objects.get(p.u32(0));
  auto *palette = object ? std::get_if<std::shared_ptr<GdiPalette>>(object) : nullptr;
  if (!palette) return;
  QList<QRgb> &colors = (*palette)->colors;
  const std::uint32_t start = p.u32(4), count = p.u32(8);
  // Existing entries are replaced but the palette does not grow: with 16 colours, start 14 and
  // count 5 change entries 14 and 15. The 64-bit sum keeps a start near the 32-bit limit from
  // wrapping round to entry 0.
  for (std::uint32_t i = 0; i < count && start + std::uint64_t(i) < std::uint64_t(colors.size()) &&
                            p.has(12 + 4 * std::size_t(i), 4);
       ++i) {
    const std::size_t at = 12 + 4 * std::size_t(i);
    colors[qsizetype(start + i)] = qRgb(p.u8(at), p.u8(at + 1), p.u8(at + 2));
  }
}

// One text block: reference point, character count, string offset, options, rectangle and the
// offset of the advances, at `at` of the record.
void EmfPlayer::text(const RecordView &p, std::size_t at, bool wide) {
  const QPointF reference = pointAt(p, at);
  const std::uint32_t count = p.u32(at + 8);
  const std::uint32_t options = p.u32(at + 16);
  const QRectF rect = boxAt(p, at + 20);
  // Computed in 64 bits, because 0x80000000 wide characters would give a length of 0 in 32 bits.
  const std::uint64_t bytes = std::uint64_t(count) * (wide ? 2 : 1);
  QString string;
  if (count > 0) {
    const RecordView chars = partAt(p, p.u32(at + 12), std::uint32_t(std::min<std::uint64_t>(bytes, 0xFFFFFFFFu)));
    // partAt returns either the whole string or nothing, so a string reaching outside the record
    // drops the entire text block.
    if (chars.size() != bytes) return;
    if (wide) {
      string.reserve(qsizetype(count));
      for (std::uint32_t i = 0; i < count; ++i) string.append(QChar(chars.u16(2 * std::size_t(i))));
    } else {
      string = m_dc.decodeText(QByteArray(reinterpret_cast<const char *>(chars.data()), qsizetype(count)));
    }
  }
  // Advances: one 32-bit value per character, or an (x, y) pair with ETO_PDY.
  QList<double> dx;
  const std::uint32_t perChar = (options & ETO_PDY) ? 2 : 1;
  const RecordView advances = partAt(p, p.u32(at + 36), std::uint32_t(std::min<std::uint64_t>(4ull * count * perChar, 0xFFFFFFFFu)));
  // In multi-byte character sets two bytes can decode to one character, and the recorded advances
  // then no longer match the string. They are used only when there is one per decoded character;
  // otherwise dx stays empty.
  if (count > 0 && advances.size() == 4ull * count * perChar && std::uint64_t(string.size()) == count) {
    dx.reserve(qsizetype(count));
    // With pairs, the x values of three characters are at 0, 8 and 16; the y values between them
    // are skipped.
    for (std::uint32_t i = 0; i < count; ++i) dx.append(advances.s32(4 * std::size_t(i) * perChar));
  }
  const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) && rect.width() != 0 && rect.height() != 0;
  // A block without characters still gets here, since an opaque rectangle with no text is a common
  // way to fill an area.
  m_dc.textOut(reference, string, dx, options, hasRect ? &rect : nullptr);
}

// The source bitmap of a blit record whose usage, header offset and size, bits offset and size
// start at `at`.
QImage EmfPlayer::bitmap(const RecordView &p, std::size_t at, bool keepAlpha) const {
  const RecordView info = partAt(p, p.u32(at + 4), p.u32(at + 8));
  // Raster operations that need no source come without a bitmap. The null image returned tells the
  // caller so.
  if (info.empty()) return {};
  return DecodeRecordDIB(info, partAt(p, p.u32(at + 12), p.u32(at + 16)), colours(p.u32(at), keepAlpha));
}

void EmfPlayer::blit(std::uint32_t type, const RecordView &p) {
  const QRectF dest(p.s32(16), p.s32(20), p.s32(24), p.s32(28));
  const std::uint32_t rop = p.u32(32);
  // Plain and masked blits copy 1:1 and record no source size, so the destination's size serves
  // for both. In a masked blit the fields at 92 and 96 hold the mask origin instead.
  const bool stretched = type != EMR_BITBLT && type != EMR_MASKBLT;
  const double cx = stretched ? p.s32(92) : dest.width(), cy = stretched ? p.s32(96) : dest.height();
  // The source rectangle goes through the source's own transform (usually none).
  QTransform sourceTransform = xformAt(p, 44);
  // A matrix that cannot be inverted, such as one of all zeros, is replaced by the identity;
  // otherwise the source rectangle would collapse.
  if (!sourceTransform.isInvertible() || !std::isfinite(sourceTransform.m11())) sourceTransform = QTransform();
  const QRectF source = sourceTransform.mapRect(QRectF(p.s32(36), p.s32(40), cx, cy));
  // An alpha blend stores its blend settings where the other records have the raster operation. In
  // 0x01FF0000 the top byte asks for per-pixel alpha and the next gives a constant alpha of 255.
  const bool alpha = type == EMR_ALPHABLEND && ((rop >> 24) & 0x01);
  QImage image = bitmap(p, 72, alpha);
  switch (type) {
    case EMR_ALPHABLEND: m_dc.alphaBlend(dest, image, source, int((rop >> 16) & 0xFF), alpha); break;
    // Here the same field holds the colour to be left out.
    case EMR_TRANSPARENTBLT: m_dc.transparentBlt(dest, image, source, rop); break;
    case EMR_MASKBLT: {
      // Where the mask has a 1 the foreground operation applies; the usual background operation
      // leaves the destination alone, so the masked-out pixels become transparent.
      const QImage mask = DecodeRecordDIB(partAt(p, p.u32(104), p.u32(108)), partAt(p, p.u32(112), p.u32(116)), {});
      if (image.isNull() || mask.isNull()) {
        // The top byte of a masked blit's operation is the background part, so clearing it leaves
        // the foreground operation for an ordinary blit.
        m_dc.bitBlt(dest, image, source, rop & 0x00FFFFFF);
        break;
      }
      QImage masked = image.convertToFormat(QImage::Format_ARGB32);
      const int mx = p.s32(92), my = p.s32(96);
      for (int y = 0; y < masked.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(masked.scanLine(y));
        // The mask origin belongs to the source rectangle's corner. With the source at x 10 and
        // the mask origin at 2, image column 12 looks at mask column 12 - 10 + 2 = 4. Pixels that
        // fall outside the mask count as 0.
        const int sy = y - int(source.y()) + my;
        for (int x = 0; x < masked.width(); ++x) {
          const int sx = x - int(source.x()) + mx;
          const bool on = sx >= 0 && sy >= 0 && sx < mask.width() && sy < mask.height() && mask.pixelIndex(sx, sy);
          if (!on) row[x] = 0;
        }
      }
      m_dc.alphaBlend(dest, masked, source, 255, true);
      break;
    }
    default: m_dc.bitBlt(dest, image, source, rop); break;
  }
}

void EmfPlayer::stretchDIBits(const RecordView &p) {
  const RecordView info = partAt(p, p.u32(40), p.u32(44));
  const QImage image = DecodeRecordDIB(info, partAt(p, p.u32(48), p.u32(52)), colours(p.u32(56)));
  const QRectF dest(p.s32(16), p.s32(20), p.s32(64), p.s32(68));
  const std::uint32_t rop = p.u32(60);
  // The operation may not need a source, so it is still carried out with a null image.
  if (image.isNull()) {
    m_dc.bitBlt(dest, QImage(), QRectF(), rop);
    return;
  }
  const double xSrc = p.s32(24), ySrc = p.s32(28), cxSrc = p.s32(32), cySrc = p.s32(36);
  // The source rectangle of a bottom-up bitmap is counted from its bottom row.
  const double top = RecordDIBHeight(info) > 0 ? image.height() - ySrc - cySrc : ySrc;
  // For a bottom-up bitmap of 100 rows, a source y of 10 and height of 20 give a top of 100 - 10 -
  // 20 = 70 in the decoded, top-down image.
  m_dc.bitBlt(dest, image, QRectF(xSrc, top, cxSrc, cySrc), rop);
}

void EmfPlayer::setDIBitsToDevice(const RecordView &p) {
  const RecordView info = partAt(p, p.u32(40), p.u32(44));
  const std::uint32_t startScan = p.u32(60), scans = p.u32(64);
  // The bits may hold just a band of the bitmap, so the number of scans present is passed along
  // instead of relying on the height in the header.
  const QImage image = DecodeRecordDIB(info, partAt(p, p.u32(48), p.u32(52)), colours(p.u32(56)),
                                       int(std::min<std::uint32_t>(scans, 0x7FFFFFFF)));
  if (image.isNull()) return;
  const std::int64_t fullHeight = RecordDIBHeight(info);
  const double xSrc = p.s32(24), ySrc = p.s32(28), w = p.s32(32), h = p.s32(36);
  // The rows present are scans [startScan, startScan + rows) counted from the bottom.
  const double top = fullHeight > 0 ? (double(fullHeight) - ySrc - h) - (double(fullHeight) - startScan - image.height())
                                    : ySrc - startScan;
  // Take 100 rows bottom-up, with 30 scans present from scan 20, and a source y of 25 and height
  // of 10. The top is (100 - 25 - 10) - (100 - 20 - 30) = 15 within the band. Source and
  // destination share one size, so nothing is scaled.
  m_dc.bitBlt(QRectF(p.s32(16), p.s32(20), w, h), image, QRectF(xSrc, top, w, h), SRCCOPY);
}

void EmfPlayer::gradientFill(const RecordView &p) {
  const std::uint32_t vertices = std::min(p.u32(16), kMaxGradientVertices);
  const std::uint32_t shapes = p.u32(20), mode = p.u32(24);
  // The shapes refer to vertices by index, so the full vertex list has to be there before any is
  // read.
  if (!p.has(28, std::size_t(vertices) * 16)) return;
  auto vertex = [&](std::uint32_t i, QPointF *at) {
    const std::size_t o = 28 + 16 * std::size_t(i);
    *at = QPointF(p.s32(o), p.s32(o + 4));
    // Colour channels are 16 bits wide with the visible value in the high byte: 0x8000 becomes
    // 128.
    return QColor(p.u16(o + 8) >> 8, p.u16(o + 10) >> 8, p.u16(o + 12) >> 8);
  };
  const std::size_t shapesAt = 28 + std::size_t(vertices) * 16;
  // A triangle is three 32-bit indices and a rectangle two.
  const std::size_t step = mode == 2 ? 12 : 8;
  for (std::uint32_t s = 0; s < shapes && p.has(shapesAt + s * step, step); ++s) {
    const std::size_t o = shapesAt + s * step;
    if (mode == 2) {  // triangles: one colour, the mean of the corners
      QPolygonF triangle;
      int r = 0, g = 0, b = 0;
      for (int k = 0; k < 3; ++k) {
        const std::uint32_t i = p.u32(o + 4 * std::size_t(k));
        // A bad index ends the record, but shapes already drawn stay.
        if (i >= vertices) return;
        QPointF at;
        const QColor c = vertex(i, &at);
        triangle.append(at);
        r += c.red();
        g += c.green();
        b += c.blue();
      }
      m_dc.gradientTriangle(triangle, QColor(r / 3, g / 3, b / 3));
    } else {
      const std::uint32_t a = p.u32(o), b = p.u32(o + 4);
      if (a >= vertices || b >= vertices) return;
      QPointF from, to;
      const QColor ca = vertex(a, &from), cb = vertex(b, &to);
      // Mode 1 runs the colours from top to bottom, mode 0 from left to right.
      m_dc.gradientRect(QRectF(from, to), ca, cb, mode == 1);
    }
  }
}

}  // namespace

void PlayEmfRecords(MetafileDC &dc, const RecordView &records) {
  EmfPlayer player(dc);
  // The loop ends when the cursor has no further record or when the device context's nextRecord
  // returns false. It is asked once per record, before that record is played, so a refused record
  // has no effect.
  RecordCursor cursor(records, RecordCursor::Format::Enhanced);
  std::uint32_t type;
  RecordView params;
  while (cursor.next(&type, &params) && dc.nextRecord()) player.play(type, params);
}

}  // namespace metafile
