// Video frames into the back buffer: YUV planes read in place and written as RGB where the frame is
// shown, so that a full-screen video costs one pass over its pixels, not a conversion, a copy and
// a fresh picture every frame.
#include "slideshow/media/videoframedraw.h"

#include <QtGui/QPainter>
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kShift = 16;
constexpr int kHalf = 1 << (kShift - 1);

// Fixed-point factors from Y'CbCr to R'G'B'.
struct Matrix {
  int yOffset;  // 16 in video range, 0 in full range
  int y;
  int rv, gu, gv, bu;  // gu and gv are subtracted
  // The same for 16-bit lanes: the luma factor in 1/16384, and each chroma factor k as
  // (k - 2) in 1/16384, so that it fits (the 2 is added back with a shift).
  int y14, rv14, gu14, gv14, bu14;
};

Matrix MatrixFor(const QVideoFrameFormat &format) {
  // Frames that name no colour space are taken as standard definition's.
  double kr = 0.299, kb = 0.114;
  switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT709:
      kr = 0.2126;
      kb = 0.0722;
      break;
    case QVideoFrameFormat::ColorSpace_BT2020:
      kr = 0.2627;
      kb = 0.0593;
      break;
    default: break;
  }
  const double kg = 1.0 - kr - kb;
  const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
  const double ys = full ? 1.0 : 255.0 / 219.0, cs = full ? 1.0 : 255.0 / 224.0;
  const double rv = 2.0 * (1.0 - kr) * cs, gu = 2.0 * (1.0 - kb) * kb / kg * cs, gv = 2.0 * (1.0 - kr) * kr / kg * cs,
               bu = 2.0 * (1.0 - kb) * cs;
  auto fixed = [](double v) { return int(std::lround(v * double(1 << kShift))); };
  auto lane = [](double v) { return int(std::lround(v * 16384.0)); };
  return {full ? 0 : 16, fixed(ys),          fixed(rv),          fixed(gu),          fixed(gv),         fixed(bu),
          lane(ys),      lane(rv - 2.0), lane(gu - 2.0), lane(gv - 2.0), lane(bu - 2.0)};
}

#if defined(__SSE2__)
// Sixteen pixels (eight chroma samples) a step, in 16-bit lanes with six fraction bits; returns
// how many pixel pairs it did, leaving the rest (fewer than eight) to the plain loop.
template <int Step>
int ConvertPairsWide(const uchar *__restrict y, const uchar *__restrict u, const uchar *__restrict v,
                     quint32 *__restrict out, int pairs, const Matrix &m) {
  const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi8(char(0xFF));
  const __m128i yOffset = _mm_set1_epi8(char(m.yOffset)), yFactor = _mm_set1_epi16(short(m.y14));
  const __m128i rv = _mm_set1_epi16(short(m.rv14)), gu = _mm_set1_epi16(short(m.gu14)),
                gv = _mm_set1_epi16(short(m.gv14)), bu = _mm_set1_epi16(short(m.bu14));
  const __m128i half = _mm_set1_epi16(32), bias = _mm_set1_epi16(128), lowBytes = _mm_set1_epi16(0x00FF);
  // c x k in 1/64: c x 2 x 64 plus c x (k - 2) x 64.
  auto times = [](__m128i c, __m128i k) { return _mm_add_epi16(_mm_slli_epi16(c, 7), _mm_mulhi_epi16(_mm_slli_epi16(c, 8), k)); };
  auto channel = [&](__m128i luma, __m128i term, bool subtract) {
    const __m128i sum = subtract ? _mm_subs_epi16(luma, term) : _mm_adds_epi16(luma, term);
    return _mm_srai_epi16(_mm_adds_epi16(sum, half), 6);
  };
  int c = 0;
  for (; c + 8 <= pairs; c += 8) {
    __m128i cu, cv;
    if (Step == 1) {
      cu = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(u + c)), zero);
      cv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(v + c)), zero);
    } else {
      // Interleaved: u and v are one byte apart, whichever comes first.
      const __m128i pairsUV = _mm_loadu_si128(reinterpret_cast<const __m128i *>((u < v ? u : v) + 2 * c));
      const __m128i first = _mm_and_si128(pairsUV, lowBytes), second = _mm_srli_epi16(pairsUV, 8);
      cu = u < v ? first : second;
      cv = u < v ? second : first;
    }
    cu = _mm_sub_epi16(cu, bias);
    cv = _mm_sub_epi16(cv, bias);
    const __m128i r = times(cv, rv), g = _mm_add_epi16(times(cu, gu), times(cv, gv)), b = times(cu, bu);
    // Below the offset is black: the luma is taken from the offset up, unsigned.
    const __m128i luma = _mm_subs_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(y + 2 * c)), yOffset);
    const __m128i halves[2] = {_mm_unpacklo_epi8(luma, zero), _mm_unpackhi_epi8(luma, zero)};
    __m128i planes[3][2];
    for (int h = 0; h < 2; ++h) {
      const __m128i l = _mm_mulhi_epu16(_mm_slli_epi16(halves[h], 8), yFactor);
      // Each chroma term serves the two pixels of its pair.
      auto spread = [h](__m128i t) { return h == 0 ? _mm_unpacklo_epi16(t, t) : _mm_unpackhi_epi16(t, t); };
      planes[0][h] = channel(l, spread(r), false);
      planes[1][h] = channel(l, spread(g), true);
      planes[2][h] = channel(l, spread(b), false);
    }
    const __m128i R = _mm_packus_epi16(planes[0][0], planes[0][1]), G = _mm_packus_epi16(planes[1][0], planes[1][1]),
                  B = _mm_packus_epi16(planes[2][0], planes[2][1]);
    // Memory order of a 32-bit RGB pixel: blue, green, red, alpha.
    const __m128i bgLow = _mm_unpacklo_epi8(B, G), bgHigh = _mm_unpackhi_epi8(B, G);
    const __m128i raLow = _mm_unpacklo_epi8(R, alpha), raHigh = _mm_unpackhi_epi8(R, alpha);
    auto *o = reinterpret_cast<__m128i *>(out + 2 * c);
    _mm_storeu_si128(o, _mm_unpacklo_epi16(bgLow, raLow));
    _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bgLow, raLow));
    _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bgHigh, raHigh));
    _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bgHigh, raHigh));
  }
  return c;
}
#endif

inline quint32 Channel(int v) {
  v >>= kShift;
  return quint32(v < 0 ? 0 : v > 255 ? 255 : v);
}

inline quint32 Pixel(int luma, int r, int g, int b) {
  return 0xFF000000u | Channel(luma + r) << 16 | Channel(luma - g) << 8 | Channel(luma + b);
}

// One row of count pixels from source column x0; u and v point at the first chroma sample of the
// row, Step apart (1 in separate planes, 2 when interleaved); one chroma sample serves two pixels.
// The pointers never overlap, and the factors are copied out of the matrix, so that the loop keeps
// everything in registers and the compiler can work on several pixels at once.
template <int Step>
void ConvertRow(const uchar *__restrict y, const uchar *__restrict u, const uchar *__restrict v,
                quint32 *__restrict out, int x0, int count, const Matrix &matrix) {
  const int yOffset = matrix.yOffset, ys = matrix.y, rv = matrix.rv, gu = matrix.gu, gv = matrix.gv,
            bu = matrix.bu;
  auto one = [&](int x) {
    const int cu = int(u[(x >> 1) * Step]) - 128, cv = int(v[(x >> 1) * Step]) - 128;
    return Pixel((int(y[x]) - yOffset) * ys, rv * cv + kHalf, gu * cu + gv * cv - kHalf, bu * cu + kHalf);
  };
  int x = x0;
  const int end = x0 + count;
  if (x < end && (x & 1)) *out++ = one(x++);
  // From here x is even: pixel pair c takes chroma sample c.
  const int first = x >> 1, pairs = (end - x) >> 1;
  const uchar *yp = y + x;
  const uchar *up = u + first * Step, *vp = v + first * Step;
  int c = 0;
#if defined(__SSE2__)
  c = ConvertPairsWide<Step>(yp, up, vp, out, pairs, matrix);
#endif
  for (; c < pairs; ++c) {
    const int cu = int(up[c * Step]) - 128, cv = int(vp[c * Step]) - 128;
    const int r = rv * cv + kHalf, g = gu * cu + gv * cv - kHalf, b = bu * cu + kHalf;
    out[2 * c] = Pixel((int(yp[2 * c]) - yOffset) * ys, r, g, b);
    out[2 * c + 1] = Pixel((int(yp[2 * c + 1]) - yOffset) * ys, r, g, b);
  }
  x += 2 * pairs;
  out += 2 * pairs;
  if (x < end) *out = one(x);
}

// Where the samples of a mapped frame lie.
struct Planes {
  const uchar *y = nullptr, *u = nullptr, *v = nullptr;
  int yStride = 0, chromaStride = 0;
  int step = 1;            // between two samples of one chroma plane
  bool halfHeight = true;  // one chroma row for two rows of pixels
  int chromaRows = 0;      // the rows the chroma planes hold
};

bool PlanesOf(const QVideoFrame &f, Planes &p) {
  switch (f.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YUV422P:
      p = {f.bits(0), f.bits(1), f.bits(2), f.bytesPerLine(0), f.bytesPerLine(1), 1,
           f.pixelFormat() == QVideoFrameFormat::Format_YUV420P};
      break;
    case QVideoFrameFormat::Format_YV12: p = {f.bits(0), f.bits(2), f.bits(1), f.bytesPerLine(0), f.bytesPerLine(1), 1, true}; break;
    case QVideoFrameFormat::Format_NV12:
      p = {f.bits(0), f.bits(1), f.bits(1) + 1, f.bytesPerLine(0), f.bytesPerLine(1), 2, true};
      break;
    case QVideoFrameFormat::Format_NV21:
      p = {f.bits(0), f.bits(1) + 1, f.bits(1), f.bytesPerLine(0), f.bytesPerLine(1), 2, true};
      break;
    default: return false;
  }
  if (!p.y || !p.u || !p.v || p.yStride <= 0 || p.chromaStride <= 0) return false;
  const int last = f.pixelFormat() == QVideoFrameFormat::Format_NV12 || f.pixelFormat() == QVideoFrameFormat::Format_NV21 ? 1 : 2;
  p.chromaRows = std::min(f.mappedBytes(1), f.mappedBytes(last)) / p.chromaStride;
  // Planes smaller than the frame needs (a buffer cut short) are not read here.
  const int width = f.width(), height = f.height();
  return p.yStride >= width && f.mappedBytes(0) / p.yStride >= height && p.chromaRows > 0 &&
         p.chromaStride >= (width + 1) / 2 * p.step;
}

// Writes the source rectangle (in frame pixels) as 32-bit RGB rows from dest, stride bytes apart.
void ConvertRect(const Planes &p, const Matrix &m, const QRect &source, uchar *dest, qsizetype stride) {
  for (int row = 0; row < source.height(); ++row) {
    const int sy = source.y() + row;
    // A buffer of odd height may hold one chroma row less than the last pixel row wants.
    const qsizetype chromaRow = qsizetype(std::min(p.halfHeight ? sy >> 1 : sy, p.chromaRows - 1)) * p.chromaStride;
    const uchar *y = p.y + qsizetype(sy) * p.yStride;
    auto *out = reinterpret_cast<quint32 *>(dest + row * stride);
    if (p.step == 1)
      ConvertRow<1>(y, p.u + chromaRow, p.v + chromaRow, out, source.x(), source.width(), m);
    else
      ConvertRow<2>(y, p.u + chromaRow, p.v + chromaRow, out, source.x(), source.width(), m);
  }
}

// Unmaps the frame when the drawing is done.
class MappedFrame {
 public:
  MappedFrame(const QVideoFrame &frame, bool map) : m_frame(frame) { m_mapped = map && m_frame.map(QVideoFrame::ReadOnly); }
  ~MappedFrame() { Unmap(); }
  void Unmap() {
    if (m_mapped) m_frame.unmap();
    m_mapped = false;
  }
  MappedFrame(const MappedFrame &) = delete;
  MappedFrame &operator=(const MappedFrame &) = delete;
  bool mapped() const { return m_mapped; }
  const QVideoFrame &frame() const { return m_frame; }

 private:
  QVideoFrame m_frame;
  bool m_mapped = false;
};

bool Opaque32(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

bool VideoFrameDrawer::ConvertsItself(QVideoFrameFormat::PixelFormat format) {
  switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YUV422P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21: return true;
    default: return false;
  }
}

bool VideoFrameDrawer::Draw(const QVideoFrame &frame, QPainter &painter, const QRect &rect) {
  if (!frame.isValid() || rect.isEmpty()) return false;
  const QSize size = frame.size();
  const QVideoFrameFormat format = frame.surfaceFormat();
  // Turned or mirrored frames and other layouts are Qt's to convert.
  const bool ours = ConvertsItself(frame.pixelFormat()) && frame.rotationAngle() == QVideoFrame::Rotation0 &&
                    !frame.mirrored() && format.scanLineDirection() == QVideoFrameFormat::TopToBottom;
  MappedFrame mapped(frame, ours);
  Planes planes;
  if (mapped.mapped() && PlanesOf(mapped.frame(), planes)) {
    const Matrix matrix = MatrixFor(format);
    QPaintDevice *device = painter.device();
    auto *target = device && device->devType() == QInternal::Image ? static_cast<QImage *>(device) : nullptr;
    if (target && rect.size() == size && Opaque32(target->format()) && painter.deviceTransform().isIdentity() &&
        !painter.hasClipping()) {
      // The frame's own size: written where it shows, nothing else touched.
      const QRect visible = rect & target->rect();
      if (!visible.isEmpty()) {
        const qsizetype stride = target->bytesPerLine();
        ConvertRect(planes, matrix, visible.translated(-rect.topLeft()),
                    target->bits() + visible.y() * stride + qsizetype(visible.x()) * 4, stride);
      }
      return true;
    }
    if (m_scratch.size() != size || m_scratch.format() != QImage::Format_RGB32)
      m_scratch = QImage(size, QImage::Format_RGB32);
    ConvertRect(planes, matrix, QRect(QPoint(0, 0), size), m_scratch.bits(), m_scratch.bytesPerLine());
  } else {
    mapped.Unmap();
    m_scratch = frame.toImage();
    if (m_scratch.isNull()) return false;
  }
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  if (rect.size() == m_scratch.size()) {
    painter.drawImage(rect.topLeft(), m_scratch);
  } else {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(rect, m_scratch);
  }
  painter.restore();
  return true;
}
