// Packed bitmap <-> QImage.
#include "imaging/qimagebridge.h"

#include <QtCore/QHash>
#include <bit>
#include <cstring>
#include <new>

#include "imaging/rle.h"

namespace {

// One channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
  DWORD mask = 0;
  int shift = 0;
  DWORD max = 0;
  explicit Channel(DWORD m) : mask(m) {
    // A zero mask leaves max at 0, which value() turns into a channel of 0; going on would shift
    // by 32, which is undefined.
    if (m == 0) return;
    // The lowest set bit gives the shift, so a mask of 0x07E0 becomes shift 5 and max 63.
    shift = std::countr_zero(m);
    max = m >> shift;
    // Only the contiguous low run counts; stray higher bits of a bad mask are ignored.
    max = (max + 1) & max ? (DWORD(1) << std::countr_one(max)) - 1 : max;
  }
  int value(DWORD px) const {
    if (max == 0) return 0;
    const DWORD v = (px >> shift) & max;
    // Adding max / 2 rounds to the nearest level: with max 31, a value of 16 gives 4095 / 31 =
    // 132. The product is 64-bit because a wide channel times 255 would overflow 32 bits.
    return int((std::uint64_t(v) * 255 + max / 2) / max);
  }
};

// Expects uncompressed pixels; DIBToQImage() expands run-length pictures first. Row 0 of the
// bitmap is the bottom one, so each branch reads row h - 1 - y for image line y. The pixels are
// copied, so the image may outlive the lock.
QImage fromLocked(const LockedDIB &d) {
  const int w = d.width(), h = d.height(), bits = d.bitCount();
  QImage img;
  if (bits <= 8) {
    QList<QRgb> colors;
    for (int i = 0; i < d.colorCount(); ++i) colors.append(0xFF000000u | d.color(i));
    img = QImage(w, h, bits == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
    if (img.isNull()) return img;
    img.setColorTable(colors);
    for (int y = 0; y < h; ++y) {
      const unsigned char *s = d.row(h - 1 - y);
      uchar *o = img.scanLine(y);
      if (bits == 1) {
        // Both sides keep the leftmost pixel in the highest bit, so the bytes copy unchanged; a
        // width of 10 takes 2 bytes.
        std::memcpy(o, s, std::size_t((w + 7) / 8));
      } else if (bits == 8) {
        std::memcpy(o, s, std::size_t(w));
      } else {
        // An even x takes the high half of its byte and an odd x the low half: x = 5 reads the low
        // half of byte 2.
        for (int x = 0; x < w; ++x) o[x] = (x & 1) ? s[x >> 1] & 0x0F : s[x >> 1] >> 4;
      }
    }
  } else if (bits == 24) {
    img = QImage(w, h, QImage::Format_BGR888);
    if (img.isNull()) return img;
    for (int y = 0; y < h; ++y) std::memcpy(img.scanLine(y), d.row(h - 1 - y), std::size_t(w) * 3);
  } else {
    DWORD rm, gm, bm;
    d.masks(&rm, &gm, &bm);
    const Channel r(rm), g(gm), b(bm);
    img = QImage(w, h, QImage::Format_RGB32);
    if (img.isNull()) return img;
    // With these masks a pixel already has the QRgb layout, so it only needs its top byte forced
    // to 0xFF instead of three scaled channels.
    const bool plain32 = bits == 32 && rm == 0xFF0000 && gm == 0xFF00 && bm == 0xFF;
    for (int y = 0; y < h; ++y) {
      const unsigned char *s = d.row(h - 1 - y);
      auto *o = reinterpret_cast<QRgb *>(img.scanLine(y));
      if (plain32) {
        for (int x = 0; x < w; ++x) {
          DWORD px;
          std::memcpy(&px, s + 4 * x, 4);
          o[x] = 0xFF000000u | px;
        }
      } else if (bits == 32) {
        for (int x = 0; x < w; ++x) {
          DWORD px;
          std::memcpy(&px, s + 4 * x, 4);
          o[x] = qRgb(r.value(px), g.value(px), b.value(px));
        }
      } else {
        for (int x = 0; x < w; ++x) {
          const DWORD px = DWORD(s[2 * x] | (s[2 * x + 1] << 8));
          o[x] = qRgb(r.value(px), g.value(px), b.value(px));
        }
      }
    }
  }
  if (const BITMAPINFOHEADER *bi = d.header()) {
    // A density of 0 or less is not passed on; the image then keeps the resolution Qt gave it.
    if (bi->biXPelsPerMeter > 0) img.setDotsPerMeterX(bi->biXPelsPerMeter);
    if (bi->biYPelsPerMeter > 0) img.setDotsPerMeterY(bi->biYPelsPerMeter);
  }
  return img;
}

// The alpha test is reached only by the other formats, so an Indexed8 image with transparent table
// entries still gets 8 bits.
int defaultBitCount(const QImage &image) {
  switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
      return 1;
    case QImage::Format_Indexed8:
      return 8;
    default:
      return image.hasAlphaChannel() ? 32 : 24;
  }
}

// The distinct colours of an image when there are at most `limit`, in order of first appearance.
bool exactColors(const QImage &rgb, int limit, QList<QRgb> *colors) {
  QHash<QRgb, int> seen;
  // The scan starts at the bottom row, so index 0 goes to the colour of the bottom left pixel.
  for (int y = rgb.height() - 1; y >= 0; --y) {
    const auto *s = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) {
      if (seen.contains(s[x])) continue;
      // One colour too many ends the scan early; the list then holds only the first `limit`
      // colours and must not be used as a full table.
      if (seen.size() == limit) return false;
      seen.insert(s[x], int(colors->size()));
      colors->append(s[x]);
    }
  }
  return true;
}

}  // namespace

QImage DIBToQImage(HDIB dib) {
  {
    // This lock has its own block so that it is released before DecompressDIB() locks the same
    // handle.
    LockedDIB d(dib);
    if (!d.valid()) return QImage();
    if (!d.compressed()) return fromLocked(d);
  }
  GlobalBlockOwner plain(DecompressDIB(dib));
  LockedDIB d(plain.get());
  return d.valid() ? fromLocked(d) : QImage();
}

QImage DIBToRGB32Image(HDIB dib, std::vector<QRgb> *scratch) {
  {
    LockedDIB d(dib);
    if (!d.valid()) return QImage();
    if (d.bitCount() == 24 && !d.compressed()) {
      const int w = d.width(), h = d.height();
      QImage img;
      if (scratch) {
        try {
          // A later, smaller picture keeps the vector's capacity, so no new allocation is needed.
          // When growing fails, the exception becomes a null image.
          scratch->resize(std::size_t(w) * std::size_t(h));
        } catch (const std::bad_alloc &) {
          return QImage();
        }
        // The image borrows the buffer, so its stride is given as exactly w * 4. The pointer has
        // to be non-const: over read-only data scanLine() would detach into a private copy and the
        // scratch buffer would stay unfilled.
        img = QImage(reinterpret_cast<uchar *>(scratch->data()), w, h, qsizetype(w) * 4, QImage::Format_RGB32);
      } else {
        img = QImage(w, h, QImage::Format_RGB32);
      }
      if (img.isNull()) return img;
      for (int y = 0; y < h; ++y) {
        const unsigned char *s = d.row(h - 1 - y);
        auto *o = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x, s += 3) o[x] = 0xFF000000u | QRgb(s[2]) << 16 | QRgb(s[1]) << 8 | s[0];
      }
      if (const BITMAPINFOHEADER *bi = d.header()) {
        if (bi->biXPelsPerMeter > 0) img.setDotsPerMeterX(bi->biXPelsPerMeter);
        if (bi->biYPelsPerMeter > 0) img.setDotsPerMeterY(bi->biYPelsPerMeter);
      }
      return img;
    }
  }
  // Other depths and compressed pictures take two steps and leave the scratch buffer untouched.
  const QImage image = DIBToQImage(dib);
  return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

HDIB QImageToDIB(const QImage &image, int bitCount) {
  if (image.isNull()) return nullptr;
  if (bitCount == 0) bitCount = defaultBitCount(image);
  const int w = image.width(), h = image.height();
  // Rows of 8 bits and more are copied whole; 1- and 4-bit rows are built up bit by bit.
  GlobalBlockOwner out(AllocateDIB(w, h, bitCount, bitCount >= 8 ? DIBRows::Written : DIBRows::Zeroed));
  if (!out) return nullptr;
  LockedDIB d(out.get());
  auto *table = reinterpret_cast<RGBQUAD *>(d.colorTable());
  auto setTable = [&](const QList<QRgb> &colors) {
    for (int i = 0; i < colors.size() && i < d.colorCount(); ++i)
      table[i] = RGBQUAD{BYTE(qBlue(colors[i])), BYTE(qGreen(colors[i])), BYTE(qRed(colors[i])), 0};
  };
  if (bitCount <= 8) {
    const int limit = 1 << bitCount;
    QImage indexed;
    // A table that fits is used as it is, so its order and any duplicate colours survive. An image
    // with 20 colours going to 4 bits falls through to the reduction below.
    if (image.format() == QImage::Format_Indexed8 && image.colorCount() <= limit) {
      indexed = image;
    } else if ((image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) && limit >= 2) {
      indexed = image.convertToFormat(QImage::Format_Indexed8);
    } else {
      // RGB32 drops the alpha, so exactColors() compares the colours alone.
      const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
      QList<QRgb> colors;
      if (exactColors(rgb, limit, &colors)) {
        indexed = rgb.convertToFormat(QImage::Format_Indexed8, colors, Qt::ThresholdDither | Qt::AvoidDither);
      } else if (bitCount == 8) {
        indexed = rgb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
      } else if (bitCount == 1) {
        // The step through Mono reduces the picture to two colours; the step back gives one index
        // per byte, which the packing loop reads.
        indexed = rgb.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither).convertToFormat(QImage::Format_Indexed8);
      } else {
        // Sixteen colours: the standard VGA set.
        static const QList<QRgb> vga = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                                        0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                        0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
        indexed = rgb.convertToFormat(QImage::Format_Indexed8, vga, Qt::ThresholdDither);
      }
    }
    if (indexed.isNull()) return nullptr;
    setTable(indexed.colorTable());
    for (int y = 0; y < h; ++y) {
      const uchar *s = indexed.constScanLine(y);
      unsigned char *o = d.row(h - 1 - y);
      for (int x = 0; x < w; ++x) {
        // The mask keeps an index beyond the table from spilling into a neighbouring pixel: at 4
        // bits, 18 becomes 2.
        const unsigned v = s[x] & (limit - 1);
        // At 4 bits x = 5 fills the low half of byte 2; at 1 bit x = 10 fills bit 5 of byte 1. The
        // OR relies on rows that began as zeros.
        if (bitCount == 8) o[x] = std::uint8_t(v);
        else if (bitCount == 4) o[x >> 1] |= std::uint8_t(v << ((x & 1) ? 0 : 4));
        else o[x >> 3] |= std::uint8_t(v << (7 - (x & 7)));
      }
    }
    // The caller owns the block from here on; until release() it belongs to `out`.
    return out.release();
  }
  if (bitCount == 24) {
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    for (int y = 0; y < h; ++y) std::memcpy(d.row(h - 1 - y), bgr.constScanLine(y), std::size_t(w) * 3);
  } else if (bitCount == 32) {
    // The fourth byte carries the alpha of images that have one, and is 0 otherwise.
    const bool alpha = image.hasAlphaChannel();
    // ARGB32 is not premultiplied, so translucent pixels keep their full colour values. Images
    // without alpha arrive with 0xFF in the fourth byte, which is why it is cleared below.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
      unsigned char *o = d.row(h - 1 - y);
      std::memcpy(o, argb.constScanLine(y), std::size_t(w) * 4);
      if (!alpha)
        for (int x = 0; x < w; ++x) o[4 * x + 3] = 0;
    }
  } else {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
      const auto *s = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
      unsigned char *o = d.row(h - 1 - y);
      for (int x = 0; x < w; ++x) {
        // Each channel loses its low three bits and the top bit stays 0. Pure red, 255, becomes 31
        // << 10 = 0x7C00, stored low byte first as 0x00, 0x7C.
        const unsigned v = unsigned(qRed(s[x]) >> 3) << 10 | unsigned(qGreen(s[x]) >> 3) << 5 | unsigned(qBlue(s[x]) >> 3);
        o[2 * x] = std::uint8_t(v);
        o[2 * x + 1] = std::uint8_t(v >> 8);
      }
    }
  }
  return out.release();
}
