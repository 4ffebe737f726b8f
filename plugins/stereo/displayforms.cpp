// The display forms other than the pixel engine's.
#include "plugins/stereo/displayforms.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <cmath>
#include <cstring>
#include <memory>

#include "imaging/dibrender.h"
#include "imaging/qimagebridge.h"
#include "plugins/stereo/stereoprocessor.h"

namespace duospec {

namespace {

// The input of the copying forms: uncompressed, at least `minBits` per pixel.
bool readable(const LockedDIB &in, int minBits, bool only24or32 = false) {
  if (!in.valid() || in.compressed() || in.compression() != BI_RGB) return false;
  const int bits = in.bitCount();
  if (only24or32) return bits == 24 || bits == 32;
  return bits >= minBits && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

// Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which gives 4 words, so
// 16 bytes for 15 of data.
std::size_t rowBytesOf(int width, int bits) { return (std::size_t(width) * std::size_t(bits) + 31) / 32 * 4; }

// A new picture of the input's depth with every byte 0, locked for filling.
class Output {
 public:
  // m_block is declared before m_lock, so the block exists when the lock is made. If there is
  // nothing to lock, m_bits stays null and the object tests false.
  Output(int width, int height, int bits) : m_block(AllocateDIB(width, height, bits, DIBRows::Zeroed)), m_lock(m_block) {
    if (m_lock) m_bits = DIBBitsPointer(m_lock.get());
    m_rowBytes = rowBytesOf(width, bits);
  }
  explicit operator bool() const { return m_bits != nullptr; }
  std::uint8_t *row(int y) const { return m_bits + std::size_t(y) * m_rowBytes; }
  HDIB take() { return m_block; }

 private:
  HDIB m_block;
  GlobalLocker<unsigned char> m_lock;
  std::uint8_t *m_bits = nullptr;
  std::size_t m_rowBytes = 0;
};

// A plain pointer, so that no destructor of the library's statics frees the tables before the
// application object does.
LayerTables *&layerTables() {
  static LayerTables *tables = nullptr;
  return tables;
}

}  // namespace

// An odd width loses its last column: 7 pixels give half = 3, with columns 0-2 as the left half,
// 3-5 as the right and 6 unused.
HDIB ExtractHalves(HDIB dib, bool first, bool three) {
  const LockedDIB in(dib);
  if (!readable(in, 16)) return nullptr;
  const int half = in.width() / 2, height = in.height(), bytes = in.bitCount() / 8;
  if (half <= 0) return nullptr;
  Output out(three ? 3 * half : half, height, in.bitCount());
  if (!out) return nullptr;
  const std::size_t halfBytes = std::size_t(half) * std::size_t(bytes);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t *left = in.row(y), *right = left + halfBytes;
    std::uint8_t *o = out.row(y);
    if (three) {
      // The stored pair in its order, next to a repetition of the chosen half.
      const std::uint8_t *parts[3] = {first ? left : right, first ? right : left, first ? left : right};
      for (int i = 0; i < 3; ++i) std::memcpy(o + std::size_t(i) * halfBytes, parts[i], halfBytes);
    } else {
      std::memcpy(o, first ? left : right, halfBytes);
    }
  }
  return out.take();
}

HDIB OverUnder(HDIB dib, bool swap) {
  const LockedDIB in(dib);
  if (!readable(in, 16)) return nullptr;
  const int half = in.width() / 2, height = in.height(), bytes = in.bitCount() / 8;
  if (half <= 0) return nullptr;
  Output out(half, 2 * height, in.bitCount());
  if (!out) return nullptr;
  const std::size_t halfBytes = std::size_t(half) * std::size_t(bytes);
  // Rows are stored bottom-up: the lower half of the output comes first.
  for (int y = 0; y < height; ++y) {
    const std::uint8_t *left = in.row(y), *right = left + halfBytes;
    std::memcpy(out.row(y), swap ? left : right, halfBytes);
    std::memcpy(out.row(height + y), swap ? right : left, halfBytes);
  }
  return out.take();
}

// Both pictures keep the full width of the input. In colour each takes only its own channels, and
// the others stay 0 because Output starts zeroed. Pixels are stored blue, green, red; a fourth
// byte at 32 bits is left 0.
HDIB SplitAnaglyph(HDIB dib, int type, bool swap) {
  const LockedDIB in(dib);
  if (!readable(in, 24, true)) return nullptr;
  const int width = in.width(), height = in.height(), bytes = in.bitCount() / 8;
  Output out(2 * width, height, in.bitCount());
  if (!out) return nullptr;
  const bool grey = type == 13;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t *p = in.row(y);
    std::uint8_t *o = out.row(y);
    std::uint8_t *redPicture = o + std::size_t(swap ? width : 0) * std::size_t(bytes);
    std::uint8_t *cyanPicture = o + std::size_t(swap ? 0 : width) * std::size_t(bytes);
    for (int x = 0; x < width; ++x, p += bytes, redPicture += bytes, cyanPicture += bytes) {
      const std::uint8_t b = p[0], g = p[1], r = p[2];
      if (grey) {
        // The grey of the cyan picture is the mean of green and blue, rounded down: 100 and 51
        // give 75.
        const std::uint8_t m = std::uint8_t((g + b) / 2);
        redPicture[0] = redPicture[1] = redPicture[2] = r;
        cyanPicture[0] = cyanPicture[1] = cyanPicture[2] = m;
      } else {
        redPicture[2] = r;
        cyanPicture[0] = b;
        cyanPicture[1] = g;
      }
    }
  }
  return out.take();
}

// The preset 1024 x 768 x 24 is what callers get without a GUI application or a primary screen. Qt
// reports the size in device-independent pixels, so it is scaled to real ones: 1280 x 720 at ratio
// 1.5 becomes 1920 x 1080.
ScreenFacts PrimaryScreenFacts() {
  ScreenFacts facts{1024, 768, 24};
  if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return facts;
  if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    const QSize size = screen->size() * screen->devicePixelRatio();
    facts.width = size.width();
    facts.height = size.height();
    facts.bitsPerPixel = screen->depth() > 0 ? screen->depth() : 24;
  }
  return facts;
}

// For a 1000 x 1000 rectangle a is 0.932, so splitHeight is int(482.4) = 482 and lowerHeight 518;
// upperHeight is int(447.5) = 447 and upperIndent 68. Taking lowerHeight as the remainder makes
// the first two add up to the full height whatever the rounding.
StationGeometry StationGeometryOf(const StationRect &r) {
  // The viewer's mirrors show the upper picture smaller by k.
  const double k = 0.864, a = (1 + k) / 2;
  StationGeometry g;
  g.splitHeight = int(r.height() * a / (1 + a));
  g.lowerHeight = r.height() - g.splitHeight;
  g.upperHeight = int(g.lowerHeight * k);
  g.upperIndent = (r.width() - int(r.width() * k)) / 2;
  return g;
}

HDIB Super3DStationLayout(HDIB dib, const DuospecSettings &settings, ProcessingContext &context) {
  const LockedDIB in(dib);
  if (!readable(in, 16)) return nullptr;
  const ScreenFacts screen = PrimaryScreenFacts();
  const StationRect r = settings.station;
  const int areaWidth = r.width(), areaHeight = r.height();
  if (screen.width <= 0 || screen.height <= 0 || areaWidth <= 0 || areaHeight <= 0) return nullptr;
  const StationGeometry geometry = StationGeometryOf(r);
  const int lowerHeight = geometry.lowerHeight, upperHeight = geometry.upperHeight, upperIndent = geometry.upperIndent;

  QImage canvas(screen.width, screen.height, QImage::Format_RGB32);
  if (canvas.isNull()) return nullptr;
  canvas.fill(Qt::black);
  {
    // The painter lives in its own block so that it has finished with the canvas before the
    // conversion below.
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Each picture: the pair reduced to fit the width and the picture's height, then the half
    // that picture shows, its bottom row on the picture's bottom row.
    auto place = [&](int targetHeight, bool firstHalf, int x, int bottom) {
      DuospecSettings reduce;
      reduce.resize = true;
      reduce.resizeWidth = areaWidth;
      reduce.resizeHeight = targetHeight;
      reduce.processType = kSideBySide;
      GlobalBlockOwner reduced(ResizeAndCenter(dib, reduce, context));
      // A pair that already fits is placed as it is.
      const QImage pair = DIBToQImage(reduced ? reduced.get() : dib);
      if (pair.isNull()) return;
      const int half = pair.width() / 2;
      // A pair taller than the target is cut at the top: with 600 rows and a target of 518, rows
      // 82 to 599 are drawn.
      const int rows = std::min(pair.height(), targetHeight);
      const QRect source(firstHalf ? 0 : half, pair.height() - rows, half, rows);
      painter.drawImage(QPoint(x, bottom - rows), pair, source);
    };
    const bool swap = settings.swapLeftRight;
    // Without swap the second half goes below and the first above; swap exchanges them. The lower
    // picture stands on the rectangle's bottom edge, the upper one ends upperHeight below its top.
    place(lowerHeight, swap, r.left, r.bottom);
    place(upperHeight, !swap, r.left + upperIndent, r.top + upperHeight);
  }
  return BitmapToDIB(canvas, BI_RGB, screen.bitsPerPixel, {});
}

// Frees the old tables first, so a reference from an earlier call is no longer valid after this
// one.
const LayerTables &BuildLayerTables() {
  FreeLayerTables();
  auto tables = std::make_unique<LayerTables>();
  const auto g = [](int v) { return std::pow(v / 256.0, 2.2); };
  for (int i = 0; i < 256; ++i)
    for (int j = 0; j < 256; ++j) {
      // Light is added on a 2.2 gamma curve, not on the stored values: average[0][255] is 186, not
      // 127.
      const double a = 256.0 * std::pow((g(i) + g(j)) / 2.0, 1.0 / 2.2);
      tables->average[i][j] = std::uint8_t(std::min(a, 255.0));
      const double sum = g(i) + g(j);
      // Before rounding and clamping, share x average / 256 is about 0.73 x j for any i: the first
      // index cancels out. share[128][128] is 186. With both values 0 the power would be infinite
      // and the product not a number, hence the test of sum.
      const double b = sum > 0 ? j * std::pow(sum, -1.0 / 2.2) : 0.0;
      tables->share[i][j] = std::uint8_t(std::min(b, 255.0));
    }
  layerTables() = tables.release();
  return *layerTables();
}

void FreeLayerTables() {
  delete layerTables();
  layerTables() = nullptr;
}

// The left output half comes from table p and the right from q, both looked up with the same pixel
// pair. An odd width leaves the last output column 0, as no half covers it.
HDIB DoubleLayerLayout(HDIB dib, const DuospecSettings &settings) {
  const LockedDIB in(dib);
  if (!readable(in, 16)) return nullptr;
  const LayerTables &tables = layerTables() ? *layerTables() : BuildLayerTables();
  const int width = in.width(), height = in.height(), half = width / 2, bits = in.bitCount();
  if (half <= 0) return nullptr;
  Output out(width, height, bits);
  if (!out) return nullptr;
  const auto &p = settings.swapOutput ? tables.average : tables.share;
  const auto &q = settings.swapOutput ? tables.share : tables.average;
  const int bytes = bits / 8;
  const std::size_t halfBytes = std::size_t(half) * std::size_t(bytes);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t *left = in.row(y), *right = left + halfBytes;
    // o gives the second table index and t the first; swapLeftRight exchanges these sources, while
    // swapOutput exchanges the tables and so the two layer pictures.
    const std::uint8_t *o = settings.swapLeftRight ? right : left, *t = settings.swapLeftRight ? left : right;
    std::uint8_t *outLeft = out.row(y), *outRight = outLeft + halfBytes;
    for (int x = 0; x < half; ++x, o += bytes, t += bytes, outLeft += bytes, outRight += bytes) {
      if (bits == 16) {
        // 5-5-5 components widened to 8 bits, looked up, and packed back.
        const unsigned ov = unsigned(o[0]) | (unsigned(o[1]) << 8), tv = unsigned(t[0]) | (unsigned(t[1]) << 8);
        // Each 5-bit component is shifted up by 3, so full intensity 31 is looked up as 248, and a
        // result of 186 is packed as 23. Bit 15 stays 0.
        unsigned lv = 0, rv = 0;
        for (int shift = 0; shift <= 10; shift += 5) {
          const unsigned oc = ((ov >> shift) & 0x1F) << 3, tc = ((tv >> shift) & 0x1F) << 3;
          lv |= unsigned(p[tc][oc] >> 3) << shift;
          rv |= unsigned(q[tc][oc] >> 3) << shift;
        }
        outLeft[0] = std::uint8_t(lv), outLeft[1] = std::uint8_t(lv >> 8);
        outRight[0] = std::uint8_t(rv), outRight[1] = std::uint8_t(rv >> 8);
        continue;
      }
      for (int c = 0; c < 3; ++c) {
        outLeft[c] = p[t[c]][o[c]];
        outRight[c] = q[t[c]][o[c]];
      }
    }
  }
  return out.take();
}

}  // namespace duospec
