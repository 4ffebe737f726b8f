// Decoding the bitmaps inside metafile records into QImages, and a drawn picture into a packed
// bitmap.
#include "imaging/metafilebitmap.h"

#include <QtCore/QByteArray>

#include <algorithm>
#include <bit>
#include <vector>

#include "imaging/rle.h"

namespace {

// Turns the bitmaps carried by metafile records into QImages. For device-independent bitmaps,
// parseHeader fills a DIBHeader and refuses the sizes, depths and compressions it does not accept;
// infoBytes then gives the length of header, masks and colour table, and decode builds the image.
// parseHeader has to succeed first, because the later steps rely on the limits it sets. Old
// device-dependent bitmaps follow a path of their own with separate checks. A refusal comes back
// as a null image, or as 0 from the size and height queries.
struct DIBHeader {
  std::uint32_t headerSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: top-down rows
  int bitCount = 0;
  std::uint32_t compression = BI_RGB;
  std::uint32_t sizeImage = 0;
  std::uint32_t tableEntries = 0;  // colour-table entries stored after the header
  std::size_t entryBytes = 4;
  std::size_t maskBytes = 0;  // masks stored after a 40-byte header
  std::uint32_t masks[4] = {0, 0, 0, 0};
};

// Returns true only for a header that passes all the limits below. paletteIndices changes nothing
// but the size of a table entry. After false, *h may be partly filled and must not be used.
bool parseHeader(const RecordView &info, bool paletteIndices, DIBHeader *h) {
  h->headerSize = info.u32(0);
  if (h->headerSize == 12) {
    if (!info.has(0, 12)) return false;
    h->width = info.u16(4);
    h->height = info.u16(6);
    h->bitCount = info.u16(10);
    // The 12-byte header goes with three-byte colours, the longer ones with four-byte colours;
    // palette indices take two bytes under either.
    h->entryBytes = paletteIndices ? 2 : 3;
  } else if (h->headerSize >= 40 && h->headerSize <= 1024) {
    if (!info.has(0, h->headerSize)) return false;
    h->width = info.s32(4);
    h->height = info.s32(8);
    h->bitCount = info.u16(14);
    h->compression = info.u32(16);
    h->sizeImage = info.u32(20);
    h->tableEntries = info.u32(32);
    h->entryBytes = paletteIndices ? 2 : 4;
    if (h->compression == BI_BITFIELDS) {
      if (h->headerSize == 40) {
        // After a 40-byte header the masks are extra bytes, which push the colour table back by
        // 12. Longer headers hold them at the same offset but inside headerSize, so maskBytes
        // stays 0 there and they are not counted twice.
        h->maskBytes = 12;
        for (int i = 0; i < 3; ++i) h->masks[i] = info.u32(40 + 4 * std::size_t(i));
      } else {
        for (int i = 0; i < 3; ++i) h->masks[i] = info.u32(40 + 4 * std::size_t(i));
        // The alpha mask fills bytes 52 to 55, so only a header of 56 bytes or more has one.
        // Otherwise it stays 0, which decode treats as opaque.
        if (h->headerSize >= 56) h->masks[3] = info.u32(52);
      }
    }
  } else {
    return false;
  }
  switch (h->bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  // A count of 0 means a full table: 16 entries for 4 bits, none for 24.
  if (h->headerSize == 12 || h->tableEntries == 0) h->tableEntries = h->bitCount <= 8 ? (1u << h->bitCount) : 0;
  if (h->tableEntries > 256) return false;
  if (h->width <= 0 || h->height == 0 || h->width > kMaxDibDimension || std::abs(h->height) > kMaxDibDimension) return false;
  // Both factors are 64-bit, so the product cannot wrap before it is compared. 8192 x 4096 is
  // exactly the limit and still passes.
  if (h->width * std::abs(h->height) > kMaxRecordBitmapPixels) return false;
  if (h->headerSize == 12 && h->compression != BI_RGB) return false;
  switch (h->compression) {
    case BI_RGB: break;
    case BI_RLE8: if (h->bitCount != 8) return false; break;
    case BI_RLE4: if (h->bitCount != 4) return false; break;
    case BI_BITFIELDS: if (h->bitCount != 16 && h->bitCount != 32) return false; break;
    case BI_JPEG: case BI_PNG: break;
    default: return false;
  }
  return true;
}

// Also the offset of the rows in a packed bitmap. A 40-byte header with 4-bit pixels and a full
// table gives 40 + 16 * 4 = 104, or 72 when the entries are palette indices.
std::size_t infoBytes(const DIBHeader &h) { return h.headerSize + h.maskBytes + h.tableEntries * h.entryBytes; }

// The result has 2^bitCount colours however few the record stores, the missing ones black, so that
// every pixel value has an entry. Entries stored beyond that number are not read, though infoBytes
// still counts them.
QList<QRgb> colourTable(const RecordView &info, const DIBHeader &h, const RecordDIBColours &colours) {
  const int count = h.bitCount <= 8 ? (1 << h.bitCount) : 0;
  QList<QRgb> table(count, qRgb(0, 0, 0));
  const std::size_t start = h.headerSize + h.maskBytes;
  for (int i = 0; i < count && std::uint32_t(i) < h.tableEntries; ++i) {
    const std::size_t at = start + std::size_t(i) * h.entryBytes;
    if (!info.has(at, h.entryBytes)) break;
    if (colours.paletteIndices) {
      const int index = info.u16(at);
      // An index outside the palette, or any index when there is no palette, becomes a grey made
      // from its low byte: 300 gives level 44.
      if (colours.palette && index < colours.palette->size()) table[i] = colours.palette->at(index);
      else table[i] = qRgb(index & 0xFF, index & 0xFF, index & 0xFF);
    } else {
      table[i] = qRgb(info.u8(at + 2), info.u8(at + 1), info.u8(at));
    }
  }
  return table;
}

// One colour component of a bit-field pixel, scaled to 0..255.
inline int maskComponent(std::uint32_t pixel, std::uint32_t mask) {
  if (!mask) return 0;
  const int shift = std::countr_zero(mask);
  const std::uint32_t max = mask >> shift;
  // Dividing by the mask's own maximum makes a full field come out as 255 at any width. With mask
  // 0x03E0 the shift is 5 and the maximum 31, so a field of 16 gives 16 * 255 / 31 = 131. The
  // product is 64-bit because a wide mask would overflow 32 bits.
  return int(std::uint64_t((pixel & mask) >> shift) * 255u / max);
}

QImage decode(const RecordView &info, const DIBHeader &h, const RecordView &bits, const RecordDIBColours &colours,
              int scanLines) {
  if (h.compression == BI_JPEG || h.compression == BI_PNG) {
    // The length parameter is an int, so a longer view is cut to the largest int instead of
    // turning negative.
    QImage image = QImage::fromData(bits.data(), int(std::min<std::size_t>(bits.size(), 0x7FFFFFFF)));
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
  }
  const bool topDown = h.height < 0;
  int rows = int(std::abs(h.height));
  if (scanLines >= 0) rows = std::min(rows, scanLines);
  if (rows <= 0) return {};
  const int width = int(h.width);
  QImage::Format format = h.bitCount <= 8 ? QImage::Format_Indexed8
                          : (colours.keepAlpha && h.bitCount == 32) ? QImage::Format_ARGB32
                                                                    : QImage::Format_RGB32;
  QImage image(width, rows, format);
  if (image.isNull()) return {};
  if (h.bitCount <= 8) {
    image.setColorTable(colourTable(info, h, colours));
    image.fill(0);
  }
  const std::uint64_t rowBytes = DibRowBytes(width, h.bitCount);
  // Run-length pixels are decoded as the BMP reader decodes them, into plain rows in the file's order.
  std::vector<unsigned char> decoded;
  // May be redirected to `decoded`, which is declared outside the block below because this view
  // has to stay valid through the row loop.
  RecordView pixels = bits;
  if (h.compression == BI_RLE8 || h.compression == BI_RLE4) {
    decoded.resize(std::size_t(rowBytes) * std::size_t(rows));
    DecodeBmpRle(bits.data(), bits.size(), h.bitCount, width, rows, decoded.data(), std::size_t(rowBytes));
    pixels = RecordView(decoded.data(), decoded.size());
  }
  // Checked once for all rows, so the loop below can read its source bytes without testing each
  // one.
  if (pixels.size() < rowBytes * std::uint64_t(rows)) return {};
  std::uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
  if (h.compression != BI_BITFIELDS) {
    // Without masks in the file, 16-bit pixels are read as five bits each of red, green and blue,
    // with the top bit ignored.
    if (h.bitCount == 16) { masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F; }
    else { masks[0] = 0xFF0000; masks[1] = 0xFF00; masks[2] = 0xFF; masks[3] = 0xFF000000u; }
  }
  for (int row = 0; row < rows; ++row) {
    const unsigned char *src = pixels.data() + std::size_t(row) * rowBytes;
    uchar *dst = image.scanLine(topDown ? row : rows - 1 - row);
    switch (h.bitCount) {
      case 1:
        // The leftmost pixel is the highest bit: x = 9 reads byte 1, shifted right by 6.
        for (int x = 0; x < width; ++x) dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case 4:
        for (int x = 0; x < width; ++x) dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
        break;
      case 8:
        std::memcpy(dst, src, std::size_t(width));
        break;
      case 24: {
        auto *out = reinterpret_cast<QRgb *>(dst);
        for (int x = 0; x < width; ++x) out[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
        break;
      }
      case 16:
      case 32: {
        auto *out = reinterpret_cast<QRgb *>(dst);
        const int step = h.bitCount / 8;
        for (int x = 0; x < width; ++x) {
          const unsigned char *p = src + std::size_t(x) * std::size_t(step);
          // Pixels are assembled low byte first. The fourth byte is widened to unsigned before its
          // shift, since 128 or more would run into the sign bit of an int.
          const std::uint32_t v = step == 2 ? std::uint32_t(p[0] | (p[1] << 8))
                                            : std::uint32_t(p[0] | (p[1] << 8) | (p[2] << 16)) | (std::uint32_t(p[3]) << 24);
          const int a = format == QImage::Format_ARGB32 && masks[3] ? maskComponent(v, masks[3]) : 255;
          out[x] = qRgba(maskComponent(v, masks[0]), maskComponent(v, masks[1]), maskComponent(v, masks[2]), a);
        }
        break;
      }
    }
  }
  return image;
}

}  // namespace

std::size_t RecordDIBInfoSize(const RecordView &info, bool paletteIndices) {
  DIBHeader h;
  if (!parseHeader(info, paletteIndices, &h)) return 0;
  return infoBytes(h);
}

std::int32_t RecordDIBHeight(const RecordView &info) {
  DIBHeader h;
  // The flag can be false here because the entry size has no bearing on the height.
  if (!parseHeader(info, false, &h)) return 0;
  return std::int32_t(h.height);
}

QImage DecodeRecordDIB(const RecordView &info, const RecordView &bits, const RecordDIBColours &colours, int scanLines) {
  DIBHeader h;
  if (!parseHeader(info, colours.paletteIndices, &h)) return {};
  return decode(info, h, bits, colours, scanLines);
}

QImage DecodePackedRecordDIB(const RecordView &packed, const RecordDIBColours &colours) {
  DIBHeader h;
  if (!parseHeader(packed, colours.paletteIndices, &h)) return {};
  const std::size_t offset = infoBytes(h);
  if (!packed.has(0, offset)) return {};
  return decode(packed, h, packed.from(offset), colours, -1);
}

QImage DecodeRecordBitmap16(const RecordView &header, const RecordView &bits) {
  const int width = header.s16(2);
  const int height = header.s16(4);
  const int rowBytes = header.s16(6);
  const int planes = header.u8(8);
  const int bitCount = header.u8(9);
  if (!header.has(0, 10) || width <= 0 || height <= 0 || planes != 1) return {};
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) return {};
  // Also refuses a negative rowBytes, which would become huge in the std::size_t conversions
  // below. A 1-bit row of 10 pixels needs at least 2 bytes.
  if (std::int64_t(rowBytes) * 8 < std::int64_t(width) * bitCount) return {};
  if (bits.size() < std::size_t(rowBytes) * std::size_t(height)) return {};
  QImage image(width, height, bitCount <= 8 ? QImage::Format_Indexed8 : QImage::Format_RGB32);
  if (image.isNull()) return {};
  if (bitCount <= 8) {
    const int n = 1 << bitCount;
    QList<QRgb> grey(n);
    for (int i = 0; i < n; ++i) {
      // Spreads the levels evenly from black to white: steps of 17 for 4 bits, and just 0 and 255
      // for 1 bit.
      const int level = i * 255 / (n - 1);
      grey[i] = qRgb(level, level, level);
    }
    image.setColorTable(grey);
  }
  for (int y = 0; y < height; ++y) {
    const unsigned char *src = bits.data() + std::size_t(y) * std::size_t(rowBytes);
    uchar *dst = image.scanLine(y);
    auto *out = reinterpret_cast<QRgb *>(dst);
    for (int x = 0; x < width; ++x) {
      switch (bitCount) {
        case 1: dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1; break;
        case 4: dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4); break;
        case 8: dst[x] = src[x]; break;
        default: {
          const unsigned char *p = src + std::size_t(x) * std::size_t(bitCount / 8);
          out[x] = qRgb(p[2], p[1], p[0]);
        }
      }
    }
  }
  return image;
}
