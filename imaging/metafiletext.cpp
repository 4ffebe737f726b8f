// Text of metafile records: the characters of 8-bit strings by the selected font's character
// set, and text drawn at a reference point with the alignment, spacing, background and
// escapement the records ask for. Text is drawn in a frame of its own so that it stays upright
// when the mapping turns the y axis up, and scales with the mapping like the rest of the picture.
#include <QtCore/QStringDecoder>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>

#include <cmath>

#include "imaging/metafiledc.h"

namespace metafile {

namespace {

// Largest font drawn, in device pixels: larger text would only fill the picture with one glyph.
constexpr double kMaxTextPixels = 8192;
// Characters drawn from one record at most.
constexpr qsizetype kMaxTextCharacters = 8192;
// Font height used when a font asks for the default size.
constexpr double kDefaultTextPixels = 12;
// Text whose frame squeezes one direction to less than this part of the other is not drawn: it
// would be a line at most, and the glyph rasteriser fails on such frames.
constexpr double kMinTextAspect = 1.0 / 64;

// Ratio of the smaller to the larger scale of a linear transform (its singular values).
double aspectOf(const QTransform &t) {
  const double a = t.m11(), b = t.m12(), c = t.m21(), d = t.m22();
  const double sum = a * a + b * b + c * c + d * d;
  const double det = std::abs(a * d - b * c);
  const double root = std::sqrt(std::max(0.0, sum * sum - 4 * det * det));
  const double big = std::sqrt((sum + root) / 2), small = std::sqrt(std::max(0.0, (sum - root) / 2));
  return big > 0 ? small / big : 0;
}

const char *encodingForCharset(int charset) {
  switch (charset) {
    case 0: case 1: return "windows-1252";  // ANSI and default
    case 77: return "macintosh";
    case 128: return "Shift_JIS";
    case 129: return "windows-949";
    case 134: return "GBK";
    case 136: return "Big5";
    case 161: return "windows-1253";
    case 162: return "windows-1254";
    case 163: return "windows-1258";
    case 177: return "windows-1255";
    case 178: return "windows-1256";
    case 186: return "windows-1257";
    case 204: return "windows-1251";
    case 222: return "windows-874";
    case 238: return "windows-1250";
    case 255: return "IBM437";
    default: return nullptr;  // symbol fonts (the byte values are the glyphs) and Johab
  }
}

QFont makeFont(LOGFONT lf, double pixels) {
  lf.lfHeight = 0;
  lf.lfWidth = 0;
  QFont font = LogFontToQFont(lf);
  switch (lf.lfPitchAndFamily & 0xF0) {
    case 0x10: font.setStyleHint(QFont::Serif); break;
    case 0x20: font.setStyleHint(QFont::SansSerif); break;
    case 0x30: font.setStyleHint(QFont::TypeWriter); break;
    case 0x40: font.setStyleHint(QFont::Cursive); break;
    case 0x50: font.setStyleHint(QFont::Decorative); break;
    default: break;
  }
  if ((lf.lfPitchAndFamily & 3) == 1) font.setFixedPitch(true);
  font.setPixelSize(std::max(1, int(std::lround(pixels))));
  return font;
}

}  // namespace

QFont TextFont(const LOGFONT &logFont, double scale) {
  const double wanted = logFont.lfHeight == 0 ? kDefaultTextPixels : std::abs(double(logFont.lfHeight)) * scale;
  const double pixels = std::clamp(wanted, 1.0, kMaxTextPixels);
  QFont font = makeFont(logFont, pixels);
  if (logFont.lfHeight > 0) {
    // A positive height is the cell (ascent + descent), not the character height.
    const QFontMetricsF cell(font);
    const double h = cell.ascent() + cell.descent();
    if (h > 0) font.setPixelSize(std::max(1, int(std::lround(std::min(pixels * font.pixelSize() / h, kMaxTextPixels)))));
  }
  if (logFont.lfWidth != 0) {
    const double average = QFontMetricsF(font).averageCharWidth();
    const double want = std::abs(double(logFont.lfWidth)) * scale;
    // The stretched glyphs are bounded as the height is: 4000 % of the largest font had the glyph
    // rasteriser ask for gigabytes.
    const long widest = std::max(1L, std::lround(100 * kMaxTextPixels / std::max(1, font.pixelSize())));
    if (average > 0) font.setStretch(int(std::clamp(std::lround(100 * want / average), 1L, std::min(4000L, widest))));
  }
  return font;
}

QString MetafileDC::decodeText(const QByteArray &bytes) const {
  if (const char *name = encodingForCharset(m_state.font.lfCharSet)) {
    QStringDecoder decoder(name);
    if (decoder.isValid()) return decoder.decode(bytes);
  }
  return QString::fromLatin1(bytes);
}

void MetafileDC::textOut(QPointF reference, const QString &fullText, const QList<double> &dx, std::uint32_t options,
                         const QRectF *rect) {
  const State &s = m_state;
  // The opaque rectangle is filled whether or not there is text.
  if (rect && (options & ETO_OPAQUE)) {
    const QRegion area = deviceRect(*rect);
    if (!m_painter) {
      if (!area.isEmpty()) addBounds(area.boundingRect());
    } else {
      QPainterPath path;
      path.addRegion(area);
      m_painter->fillPath(path, color(s.bkColor));
    }
  }
  const QString text = fullText.left(kMaxTextCharacters);
  if (text.isEmpty()) return;
  const bool updateCp = s.textAlign & TA_UPDATECP;
  const QPointF ref = updateCp ? s.cur : reference;

  // The logical axes as the device sees them, turned back upright when the mapping mirrors.
  QTransform linear(m_total.m11(), m_total.m12(), m_total.m21(), m_total.m22(), 0, 0);
  if (linear.determinant() < 0) linear = QTransform::fromScale(1, -1) * linear;
  const double scale = std::hypot(linear.m21(), linear.m22());
  if (!(scale > 1e-9) || !std::isfinite(scale)) return;

  const QFont font = TextFont(s.font, scale);
  const QFontMetricsF metrics(font);

  // Character positions along the baseline, in frame units (device pixels before any stretch).
  const bool perCharacter = !dx.isEmpty() || s.charExtra != 0;
  QList<double> positions;
  QList<QString> clusters;
  double width = 0;
  if (perCharacter) {
    for (qsizetype i = 0; i < text.size();) {
      const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
      const QString cluster = text.mid(i, n);
      double advance = 0;
      if (i + n <= dx.size()) {
        for (qsizetype k = i; k < i + n; ++k) advance += dx[k] * scale;
      } else {
        advance = metrics.horizontalAdvance(cluster) + s.charExtra * scale;
      }
      if (!std::isfinite(advance)) advance = 0;
      positions.append(width);
      clusters.append(cluster);
      width = std::clamp(width + advance, -kMaxTextPixels * 1024, kMaxTextPixels * 1024);
      i += n;
    }
  } else {
    width = metrics.horizontalAdvance(text);
  }

  double x0 = 0;
  switch (s.textAlign & TA_CENTER) {
    case TA_RIGHT: x0 = -width; break;
    case TA_CENTER: x0 = -width / 2; break;
    default: break;
  }
  double baseline = metrics.ascent();
  if ((s.textAlign & TA_BASELINE) == TA_BASELINE) baseline = 0;
  else if (s.textAlign & TA_BOTTOM) baseline = -metrics.descent();

  const QPointF origin = dev(ref);
  const QTransform frame = QTransform().rotate(-s.font.lfEscapement / 10.0) * QTransform::fromScale(1 / scale, 1 / scale) *
                           linear * QTransform::fromTranslate(origin.x(), origin.y());
  if (updateCp) {
    const double along = (s.textAlign & TA_CENTER) == TA_CENTER ? 0 : (s.textAlign & TA_RIGHT) ? -width : width;
    bool invertible = false;
    const QTransform back = m_total.inverted(&invertible);
    if (invertible) m_state.cur = back.map(frame.map(QPointF(along, 0)));
  }
  // Glyph numbers belong to a font this program does not have: only the rectangle was drawn.
  if (options & ETO_GLYPH_INDEX) return;
  if (!(aspectOf(linear) >= kMinTextAspect)) return;

  const QRectF box(std::min(x0, x0 + width), baseline - metrics.ascent(), std::abs(width),
                   metrics.ascent() + metrics.descent());
  if (m_pathOpen) {
    QPainterPath outline;
    if (perCharacter) {
      for (qsizetype i = 0; i < clusters.size(); ++i) outline.addText(QPointF(x0 + positions[i], baseline), font, clusters[i]);
    } else {
      outline.addText(QPointF(x0, baseline), font, text);
    }
    appendToPath(frame.map(outline));
    return;
  }
  if (!m_painter) {
    addBounds(frame.mapRect(box));
    return;
  }
  m_painter->save();
  if (rect && (options & ETO_CLIPPED)) m_painter->setClipRegion(deviceRect(*rect), Qt::IntersectClip);
  m_painter->setTransform(frame);
  if (s.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE))) m_painter->fillRect(box, color(s.bkColor));
  m_painter->setPen(color(s.textColor));
  m_painter->setFont(font);
  if (perCharacter) {
    for (qsizetype i = 0; i < clusters.size(); ++i) m_painter->drawText(QPointF(x0 + positions[i], baseline), clusters[i]);
  } else {
    m_painter->drawText(QPointF(x0, baseline), text);
  }
  m_painter->restore();
}

}  // namespace metafile
