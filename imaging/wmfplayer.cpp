// Playing Windows-metafile records. Each record is: size in 16-bit words (32 bits), function
// (16 bits), then its parameters, most of them in the reverse order of the call they record
// (the last argument first). Records this player does not know are skipped by their size.
#include "imaging/wmfplayer.h"

#include <QtCore/QByteArray>

#include "imaging/metafilebitmap.h"

namespace metafile {

namespace {

// Turns metafile records into calls on a MetafileDC. PlayWmfRecords walks the records in file
// order and WmfPlayer::play picks the call by function number, reading parameters at fixed byte
// offsets. Drawing state lives in the MetafileDC, while created pens, brushes, fonts, palettes and
// regions go into the player's object table, where later records name them by index. The order
// therefore matters: a create record fills a free slot and a delete record empties one.
// FindWmfWindow is a separate pass that draws nothing and reads only the window origin and extent.
enum WmfFunction : std::uint16_t {
  META_EOF = 0x0000,
  META_REALIZEPALETTE = 0x0035,
  META_SETPALENTRIES = 0x0037,
  META_SAVEDC = 0x001E,
  META_CREATEPALETTE = 0x00F7,
  META_SETBKMODE = 0x0102,
  META_SETMAPMODE = 0x0103,
  META_SETROP2 = 0x0104,
  META_SETPOLYFILLMODE = 0x0106,
  META_SETSTRETCHBLTMODE = 0x0107,
  META_SETTEXTCHAREXTRA = 0x0108,
  META_RESTOREDC = 0x0127,
  META_INVERTREGION = 0x012A,
  META_PAINTREGION = 0x012B,
  META_SELECTCLIPREGION = 0x012C,
  META_SELECTOBJECT = 0x012D,
  META_SETTEXTALIGN = 0x012E,
  META_RESIZEPALETTE = 0x0139,
  META_DIBCREATEPATTERNBRUSH = 0x0142,
  META_DELETEOBJECT = 0x01F0,
  META_CREATEPATTERNBRUSH = 0x01F9,
  META_SETBKCOLOR = 0x0201,
  META_SETTEXTCOLOR = 0x0209,
  META_SETWINDOWORG = 0x020B,
  META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D,
  META_SETVIEWPORTEXT = 0x020E,
  META_OFFSETWINDOWORG = 0x020F,
  META_OFFSETVIEWPORTORG = 0x0211,
  META_LINETO = 0x0213,
  META_MOVETO = 0x0214,
  META_OFFSETCLIPRGN = 0x0220,
  META_FILLREGION = 0x0228,
  META_SELECTPALETTE = 0x0234,
  META_CREATEPENINDIRECT = 0x02FA,
  META_CREATEFONTINDIRECT = 0x02FB,
  META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324,
  META_POLYLINE = 0x0325,
  META_SCALEWINDOWEXT = 0x0410,
  META_SCALEVIEWPORTEXT = 0x0412,
  META_EXCLUDECLIPRECT = 0x0415,
  META_INTERSECTCLIPRECT = 0x0416,
  META_ELLIPSE = 0x0418,
  META_RECTANGLE = 0x041B,
  META_SETPIXEL = 0x041F,
  META_FRAMEREGION = 0x0429,
  META_TEXTOUT = 0x0521,
  META_POLYPOLYGON = 0x0538,
  META_ROUNDRECT = 0x061C,
  META_PATBLT = 0x061D,
  META_CREATEREGION = 0x06FF,
  META_ARC = 0x0817,
  META_PIE = 0x081A,
  META_CHORD = 0x0830,
  META_BITBLT = 0x0922,
  META_DIBBITBLT = 0x0940,
  META_EXTTEXTOUT = 0x0A32,
  META_STRETCHBLT = 0x0B23,
  META_DIBSTRETCHBLT = 0x0B41,
  META_SETDIBTODEV = 0x0D33,
  META_STRETCHDIB = 0x0F43,
};

// The raster operation for META_SETDIBTODEV, whose record carries none of its own.
constexpr std::uint32_t SRCCOPY = 0x00CC0020;
// Largest palette a record may build or grow to.
constexpr int kMaxPaletteEntries = 1024;

// A bitmap record without a bitmap holds exactly as many parameter words as the high byte of its
// function says; with one, more.
bool carriesBitmap(std::uint16_t function, const RecordView &p) { return p.size() > std::size_t(function >> 8) * 2; }

// The words 100, 200, 10, 20 give left 20, top 10, right 200, bottom 100. The corners are not put
// in order, so a right edge below the left one gives a negative width.
QRectF boxAt(const RecordView &p, std::size_t at) {  // bottom, right, top, left
  return QRectF(QPointF(p.s16(at + 6), p.s16(at + 4)), QPointF(p.s16(at + 2), p.s16(at)));
}

// Also reads extents and offsets, which are stored the same way: the words 5, 7 become (7, 5).
QPointF pointAt(const RecordView &p, std::size_t at) {  // y, x
  return QPointF(p.s16(at + 2), p.s16(at));
}

// Points in a list are stored x first, unlike single points. The count is cut to the whole 4-byte
// points left after the start, so a recorded count of 1000 with 20 bytes left gives 5 points and
// no huge allocation.
QPolygonF pointsAt(const RecordView &p, std::size_t at, std::size_t count) {  // x, y pairs
  count = std::min(count, p.size() > at ? (p.size() - at) / 4 : 0);
  QPolygonF points;
  points.reserve(qsizetype(count));
  for (std::size_t i = 0; i < count; ++i) points.append(QPointF(p.s16(at + 4 * i), p.s16(at + 4 * i + 2)));
  return points;
}

LOGFONT parseFont(const RecordView &p) {
  LOGFONT lf;
  lf.lfHeight = p.s16(0);
  lf.lfWidth = p.s16(2);
  lf.lfEscapement = p.s16(4);
  lf.lfOrientation = p.s16(6);
  lf.lfWeight = p.s16(8);
  lf.lfItalic = p.u8(10);
  lf.lfUnderline = p.u8(11);
  lf.lfStrikeOut = p.u8(12);
  lf.lfCharSet = p.u8(13);
  lf.lfOutPrecision = p.u8(14);
  lf.lfClipPrecision = p.u8(15);
  lf.lfQuality = p.u8(16);
  lf.lfPitchAndFamily = p.u8(17);
  QByteArray face;
  // The face name takes at most 32 bytes from offset 18 and ends at a zero byte or at the end of
  // the record, whichever comes first.
  for (std::size_t i = 18; i < 18 + 32 && p.has(i, 1) && p.u8(i); ++i) face.append(char(p.u8(i)));
  lf.lfFaceName = QString::fromLatin1(face).left(LOGFONT::kFaceSize - 1);
  return lf;
}

// A region object: a bounding box and bands ("scans") of left-right pairs, logical units.
GdiRegion parseRegion(const RecordView &p) {
  const int scans = p.u16(10);
  // QRect's second corner is the last pixel inside, while the record's right and bottom are
  // exclusive, hence the -1: edges 0 and 100 give a width of 100.
  const QRect bounds(QPoint(p.s16(14), p.s16(16)), QPoint(p.s16(18) - 1, p.s16(20) - 1));
  QRegion region;
  std::size_t at = 22;
  int rects = 0;
  for (int s = 0; s < scans && rects < kMaxRegionRects; ++s) {
    // The word counts coordinates, not pairs: a value of 4 means two left-right pairs, 8 bytes.
    const std::size_t pairs = p.u16(at) / 2;
    const int top = p.s16(at + 2), bottom = p.s16(at + 4);
    // The 2 extra bytes are the word that closes a scan after its pairs. A scan cut short ends the
    // reading, and the bands gathered so far are kept.
    if (!p.has(at + 6, pairs * 4 + 2)) break;
    for (std::size_t i = 0; i < pairs && rects < kMaxRegionRects; ++i, ++rects) {
      const int left = p.s16(at + 6 + 4 * i), right = p.s16(at + 8 + 4 * i);
      // Empty or inverted spans add nothing to the region but still count towards kMaxRegionRects,
      // which bounds the work a record can cause.
      if (right > left && bottom > top) region |= QRect(left, top, right - left, bottom - top);
    }
    // Steps over count, top and bottom (6 bytes), the pairs and the closing word: with two pairs,
    // 6 + 8 + 2 = 16 bytes.
    at += 6 + pairs * 4 + 2;
  }
  // A region without bands is its bounding box.
  if (scans == 0 && bounds.isValid()) region = bounds;
  return {region};
}

// Holds the object table for one playback, so indexes start afresh with each player. It keeps only
// a reference to the MetafileDC, which must outlive it.
class WmfPlayer {
 public:
  explicit WmfPlayer(MetafileDC &dc) : m_dc(dc) {}
  void play(std::uint16_t function, const RecordView &p);

 private:
  void selectObject(std::uint32_t index);
  const GdiRegion *region(std::uint32_t index) const;
  const GdiBrush *brushAt(std::uint32_t index) const;
  void textOut(const RecordView &p);
  void extTextOut(const RecordView &p);
  void createPalette(const RecordView &p);
  void setPaletteEntries(const RecordView &p);
  void bitmapRecord(std::uint16_t function, const RecordView &p);
  // Usage 1 means that the bitmap's colour table holds palette indexes instead of colours. The
  // palette colours are fetched at the call, so a palette selected later does not affect a bitmap
  // already decoded.
  RecordDIBColours colours(int usage) const { return {usage == 1, m_dc.paletteColors(), false}; }

  MetafileDC &m_dc;
  GdiObjectTable m_objects;
};

void WmfPlayer::play(std::uint16_t function, const RecordView &p) {
  switch (function) {
    case META_SAVEDC: m_dc.saveDC(); break;
    case META_RESTOREDC: m_dc.restoreDC(p.s16(0)); break;
    case META_SETBKMODE: m_dc.setBkMode(p.u16(0)); break;
    case META_SETMAPMODE: m_dc.setMapMode(p.u16(0)); break;
    case META_SETROP2: m_dc.setRop2(p.u16(0)); break;
    case META_SETPOLYFILLMODE: m_dc.setPolyFillMode(p.u16(0)); break;
    case META_SETSTRETCHBLTMODE: m_dc.setStretchMode(p.u16(0)); break;
    case META_SETTEXTCHAREXTRA: m_dc.setTextCharExtra(p.s16(0)); break;
    case META_SETTEXTALIGN: m_dc.setTextAlign(p.u16(0)); break;
    case META_SETBKCOLOR: m_dc.setBkColor(p.u32(0)); break;
    case META_SETTEXTCOLOR: m_dc.setTextColor(p.u32(0)); break;
    case META_SETWINDOWORG: m_dc.setWindowOrg(pointAt(p, 0)); break;
    case META_SETWINDOWEXT: m_dc.setWindowExt(pointAt(p, 0)); break;
    case META_SETVIEWPORTORG: m_dc.setViewportOrg(pointAt(p, 0)); break;
    case META_SETVIEWPORTEXT: m_dc.setViewportExt(pointAt(p, 0)); break;
    case META_OFFSETWINDOWORG: m_dc.offsetWindowOrg(pointAt(p, 0)); break;
    case META_OFFSETVIEWPORTORG: m_dc.offsetViewportOrg(pointAt(p, 0)); break;
    // Read from offset 6 down to 0, which restores the order of the recorded call.
    case META_SCALEWINDOWEXT: m_dc.scaleWindowExt(p.s16(6), p.s16(4), p.s16(2), p.s16(0)); break;
    case META_SCALEVIEWPORTEXT: m_dc.scaleViewportExt(p.s16(6), p.s16(4), p.s16(2), p.s16(0)); break;
    case META_MOVETO: m_dc.moveTo(pointAt(p, 0)); break;
    case META_LINETO: m_dc.lineTo(pointAt(p, 0)); break;
    case META_POLYGON: m_dc.polygon(pointsAt(p, 2, p.u16(0))); break;
    case META_POLYLINE: m_dc.polyline(pointsAt(p, 2, p.u16(0))); break;
    case META_POLYPOLYGON: {
      // The polygon count is capped by the number of words in the record, since each polygon needs
      // at least its own count word.
      const std::size_t polys = std::min<std::size_t>(p.u16(0), p.size() / 2);
      // The points start after the polygon count and one count word per polygon. Two polygons of 3
      // and 4 points have their points at offsets 6 and 18.
      std::size_t at = 2 + 2 * polys;
      QList<QPolygonF> polygons;
      for (std::size_t i = 0; i < polys && p.has(at, 1); ++i) {
        const std::size_t n = p.u16(2 + 2 * i);
        polygons.append(pointsAt(p, at, n));
        // Moves on by the recorded count even when pointsAt returned fewer points; the offset then
        // lies past the end and the loop stops.
        at += 4 * n;
      }
      m_dc.polyPolygon(polygons);
      break;
    }
    case META_RECTANGLE: m_dc.rectangle(boxAt(p, 0)); break;
    case META_ELLIPSE: m_dc.ellipse(boxAt(p, 0)); break;
    // The corner ellipse comes first, height then width, so the box starts at offset 4.
    case META_ROUNDRECT: m_dc.roundRect(boxAt(p, 4), QSizeF(p.s16(2), p.s16(0))); break;
    // Reversed order puts the end point at 0, the start point at 4 and the box at 8; pies and
    // chords share this layout.
    case META_ARC: m_dc.arc(MetafileDC::ArcKind::Arc, boxAt(p, 8), pointAt(p, 4), pointAt(p, 0)); break;
    case META_PIE: m_dc.arc(MetafileDC::ArcKind::Pie, boxAt(p, 8), pointAt(p, 4), pointAt(p, 0)); break;
    case META_CHORD: m_dc.arc(MetafileDC::ArcKind::Chord, boxAt(p, 8), pointAt(p, 4), pointAt(p, 0)); break;
    case META_SETPIXEL: m_dc.setPixel(pointAt(p, 4), p.u32(0)); break;
    case META_EXCLUDECLIPRECT: m_dc.excludeClipRect(boxAt(p, 0)); break;
    case META_INTERSECTCLIPRECT: m_dc.intersectClipRect(boxAt(p, 0)); break;
    case META_OFFSETCLIPRGN: m_dc.offsetClip(pointAt(p, 0)); break;
    case META_TEXTOUT: textOut(p); break;
    case META_EXTTEXTOUT: extTextOut(p); break;
    case META_SELECTOBJECT: selectObject(p.u16(0)); break;
    // Palettes live in the same table as the other objects, so the same lookup serves.
    case META_SELECTPALETTE: selectObject(p.u16(0)); break;
    case META_DELETEOBJECT: m_objects.remove(p.u16(0)); break;
    case META_REALIZEPALETTE: break;
    case META_CREATEPALETTE: createPalette(p); break;
    case META_SETPALENTRIES: setPaletteEntries(p); break;
    case META_RESIZEPALETTE:
      // Without a selected palette the record does nothing. Added entries are black, and a
      // requested size of 5000 gives 1024.
      if (const auto palette = m_dc.selectedPalette())
        palette->colors.resize(std::min<int>(p.u16(0), kMaxPaletteEntries), qRgb(0, 0, 0));
      break;
    case META_CREATEPENINDIRECT: {
      GdiPen pen;
      pen.style = p.u16(0) & PS_STYLE_MASK;
      // The width is stored as a point; only its x counts. The y at offset 4 is passed over, which
      // is why the colour is read at 6.
      pen.width = std::abs(int(p.s16(2)));
      pen.color = p.u32(6);
      m_objects.addInFreeSlot(pen);
      break;
    }
    case META_CREATEBRUSHINDIRECT: {
      GdiBrush brush;
      brush.style = p.u16(0);
      brush.color = p.u32(2);
      brush.hatch = p.u16(6);
      // This record has room for a style, a colour and a hatch but no pattern, so any style other
      // than null or hatched is drawn as solid.
      if (brush.style != BS_NULL && brush.style != BS_HATCHED) brush.style = BS_SOLID;
      m_objects.addInFreeSlot(brush);
      break;
    }
    case META_CREATEFONTINDIRECT: m_objects.addInFreeSlot(parseFont(p)); break;
    case META_DIBCREATEPATTERNBRUSH: {
      GdiBrush brush;
      brush.style = BS_DIBPATTERN;
      const int style = p.u16(0);
      // A BS_PATTERN brush has its colour table read as plain colours whatever its usage word
      // says; other styles follow that word.
      brush.pattern = DecodePackedRecordDIB(p.from(4), colours(style == BS_PATTERN ? 0 : p.u16(2)));
      brush.monoPattern = style == BS_PATTERN && brush.pattern.colorCount() == 2;
      // The brush is stored even when its bitmap could not be decoded. Leaving it out would keep
      // the slot free for the next object and shift the indexes that later records use.
      m_objects.addInFreeSlot(brush);
      break;
    }
    case META_CREATEPATTERNBRUSH: {
      // An old device bitmap: its description, 18 unused bytes, then the pattern rows.
      GdiBrush brush;
      brush.style = BS_PATTERN;
      // The decoder needs only the first 10 bytes of the 14-byte description; with the 18 unused
      // bytes after it, the rows start at 32.
      brush.pattern = DecodeRecordBitmap16(p.sub(0, 10), p.from(32));
      brush.monoPattern = brush.pattern.colorCount() == 2;
      m_objects.addInFreeSlot(brush);
      break;
    }
    case META_CREATEREGION: m_objects.addInFreeSlot(parseRegion(p)); break;
    case META_SELECTCLIPREGION:
      // An index that names no region leaves the clip unchanged.
      if (const GdiRegion *r = region(p.u16(0))) m_dc.selectClipRegion(&r->region, RGN_COPY, true);
      break;
    case META_FILLREGION:
      // Regions are stored in logical units and converted only here, so the mapping in force when
      // drawing applies, not the one at creation.
      if (const GdiRegion *r = region(p.u16(0)))
        if (const GdiBrush *b = brushAt(p.u16(2))) m_dc.fillRegion(m_dc.logicalToDevice(r->region), *b);
      break;
    case META_FRAMEREGION:
      // The words are region, brush, frame height and frame width.
      if (const GdiRegion *r = region(p.u16(0)))
        if (const GdiBrush *b = brushAt(p.u16(2)))
          m_dc.frameRegion(m_dc.logicalToDevice(r->region), *b, QSizeF(p.s16(6), p.s16(4)));
      break;
    case META_INVERTREGION:
      if (const GdiRegion *r = region(p.u16(0))) m_dc.invertRegion(m_dc.logicalToDevice(r->region));
      break;
    case META_PAINTREGION:
      // Unlike META_FILLREGION, this paints with the brush currently selected, as the record names
      // none.
      if (const GdiRegion *r = region(p.u16(0))) m_dc.fillRegion(m_dc.logicalToDevice(r->region), m_dc.brush());
      break;
    case META_PATBLT:
      // A pattern fill has no source, so the image and source rectangle are empty and the raster
      // operation works with the brush and the destination.
      m_dc.bitBlt(QRectF(p.s16(10), p.s16(8), p.s16(6), p.s16(4)), QImage(), QRectF(), p.u32(0));
      break;
    case META_BITBLT:
    case META_STRETCHBLT:
    case META_DIBBITBLT:
    case META_DIBSTRETCHBLT:
    case META_STRETCHDIB:
    case META_SETDIBTODEV:
      bitmapRecord(function, p);
      break;
    default: break;  // escapes, flood fills and records that change nothing visible
  }
}

void WmfPlayer::selectObject(std::uint32_t index) {
  // A deleted or never created object leaves the selection as it is.
  if (const GdiObject *object = m_objects.get(index)) m_dc.selectObject(*object);
}

// Null when the slot is empty or holds another kind of object, so callers must test the result.
// The pointer leads into the object table: use it within the current record, before anything is
// added or removed.
const GdiRegion *WmfPlayer::region(std::uint32_t index) const {
  const GdiObject *object = m_objects.get(index);
  return object ? std::get_if<GdiRegion>(object) : nullptr;
}

const GdiBrush *WmfPlayer::brushAt(std::uint32_t index) const {
  const GdiObject *object = m_objects.get(index);
  return object ? std::get_if<GdiBrush>(object) : nullptr;
}

void WmfPlayer::textOut(const RecordView &p) {
  const std::size_t length = p.u16(0);
  // A string that runs past the record drops the whole record, as the position stored after it
  // would be missing too.
  if (!p.has(2, length)) return;
  // The string is padded to a whole word. With a length of 5 it fills bytes 2 to 6, byte 7 is
  // padding, y is at 8 and x at 10.
  const std::size_t after = 2 + ((length + 1) & ~std::size_t(1));
  const QByteArray bytes(reinterpret_cast<const char *>(p.data() + 2), qsizetype(length));
  m_dc.textOut(QPointF(p.s16(after + 2), p.s16(after)), m_dc.decodeText(bytes), {}, 0, nullptr);
}

void WmfPlayer::extTextOut(const RecordView &p) {
  const QPointF reference(p.s16(2), p.s16(0));
  const std::size_t length = p.u16(4);
  const std::uint32_t options = p.u16(6);
  std::size_t at = 8;
  QRectF rect;
  // The rectangle is read only if an option asks for it and the record has room for its 8 bytes
  // and the string; otherwise the string is taken to start at offset 8.
  const bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) && p.has(8, 8 + length);
  if (hasRect) {
    // This rectangle is stored left, top, right, bottom, so boxAt would misread it.
    rect = QRectF(QPointF(p.s16(8), p.s16(10)), QPointF(p.s16(12), p.s16(14)));
    at = 16;
  }
  if (!p.has(at, length)) return;
  const QByteArray bytes(reinterpret_cast<const char *>(p.data() + at), qsizetype(length));
  const QString text = m_dc.decodeText(bytes);
  QList<double> dx;
  // The advances follow the padded string: with a rectangle and a length of 3, the string is at 16
  // and the advances at 20.
  const std::size_t dxAt = at + ((length + 1) & ~std::size_t(1));
  // Advances are given per byte; with a double-byte character set they no longer match the
  // characters, and the font's own advances serve.
  if (p.has(dxAt, 2 * length) && std::size_t(text.size()) == length) {
    dx.reserve(qsizetype(length));
    for (std::size_t i = 0; i < length; ++i) dx.append(p.s16(dxAt + 2 * i));
  }
  m_dc.textOut(reference, text, dx, options, hasRect ? &rect : nullptr);
}

void WmfPlayer::createPalette(const RecordView &p) {
  auto palette = std::make_shared<GdiPalette>();
  // Offset 2 holds the entry count, after a word that is not needed here. Entries are 4 bytes:
  // red, green, blue and a flags byte that is ignored. A record that ends early gives a shorter
  // palette.
  const int count = std::min<int>(p.u16(2), kMaxPaletteEntries);
  for (int i = 0; i < count && p.has(4 + 4 * std::size_t(i), 4); ++i) {
    const std::size_t at = 4 + 4 * std::size_t(i);
    palette->colors.append(qRgb(p.u8(at), p.u8(at + 1), p.u8(at + 2)));
  }
  // The table entry is a shared pointer, so copies of it refer to this same palette and see later
  // changes to its colours.
  m_objects.addInFreeSlot(palette);
}

void WmfPlayer::setPaletteEntries(const RecordView &p) {
  const auto palette = m_dc.selectedPalette();
  if (!palette) return;
  QList<QRgb> *colors = &palette->colors;
  const int start = p.u16(0), count = p.u16(2);
  // Writes only entries that exist and never grows the palette: start 250 and count 10 on a
  // palette of 256 change entries 250 to 255.
  for (int i = 0; i < count && start + i < colors->size() && p.has(4 + 4 * std::size_t(i), 4); ++i) {
    const std::size_t at = 4 + 4 * std::size_t(i);
    (*colors)[start + i] = qRgb(p.u8(at), p.u8(at + 1), p.u8(at + 2));
  }
}

void WmfPlayer::bitmapRecord(std::uint16_t function, const RecordView &p) {
  // For META_DIBBITBLT, 0x0940, the high byte is 9, so 18 bytes of parameters mean no bitmap and
  // more mean that one follows.
  const bool withBitmap = carriesBitmap(function, p);
  switch (function) {
    case META_BITBLT:
    case META_DIBBITBLT: {
      // rop, source y, source x, [reserved when no bitmap,] height, width, destination y, x
      const std::size_t k = withBitmap ? 0 : 2;
      // The reserved word sits at offset 8 and pushes the destination fields up by 2, so x is at
      // 14 with a bitmap and at 16 without.
      const QRectF dest(p.s16(14 + k), p.s16(12 + k), p.s16(10 + k), p.s16(8 + k));
      // This record does not scale, so the source takes its size from the destination.
      const QRectF source(p.s16(6), p.s16(4), dest.width(), dest.height());
      QImage image;
      // A packed bitmap starts at 16 with its own header. A device bitmap has a 10-byte
      // description there and its rows at 26, with no gap as in a pattern brush, and is recoloured
      // by the MetafileDC.
      if (withBitmap)
        image = function == META_DIBBITBLT ? DecodePackedRecordDIB(p.from(16), colours(0))
                                           : m_dc.recolourMono(DecodeRecordBitmap16(p.sub(16, 10), p.from(26)));
      m_dc.bitBlt(dest, image, source, p.u32(0));
      break;
    }
    case META_STRETCHBLT:
    case META_DIBSTRETCHBLT: {
      // rop, source height, width, y, x, [reserved,] destination height, width, y, x
      const std::size_t k = withBitmap ? 0 : 2;
      // The source fields come before the reserved word and stay put; only the destination fields
      // move.
      const QRectF dest(p.s16(18 + k), p.s16(16 + k), p.s16(14 + k), p.s16(12 + k));
      const QRectF source(p.s16(10), p.s16(8), p.s16(6), p.s16(4));
      QImage image;
      if (withBitmap)
        image = function == META_DIBSTRETCHBLT ? DecodePackedRecordDIB(p.from(20), colours(0))
                                               : m_dc.recolourMono(DecodeRecordBitmap16(p.sub(20, 10), p.from(30)));
      m_dc.bitBlt(dest, image, source, p.u32(0));
      break;
    }
    case META_STRETCHDIB: {
      const RecordView dib = p.from(22);
      const QImage image = DecodePackedRecordDIB(dib, colours(p.u16(4)));
      if (image.isNull()) break;
      // In a bottom-up image 100 rows high, ySrc 10 and srcH 30 give a top of 100 - 10 - 30 = 60:
      // image rows 60 to 89, which are rows 10 to 39 from the bottom.
      const double srcH = p.s16(6), srcW = p.s16(8), ySrc = p.s16(10), xSrc = p.s16(12);
      // The source rectangle of a bottom-up bitmap is counted from its bottom row.
      const double top = RecordDIBHeight(dib) > 0 ? image.height() - ySrc - srcH : ySrc;
      m_dc.bitBlt(QRectF(p.s16(20), p.s16(18), p.s16(16), p.s16(14)), image, QRectF(xSrc, top, srcW, srcH), p.u32(0));
      break;
    }
    case META_SETDIBTODEV: {
      const RecordDIBColours c = colours(p.u16(0));
      const RecordView info = p.from(18);
      // The pixels follow the header and colour table, whose size depends on whether the table
      // holds 2-byte palette indexes or full colours. Zero means an unusable header, and nothing
      // is drawn.
      const std::size_t infoSize = RecordDIBInfoSize(info, c.paletteIndices);
      if (!infoSize) break;
      const int scans = p.u16(2), startScan = p.u16(4);
      // The record may hold only a band of the bitmap, so the number of scans is passed along
      // instead of trusting the header's height.
      const QImage image = DecodeRecordDIB(info, info.from(infoSize), c, scans);
      if (image.isNull()) break;
      const std::int32_t fullHeight = RecordDIBHeight(info);
      // With a full height of 100, startScan 20, 30 rows present, yDib 25 and h 10, top is (100 -
      // 25 - 10) - (100 - 20 - 30) = 15. Image row 0 is scan 49, so rows 15 to 24 are scans 34 to
      // 25.
      const double w = p.s16(12), h = p.s16(10), xDib = p.s16(8), yDib = p.s16(6);
      // The rows present are scans [startScan, startScan + rows) counted from the bottom.
      const double top = fullHeight > 0 ? (fullHeight - yDib - h) - (fullHeight - startScan - image.height())
                                        : yDib - startScan;
      m_dc.bitBlt(QRectF(p.s16(16), p.s16(14), w, h), image, QRectF(xDib, top, w, h), SRCCOPY);
      break;
    }
    default: break;
  }
}

}  // namespace

bool FindWmfWindow(const RecordView &records, QPointF *origin, QPointF *extent) {
  bool haveOrigin = false, haveExtent = false;
  RecordCursor cursor(records, RecordCursor::Format::Windows);
  std::uint32_t function;
  RecordView p;
  // Stops as soon as both are found. Later settings are ignored, and an extent with a zero side is
  // passed over in favour of a later usable one.
  while (!(haveOrigin && haveExtent) && cursor.next(&function, &p)) {
    if (function == META_SETWINDOWORG && !haveOrigin) {
      *origin = pointAt(p, 0);
      haveOrigin = true;
    } else if (function == META_SETWINDOWEXT && !haveExtent && p.s16(0) != 0 && p.s16(2) != 0) {
      *extent = pointAt(p, 0);
      haveExtent = true;
    }
  }
  // The origin is written in every case, but *extent keeps its old value when the result is false.
  if (!haveOrigin) *origin = QPointF(0, 0);
  return haveExtent;
}

// Playing ends when the cursor has no more records or dc.nextRecord() returns false; the record
// just read is then not played.
void PlayWmfRecords(MetafileDC &dc, const RecordView &records) {
  WmfPlayer player(dc);
  RecordCursor cursor(records, RecordCursor::Format::Windows);
  std::uint32_t function;
  RecordView params;
  while (cursor.next(&function, &params) && dc.nextRecord()) player.play(std::uint16_t(function), params);
}

}  // namespace metafile
