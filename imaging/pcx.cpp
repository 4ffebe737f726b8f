// The PCX reader: a 128-byte header, run-length encoded rows of one line per plane, and for
// 256-colour pictures a palette behind the pixels. Rows come from the top of the picture down.
#include "imaging/pcx.h"

#include <cstring>
#include <vector>

#include "imaging/bytereader.h"
#include "imaging/dibconvert.h"
#include "imaging/readerkit.h"
#include "imaging/rle.h"

namespace {

constexpr int kHeaderBytes = 128;
// Two bytes of input make at most 63 line bytes, and a line byte at most two pixel bytes.
constexpr std::uint64_t kPcxMaxExpansion = 64;

const unsigned char kDefaultPalette[16][3] = {
    {0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
    {128, 128, 0}, {128, 128, 128}, {192, 192, 192}, {0, 0, 255}, {0, 255, 0},   {0, 255, 255},
    {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};

int u16(const unsigned char *p) { return p[0] | (p[1] << 8); }

const QString kDamaged = QStringLiteral("Unsupported format or dammaged file");

}  // namespace

bool LooksLikePcx(const unsigned char *head, std::size_t n) {
  if (!head || n < 66 || head[0] != 10) return false;
  const int version = head[1], encoding = head[2], bits = head[3], planes = head[65];
  return (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) && encoding <= 1 &&
         (bits == 1 || bits == 2 || bits == 4 || bits == 8) && planes <= 4 && u16(head + 8) >= u16(head + 4) &&
         u16(head + 10) >= u16(head + 6);
}

HDIB ReadPcx(ByteReader &in, const QString &path) {
  unsigned char h[kHeaderBytes];
  if (!in.readExact(h, sizeof h) || h[0] != 10) {
    ReportReaderError(path, FileError::Unsupported, QStringLiteral("The file is not a PCX picture."));
    return nullptr;
  }
  const int version = h[1];
  const int bitsPerPlane = h[3];
  const int planes = h[65] == 0 ? 1 : h[65];
  const int bytesPerLine = u16(h + 66);
  const int paletteInfo = u16(h + 68);
  const std::int64_t width = std::int64_t(u16(h + 8)) - u16(h + 4) + 1;
  const std::int64_t height = std::int64_t(u16(h + 10)) - u16(h + 6) + 1;
  const int P = bitsPerPlane * planes;
  const bool supported = (bitsPerPlane == 1 && (planes == 1 || planes == 4)) || (bitsPerPlane == 2 && planes == 1) ||
                         (bitsPerPlane == 8 && (planes == 1 || planes == 3));
  if (!supported || bytesPerLine == 0) {
    ReportReaderError(path, kDamaged);
    return nullptr;
  }
  const int bits = P == 2 ? 4 : P;
  // Each row is written whole below; a file that ends early gives no picture.
  GlobalBlockOwner dib(AllocateReaderDIB(path, width, height, bits, in.remaining(), kPcxMaxExpansion, DIBRows::Written));
  if (!dib) return nullptr;
  LockedDIB out(dib.get());
  auto *table = reinterpret_cast<RGBQUAD *>(out.colorTable());

  // The header palette serves pictures of up to 16 colours.
  if (P <= 4) {
    const unsigned char *pal = h + 16;
    const bool useDefault = version == 3 && P != 1;
    for (int i = 0; i < out.colorCount() && i < 16; ++i) {
      const unsigned char *c = useDefault ? kDefaultPalette[i] : pal + 3 * i;
      table[i] = RGBQUAD{c[2], c[1], c[0], 0};
    }
    if (P == 1 && (version == 0 || version == 3 || std::memcmp(pal, pal + 3, 3) == 0)) {
      table[0] = RGBQUAD{0, 0, 0, 0};
      table[1] = RGBQUAD{255, 255, 255, 0};
    }
  }

  // One row: every plane's line of bytesPerLine bytes.
  std::vector<unsigned char> line(std::size_t(bytesPerLine) * std::size_t(planes));
  PcxRleDecoder rle(in);
  const int w = int(width);
  for (int y = 0; y < height; ++y) {
    if (rle.fill(line.data(), line.size()) < line.size()) {
      ReportReaderError(path, kDamaged);
      return nullptr;
    }
    unsigned char *row = out.row(int(height) - 1 - y);
    const unsigned char *p0 = line.data();
    if (P == 1 || P == 8) {
      const std::size_t n = std::min<std::size_t>(std::size_t(bytesPerLine), out.rowBytes());
      std::memcpy(row, p0, n);
      std::memset(row + n, 0, out.rowBytes() - n);
    } else if (P == 4) {
      std::memset(row, 0, out.rowBytes());
      // Bit x of plane n is bit n of pixel x.
      const int usable = std::min(w, bytesPerLine * 8);
      for (int x = 0; x < usable; ++x) {
        const int byte = x >> 3, shift = 7 - (x & 7);
        unsigned v = 0;
        for (int n = 0; n < 4; ++n) v |= unsigned((p0[n * bytesPerLine + byte] >> shift) & 1) << n;
        row[x >> 1] |= std::uint8_t((x & 1) ? v : v << 4);
      }
    } else if (P == 2) {
      std::memset(row, 0, out.rowBytes());
      const int usable = std::min(w, bytesPerLine * 4);
      for (int x = 0; x < usable; ++x) {
        const unsigned v = (p0[x >> 2] >> (6 - 2 * (x & 3))) & 3;
        row[x >> 1] |= std::uint8_t((x & 1) ? v : v << 4);
      }
    } else {  // 24 bits: red, green and blue planes
      const int usable = std::min(w, bytesPerLine);
      for (int x = 0; x < usable; ++x) {
        row[3 * x] = p0[2 * bytesPerLine + x];
        row[3 * x + 1] = p0[bytesPerLine + x];
        row[3 * x + 2] = p0[x];
      }
      std::memset(row + 3 * std::size_t(usable), 0, out.rowBytes() - 3 * std::size_t(usable));
    }
  }

  if (P == 8) {
    // 256 colours: a palette marked 12 (8-bit values) or 10 (6-bit values) follows the pixels.
    unsigned char pal[769];
    const bool grey = paletteInfo == 2 || !in.readExact(pal, sizeof pal) || (pal[0] != 12 && pal[0] != 10);
    if (grey) {
      SetGreyColorTable(out.header(), 256, false);
    } else {
      const int scale = pal[0] == 10 ? 4 : 1;
      for (int i = 0; i < 256; ++i) {
        const unsigned char *c = pal + 1 + 3 * i;
        table[i] = RGBQUAD{std::uint8_t(c[2] * scale), std::uint8_t(c[1] * scale), std::uint8_t(c[0] * scale), 0};
      }
    }
  }
  return dib.release();
}

HDIB ReadPcxFile(const QString &path, std::int64_t offset) {
  return ReadPictureFile(path, offset, QStringLiteral("The PCX file cannot be opened."), ReadPcx);
}

HDIB ReadPcxMemory(const unsigned char *data, std::size_t size) { return ReadPictureMemory(data, size, ReadPcx); }
