// The Targa reader: an 18-byte header, an identification field, an optional colour map, and
// rows of pixels stored as the file holds them (blue, green, red for 24 and 32 bits, 5-5-5 for
// 16 bits, indices for 8 bits), raw or in run-length packets.
#include "imaging/targa.h"

#include <cstring>
#include <vector>

#include "imaging/bytereader.h"
#include "imaging/dibconvert.h"
#include "imaging/readerkit.h"
#include "imaging/rle.h"

namespace {

constexpr int kHeaderBytes = 18;
// A run packet of 2 bytes (8-bit pixels) stands for up to 128 pixels.
constexpr std::uint64_t kTargaMaxExpansion = 64;

int u16(const unsigned char *p) { return p[0] | (p[1] << 8); }

bool knownType(int type) { return type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11; }

const QString kPrematureEnd = QStringLiteral("Premature EOF in image file");

}  // namespace

bool LooksLikeTarga(const unsigned char *head, std::size_t n) {
  if (!head || n < kHeaderBytes) return false;
  const int mapType = head[1], type = head[2], entryBits = head[7], depth = head[16];
  if (mapType > 1 || !knownType(type) || u16(head + 12) == 0 || u16(head + 14) == 0) return false;
  if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return false;
  if (mapType == 1 && entryBits != 8 && entryBits != 15 && entryBits != 16 && entryBits != 24 && entryBits != 32)
    return false;
  return (head[17] & 0xC0) == 0;
}

HDIB ReadTga(ByteReader &in, const QString &path) {
  unsigned char h[kHeaderBytes];
  if (!in.readExact(h, sizeof h)) {
    ReportReaderError(path, QStringLiteral("Error reading header of Targa image"));
    return nullptr;
  }
  const int idLength = h[0], mapType = h[1], type = h[2];
  const int mapLength = u16(h + 5), entryBits = h[7];
  const int width = u16(h + 12), height = u16(h + 14), depth = h[16];
  const bool topDown = (h[17] & 0x20) != 0;
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10) {
    ReportReaderError(path, FileError::Unsupported, QStringLiteral("Image file is an unsupported Targa type: %1").arg(type));
    return nullptr;
  }
  const bool rle = type >= 9;
  const bool mapped = type == 1 || type == 9;
  if (!in.skip(std::uint64_t(idLength))) {
    ReportReaderError(path, QStringLiteral("Error reading identification field"));
    return nullptr;
  }
  const int pixelBytes = (depth + 7) / 8;
  if (depth == 0 || pixelBytes > 4) {
    ReportReaderError(path, FileError::Unsupported, QStringLiteral("The Targa file has %1 bits per pixel, which this program cannot read.").arg(depth));
    return nullptr;
  }

  // The colour map: read for colour-mapped pictures, passed over in true-colour ones.
  std::vector<RGBQUAD> map;
  if (mapType != 0 && mapLength != 0) {
    const int entryBytes = (entryBits + 7) / 8;
    if (!mapped) {
      if (!in.skip(std::uint64_t(mapLength) * std::uint64_t(entryBytes))) {
        ReportReaderError(path, kPrematureEnd);
        return nullptr;
      }
    } else {
      if (pixelBytes != 1) {
        ReportReaderError(path, QStringLiteral("Can't support %1 bits in a color map index").arg(depth));
        return nullptr;
      }
      map.resize(std::size_t(mapLength));
      bool badEntries = false;
      for (RGBQUAD &q : map) {
        unsigned char e[32] = {};  // an entry size byte of up to 255 bits
        if (entryBytes > 0 && !in.readExact(e, std::size_t(entryBytes))) {
          ReportReaderError(path, kPrematureEnd);
          return nullptr;
        }
        switch (entryBits) {
          case 8: q = RGBQUAD{e[0], e[0], e[0], 0}; break;
          case 15:
          case 16: {
            const unsigned v = unsigned(e[0] | (e[1] << 8));
            q = RGBQUAD{std::uint8_t((v & 31) << 3), std::uint8_t(((v >> 5) & 31) << 3), std::uint8_t(((v >> 10) & 31) << 3), 0};
            break;
          }
          case 24:
          case 32: q = RGBQUAD{e[0], e[1], e[2], 0}; break;
          default: q = RGBQUAD{0, 0, 0, 0}; badEntries = true;
        }
      }
      if (badEntries) ReportReaderWarning(path, QStringLiteral("Bad pixelsize in Targa color"));
    }
  }

  const int bits = pixelBytes * 8;
  GlobalBlockOwner dib(
      AllocateReaderDIB(path, width, height, bits, in.remaining(), rle ? kTargaMaxExpansion : 4, DIBRows::Written));
  if (!dib) return nullptr;
  LockedDIB out(dib.get());
  if (bits == 8) {
    // Entries the colour map does not supply are grey for a picture without a map, black otherwise.
    if (map.empty()) SetGreyColorTable(out.header(), 256, false);
    auto *table = reinterpret_cast<RGBQUAD *>(out.colorTable());
    for (std::size_t i = 0; i < map.size() && i < 256; ++i) table[i] = map[i];
  }

  const std::size_t rowPixels = std::size_t(width);
  TargaRleDecoder packets(in, pixelBytes);
  const std::size_t rowBytes = rowPixels * std::size_t(pixelBytes);
  for (int i = 0; i < height; ++i) {
    unsigned char *row = out.row(topDown ? height - 1 - i : i);
    const std::size_t got = rle ? packets.fill(row, rowPixels) * std::size_t(pixelBytes) + packets.partialBytes()
                                : in.read(row, rowBytes);
    if (got < rowBytes) {
      // A file that ends early keeps the rows read; the rest of the picture is black.
      ReportReaderError(path, kPrematureEnd);
      std::memset(row + got, 0, rowBytes - got);
      for (int j = i + 1; j < height; ++j) std::memset(out.row(topDown ? height - 1 - j : j), 0, rowBytes);
      break;
    }
  }
  return dib.release();
}

HDIB ReadTgaFile(const QString &path, std::int64_t offset) {
  return ReadPictureFile(path, offset, QStringLiteral("Cannot open Targa file"), ReadTga);
}

HDIB ReadTgaMemory(const unsigned char *data, std::size_t size) { return ReadPictureMemory(data, size, ReadTga); }
