// Drawing text, rectangles and lines into a picture record's bits: the picture goes onto a drawing
// surface, is drawn on, and comes back at the screen's depth in place of the bits.
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <climits>

#include "core/picture.h"
#include "core/pictureedit.h"
#include "core/thumbnail.h"
#include "core/valueforms.h"
#include "imaging/dibrender.h"
#include "imaging/qimagebridge.h"

namespace {

QColor colourOf(COLORREF c) {
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Runs draw on a surface holding the picture and puts the result in place of the bits; false when
// the picture has no bits or the surface or the result cannot be made (the bits then stay).
template <typename Draw>
bool drawIntoBits(MyPicture &p, Draw draw) {
  if (!p.loadBits(true, true, false) || (p.lStatus & PictureStatus::Metafile)) return false;
  QImage canvas = DIBToQImage(p.hDIB);
  if (canvas.isNull()) return false;
  canvas = canvas.convertToFormat(QImage::Format_RGB32);
  if (canvas.isNull()) return false;
  {
    QPainter painter(&canvas);
    if (!draw(painter)) return false;
  }
  HDIB result = BitmapToDIB(canvas, BI_RGB, kScreenBitCount, {});
  if (!result) return false;
  ReplacePictureBits(p, result);
  p.bpp = kScreenBitCount;
  return true;
}

int qtTextFlags(unsigned format) {
  using namespace TextFormat;
  int flags = (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  // Vertical placement applies to single lines only.
  if (format & DT_SINGLELINE) {
    flags |= Qt::TextSingleLine;
    flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
  }
  if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  if (format & DT_EXPANDTABS) flags |= Qt::TextExpandTabs;
  if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
  if (!(format & DT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
  return flags;
}

// The rectangle as Qt takes it. Coordinates may come from a script: far outside any picture they
// are brought in to where drawing them shows the same, so that no size overflows.
QRect boxOf(const RECT &r) {
  static constexpr LONG kFar = 1 << 24;
  auto near = [](LONG v) { return std::clamp<LONG>(v, -kFar, kFar); };
  return QRect(QPoint(near(r.left), near(r.top)), QSize(near(r.right) - near(r.left), near(r.bottom) - near(r.top)));
}

Qt::PenStyle qtPenStyle(int style) {
  switch (style) {
    case PenStyle::PS_DASH: return Qt::DashLine;
    case PenStyle::PS_DOT: return Qt::DotLine;
    case PenStyle::PS_DASHDOT: return Qt::DashDotLine;
    case PenStyle::PS_DASHDOTDOT: return Qt::DashDotDotLine;
    case PenStyle::PS_NULL: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

}  // namespace

int MyPicture::drawText(const QString &text, RECT &rect, const QString &font, COLORREF textColour, COLORREF background,
                        unsigned format) {
  const QFont qfont = font.isEmpty() ? QFont() : LogFontToQFont(StringToLogFont(font));
  const int flags = qtTextFlags(format);
  const QRect box = boxOf(rect);
  if (format & TextFormat::DT_CALCRECT) {
    // Only measured: the rectangle grows or shrinks to the text.
    if (!loadBits(true, true, false)) return -1;
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter painter(&probe);
    painter.setFont(qfont);
    const QRect bounds =
        painter.boundingRect(QRect(box.topLeft(), QSize(std::max(box.width(), 1), 1 << 20)),
                             flags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom), text);
    rect.right = LONG(std::min<std::int64_t>(std::int64_t(rect.left) + bounds.width(), INT_MAX));
    rect.bottom = LONG(std::min<std::int64_t>(std::int64_t(rect.top) + bounds.height(), INT_MAX));
    return bounds.height();
  }
  int height = -1;
  const bool drawn = drawIntoBits(*this, [&](QPainter &painter) {
    painter.setFont(qfont);
    const QRect bounds = painter.boundingRect(box, flags, text);
    if (background != CLR_NONE) painter.fillRect(bounds.intersected(box), colourOf(background));
    painter.setPen(colourOf(textColour));
    painter.drawText(box, flags, text);
    height = (flags & (Qt::AlignVCenter | Qt::AlignBottom)) ? bounds.bottom() + 1 - box.top() : bounds.height();
    return true;
  });
  return drawn ? height : -1;
}

bool MyPicture::drawRectangle(const RECT &rect, int penWidth, COLORREF penColour, COLORREF fillColour, int shape,
                              int cornerWidth, int cornerHeight) {
  return drawIntoBits(*this, [&](QPainter &painter) {
    if (penWidth < 0)
      painter.setPen(Qt::NoPen);
    else
      painter.setPen(QPen(colourOf(penColour), std::max(penWidth, 1), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(fillColour == CLR_NONE ? QBrush(Qt::NoBrush) : QBrush(colourOf(fillColour)));
    // The right and bottom edges are outside the shape, as rectangles are throughout the program.
    const QRect box = boxOf(rect);
    const QRectF r(box.left(), box.top(), std::max(box.width() - 1, 0), std::max(box.height() - 1, 0));
    if (shape == RectangleShape::Rounded)
      painter.drawRoundedRect(r, cornerWidth / 2.0, cornerHeight / 2.0);
    else if (shape == RectangleShape::Ellipse)
      painter.drawEllipse(r);
    else
      painter.drawRect(r);
    return true;
  });
}

bool MyPicture::drawLine(int x1, int y1, int x2, int y2, int width, int penStyle, COLORREF colour) {
  return drawIntoBits(*this, [&](QPainter &painter) {
    painter.setPen(QPen(colourOf(colour), std::max(width, 1), qtPenStyle(penStyle)));
    painter.drawLine(x1, y1, x2, y2);
    return true;
  });
}
