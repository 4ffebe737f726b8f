// The drawing state that metafile records change (mapping, objects, colours, modes, clipping,
// paths) and the drawing they ask for, carried out through QPainter. Both the Windows-metafile
// and the enhanced-metafile players drive one MetafileDC: they decode their records, the DC keeps
// the state and draws. Coordinates pass logical -> (world) -> page -> reference space -> painter
// device; the DC maps every point itself and clamps it, so absurd coordinates from a file never
// reach the rasteriser.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QRegion>
#include <QtGui/QTransform>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/dibtypes.h"
#include "platform/logfont.h"

class QBrush;
class QPen;
class QColor;

namespace metafile {

// Values the records carry, by their published numbers.
enum MapMode : int {
  MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
  MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8,
};
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { ALTERNATE = 1, WINDING = 2 };
enum : int { R2_BLACK = 1, R2_NOP = 11, R2_COPYPEN = 13, R2_WHITE = 16 };
enum : int { STRETCH_HALFTONE = 4 };
enum : std::uint32_t {
  TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24,
  ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4, ETO_GLYPH_INDEX = 0x10, ETO_PDY = 0x2000,
};
enum : int { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
             PS_INSIDEFRAME = 6, PS_USERSTYLE = 7, PS_ALTERNATE = 8 };
enum : std::uint32_t { PS_STYLE_MASK = 0xF, PS_ENDCAP_MASK = 0xF00, PS_JOIN_MASK = 0xF000, PS_GEOMETRIC = 0x10000 };
enum : int { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5, BS_DIBPATTERNPT = 6 };

struct GdiPen {
  int style = PS_SOLID;       // low 4 bits of the style word
  std::uint32_t flags = 0;    // end cap, join and geometric bits of an extended pen
  bool extended = false;      // made by an extended-pen record (a cosmetic one is always 1 pixel)
  double width = 0;           // logical units
  COLORREF color = 0;
  QList<double> dashes;       // user style, logical units
};

struct GdiBrush {
  int style = BS_SOLID;
  COLORREF color = RGB(255, 255, 255);
  int hatch = 0;
  QImage pattern;          // BS_PATTERN / BS_DIBPATTERN
  bool monoPattern = false;  // pattern bits 0 take the text colour, 1 the background colour
};

struct GdiPalette {
  QList<QRgb> colors;
};

// Rectangles one region record may hold; the rest are left out.
constexpr int kMaxRegionRects = 2048;

struct GdiRegion {
  QRegion region;
};

using GdiObject = std::variant<std::monostate, GdiPen, GdiBrush, LOGFONT, std::shared_ptr<GdiPalette>, GdiRegion>;

// The object table: created objects by index. A Windows metafile puts each new object into the
// lowest free slot; an enhanced metafile names the slot. The table grows as objects are made (the
// count a header announces is not trusted), up to a bound.
class GdiObjectTable {
 public:
  static constexpr std::size_t kMaxObjects = 65536;
  // The slot taken, or -1 when the table is full.
  int addInFreeSlot(GdiObject object);
  bool putAt(std::uint32_t index, GdiObject object);
  const GdiObject *get(std::uint32_t index) const;  // null for an empty or out-of-range slot
  bool remove(std::uint32_t index);

 private:
  std::vector<GdiObject> m_slots;
};

// What the playing of one metafile may cost at most.
struct PlaybackLimits {
  std::int64_t maxRecords = 1000000;
  std::int64_t maxMillis = 15000;
};

// The font text of a record is drawn in: the logical font scaled to device pixels (`scale` device
// pixels to the logical unit), its height and its stretched width each bounded to what a picture
// can show.
QFont TextFont(const LOGFONT &font, double scale);

class MetafileDC {
 public:
  struct Placement {
    QTransform toDevice;                 // reference space -> painter device
    QRegion clip;                        // device area the picture stays inside
    double pixelsPerMmX = 96.0 / 25.4;   // reference-space resolution, for the metric mapping modes
    double pixelsPerMmY = 96.0 / 25.4;
    bool viewportFixed = false;          // a Windows metafile: the player owns the viewport
    int mapMode = MM_TEXT;
    QPointF windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
  };

  // Without a painter nothing is drawn and measuredBounds() collects where drawing would go.
  MetafileDC(QPainter *painter, const Placement &placement, const PlaybackLimits &limits);
  ~MetafileDC();
  MetafileDC(const MetafileDC &) = delete;
  MetafileDC &operator=(const MetafileDC &) = delete;

  // Counts one record; false once the record or time limit is reached (the player then stops).
  bool nextRecord();
  bool limitReached() const { return m_limitReached; }
  QRectF measuredBounds() const { return m_bounds; }

  // State.
  void saveDC();
  void restoreDC(int which);
  void setMapMode(int mode);
  void setWindowOrg(QPointF p);
  void setWindowExt(QPointF e);
  void setViewportOrg(QPointF p);
  void setViewportExt(QPointF e);
  void offsetWindowOrg(QPointF d);
  void offsetViewportOrg(QPointF d);
  void scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
  void scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
  void setWorldTransform(const QTransform &t);
  // mode 1 identity, 2 multiply before the current transform, 3 after it, 4 set.
  void modifyWorldTransform(const QTransform &t, int mode);
  void setTextColor(COLORREF c) { m_state.textColor = c; }
  void setBkColor(COLORREF c) { m_state.bkColor = c; }
  void setBkMode(int mode) { if (mode == TRANSPARENT || mode == OPAQUE) m_state.bkMode = mode; }
  void setPolyFillMode(int mode) { if (mode == ALTERNATE || mode == WINDING) m_state.fillMode = mode; }
  void setRop2(int rop) { if (rop >= R2_BLACK && rop <= R2_WHITE) m_state.rop2 = rop; }
  void setStretchMode(int mode) { m_state.stretchMode = mode; }
  void setTextAlign(std::uint32_t align) { m_state.textAlign = align; }
  void setTextCharExtra(int extra) { m_state.charExtra = extra; }
  void setArcDirection(bool clockwise) { m_state.arcClockwise = clockwise; }
  void setMiterLimit(double limit);
  void setBrushOrg(QPointF) {}

  // Objects. A created object selected: pens, brushes, fonts and palettes replace the current
  // ones; a region becomes the clipping region.
  void selectObject(const GdiObject &object);
  void selectPen(const GdiPen &pen) { m_state.pen = pen; }
  void selectBrush(const GdiBrush &brush) { m_state.brush = brush; }
  void selectFont(const LOGFONT &font) { m_state.font = font; }
  void selectPalette(std::shared_ptr<GdiPalette> palette) { m_state.palette = std::move(palette); }
  const QList<QRgb> *paletteColors() const;
  std::shared_ptr<GdiPalette> selectedPalette() const { return m_state.palette; }
  const GdiPen &pen() const { return m_state.pen; }
  const GdiBrush &brush() const { return m_state.brush; }
  const LOGFONT &font() const { return m_state.font; }
  QPointF currentPosition() const { return m_state.cur; }

  // Lines and shapes, in logical coordinates.
  void moveTo(QPointF p);
  void lineTo(QPointF p);
  void polyline(const QPolygonF &points);
  void polylineTo(const QPolygonF &points);
  void polygon(const QPolygonF &points);
  void polyPolygon(const QList<QPolygonF> &polygons);
  void polyPolyline(const QList<QPolygonF> &polylines);
  void polyBezier(const QPolygonF &points);
  void polyBezierTo(const QPolygonF &points);
  // types: 1 close figure (bit), 2 line to, 4 bezier to, 6 move to.
  void polyDraw(const QPolygonF &points, const QList<int> &types);
  void rectangle(const QRectF &box);
  void roundRect(const QRectF &box, QSizeF corner);
  void ellipse(const QRectF &box);
  enum class ArcKind { Arc, ArcTo, Chord, Pie };
  void arc(ArcKind kind, const QRectF &box, QPointF start, QPointF end);
  void angleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees);
  void setPixel(QPointF p, COLORREF color);

  // Paths.
  void beginPath();
  void endPath() { m_pathOpen = false; }
  void abortPath();
  void closeFigure();
  void fillPath();
  void strokePath();
  void strokeAndFillPath();
  void widenPath();
  void selectClipPath(int mode);

  // Clipping. Regions given in logical units go through the whole mapping; reference-space regions
  // (the device units of an enhanced metafile) only through the placement.
  void intersectClipRect(const QRectF &rect);
  void excludeClipRect(const QRectF &rect);
  void offsetClip(QPointF logical);
  void selectClipRegion(const QRegion *region, int mode, bool logicalUnits);
  void resetClip();
  QRegion logicalToDevice(const QRegion &region) const;
  QRegion referenceToDevice(const QRegion &region) const;
  void fillRegion(const QRegion &deviceRegion, const GdiBrush &brush);
  void frameRegion(const QRegion &deviceRegion, const GdiBrush &brush, QSizeF logicalThickness);
  void invertRegion(const QRegion &deviceRegion);

  // Text at a reference point (ignored with TA_UPDATECP). dx: advances in logical units, one per
  // UTF-16 unit (may be empty). rect: the ETO_OPAQUE / ETO_CLIPPED rectangle.
  void textOut(QPointF reference, const QString &text, const QList<double> &dx, std::uint32_t options,
               const QRectF *rect);
  // The characters of 8-bit text in the selected font's character set.
  QString decodeText(const QByteArray &bytes) const;

  // Bitmaps: the part `source` (pixels, top-down) of `image` stretched to the logical rectangle
  // dest (whose width or height may be negative: mirrored), combined by raster operation rop.
  // A null image means a pattern-only operation.
  void bitBlt(const QRectF &dest, const QImage &image, QRectF source, std::uint32_t rop);
  void alphaBlend(const QRectF &dest, const QImage &image, QRectF source, int constantAlpha, bool perPixelAlpha);
  void transparentBlt(const QRectF &dest, const QImage &image, QRectF source, COLORREF transparent);
  void gradientRect(const QRectF &box, QColor from, QColor to, bool vertical);
  void gradientTriangle(const QPolygonF &triangle, QColor average);

  // A monochrome device bitmap recoloured for drawing: 0 takes the text colour, 1 the background
  // colour (bitmaps with a colour table keep theirs).
  QImage recolourMono(const QImage &image) const;
  QColor color(COLORREF c) const;

 private:
  struct State {
    int mapMode = MM_TEXT;
    QPointF windowOrg{0, 0}, windowExt{1, 1}, viewportOrg{0, 0}, viewportExt{1, 1};
    QTransform world;
    GdiPen pen;
    GdiBrush brush;
    LOGFONT font;
    std::shared_ptr<GdiPalette> palette;
    COLORREF textColor = 0;
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    std::uint32_t textAlign = 0;
    int fillMode = ALTERNATE;
    int rop2 = R2_COPYPEN;
    int stretchMode = 3;
    int charExtra = 0;
    bool arcClockwise = false;
    double miterLimit = 10;
    QPointF cur;
    bool clipOn = false;
    QRegion clip;  // device
  };

  void updateTransform();
  QPointF dev(QPointF logical) const;
  QPolygonF dev(const QPolygonF &logical) const;
  QPainterPath dev(const QPainterPath &logical) const;
  QRegion deviceRect(const QRectF &logical) const;
  QRegion regionOf(const QPainterPath &devicePath) const;
  bool axisAligned() const;
  double lineScale() const;
  QPainterPath boxFigure(const QRectF &box, int kind, QSizeF corner) const;
  QPainterPath arcFigure(ArcKind kind, const QRectF &box, QPointF start, QPointF end, QPointF *arcStart,
                         QPointF *arcEnd) const;
  void paintFigure(QPainterPath figure, bool fill, bool stroke);
  void paintPath(const QPainterPath &path, bool fill, bool stroke);
  void appendToPath(const QPainterPath &figure);
  bool penVisible() const;
  bool brushVisible(const GdiBrush &brush) const;
  QPen qpen() const;
  QBrush qbrush(const GdiBrush &brush) const;
  bool beginRop2();
  // The composition mode itself, or plain drawing where the device has no raster operations.
  QPainter::CompositionMode usableMode(QPainter::CompositionMode mode) const;
  void applyClip();
  void clipTo(const QRegion &region, int mode);
  void addBounds(const QRectF &deviceRect);
  void drawImageMapped(const QTransform &imageToDevice, const QImage &image, const QRectF &source);

  QPainter *m_painter;
  Placement m_placement;
  PlaybackLimits m_limits;
  State m_state;
  std::vector<State> m_saved;
  QTransform m_total;       // logical -> painter device
  QRegion m_baseClip;
  QRectF m_bounds;
  QPainterPath m_path;      // device coordinates
  bool m_pathOpen = false;
  QElapsedTimer m_timer;
  std::int64_t m_records = 0;
  bool m_limitReached = false;
};

}  // namespace metafile
