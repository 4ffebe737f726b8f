// The BMP reader. A file holds an optional 14-byte file header ("BM", size, offset of the
// pixels), a bitmap header of one of several sizes, a colour table or channel masks, and the
// pixel rows. Whatever the file's form, the result is the packed bitmap of dib.h: 40-byte header,
// full colour table, rows bottom-up and uncompressed.
#include "imaging/bmp.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "imaging/bytereader.h"
#include "imaging/readerkit.h"
#include "imaging/rle.h"

namespace {

bool knownHeaderSize(DWORD size) {
  switch (size) {
    case 12: case 40: case 52: case 56: case 64: case 108: case 124: return true;
    default: return false;
  }
}

DWORD le32(const unsigned char *p) {
  return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24);
}

constexpr DWORD kBiAlphaBitfields = 6;
// OS/2 2.x headers (64 bytes) give compression 3 and 4 other meanings (Huffman, 24-bit RLE).
constexpr DWORD kOs2Huffman = 3;

// Where the pixels begin, kept between ReadDIBHeader's steps.
struct HeaderInfo {
  std::uint64_t start = 0;       // position of the picture (file header or bitmap header)
  bool hasFileHeader = false;
  DWORD bitsOffset = 0;          // from the file header
};

}  // namespace

bool LooksLikeBmp(const unsigned char *head, std::size_t n) {
  if (!head || n < 18 || head[0] != 'B' || head[1] != 'M') return false;
  return knownHeaderSize(le32(head + 14));
}

HDIB ReadDIBHeader(ByteReader &in, const QString &path) {
  HeaderInfo info;
  info.start = in.pos();
  unsigned char fileHeader[14];
  const std::size_t got = in.read(fileHeader, sizeof fileHeader);
  if (got == sizeof fileHeader && fileHeader[0] == 'B' && fileHeader[1] == 'M') {
    info.hasFileHeader = true;
    info.bitsOffset = le32(fileHeader + 10);
  } else {
    in.seek(info.start);  // no file header: a bare bitmap header starts here
  }

  unsigned char raw[124] = {};
  if (!in.readExact(raw, 4)) {
    ReportReaderError(path, QStringLiteral("The BMP file ends inside its header."));
    return nullptr;
  }
  const DWORD headerSize = le32(raw);
  if (!knownHeaderSize(headerSize)) {
    ReportReaderError(path, FileError::Unsupported,
                      QStringLiteral("The BMP file has a header of %1 bytes, which is not a bitmap header.").arg(headerSize));
    return nullptr;
  }
  if (!in.readExact(raw + 4, headerSize - 4)) {
    ReportReaderError(path, QStringLiteral("The BMP file ends inside its header."));
    return nullptr;
  }

  BITMAPINFOHEADER bi{};
  bi.biSize = sizeof(BITMAPINFOHEADER);
  const bool core = headerSize == 12;
  if (core) {
    BITMAPCOREHEADER ch;
    std::memcpy(&ch, raw, sizeof ch);
    bi = InfoHeaderFromCore(ch);
  } else {
    std::memcpy(&bi, raw, sizeof bi);
    bi.biSize = sizeof(BITMAPINFOHEADER);
  }

  // Check what the rest depends on before anything is allocated.
  const int bits = bi.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    ReportReaderError(path, QStringLiteral("The BMP file has %1 bits per pixel, which is not a bitmap depth.").arg(bits));
    return nullptr;
  }
  DWORD compression = bi.biCompression;
  if (headerSize == 64 && compression >= kOs2Huffman && compression <= 4) {
    ReportReaderError(path, FileError::Unsupported, QStringLiteral("The BMP file uses an OS/2 compression this program cannot read."));
    return nullptr;
  }
  if (compression == kBiAlphaBitfields) compression = BI_BITFIELDS;  // the alpha mask is not kept
  const bool supported = (compression == BI_RGB) || (compression == BI_RLE8 && bits == 8) ||
                         (compression == BI_RLE4 && bits == 4) ||
                         (compression == BI_BITFIELDS && (bits == 16 || bits == 32));
  if (!supported) {
    ReportReaderError(path, FileError::Unsupported, QStringLiteral("The BMP file uses compression %1 with %2 bits per pixel, which this "
                                           "program cannot read.")
                                .arg(bi.biCompression)
                                .arg(bits));
    return nullptr;
  }
  const bool topDown = bi.biHeight < 0;
  if (topDown && compression != BI_RGB && compression != BI_BITFIELDS) {
    ReportReaderError(path, QStringLiteral("The BMP file stores compressed rows top-down, which is not allowed."));
    return nullptr;
  }
  const std::int64_t width = bi.biWidth;
  const std::int64_t height = topDown ? -std::int64_t(bi.biHeight) : std::int64_t(bi.biHeight);
  if (width <= 0 || height <= 0 || !DIBSizeIsSane(width, height, bits)) {
    ReportReaderError(path, width <= 0 || height <= 0 ? FileError::Corrupt : FileError::TooLarge,
                      QStringLiteral("The BMP file claims a picture of %1 x %2 pixels, which cannot be read.")
                                .arg(width)
                                .arg(height));
    return nullptr;
  }
  bi.biCompression = compression;
  bi.biPlanes = 1;

  const int colors = DIBColorCount(&bi);
  const std::size_t tableBytes = compression == BI_BITFIELDS ? 12 : std::size_t(colors) * sizeof(RGBQUAD);
  HDIB dib = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + tableBytes);
  if (!dib) {
    ReportReaderError(path, FileError::TooLarge, QStringLiteral("There is not enough memory to read the picture."));
    return nullptr;
  }
  auto *base = static_cast<unsigned char *>(GlobalLock(dib));
  unsigned char *table = base + sizeof(BITMAPINFOHEADER);
  if (compression == BI_BITFIELDS) {
    if (headerSize >= 52) {
      std::memcpy(table, raw + 40, 12);  // the masks are part of the longer headers
    } else {
      in.read(table, 12);
      if (le32(raw + 16) == kBiAlphaBitfields) in.skip(4);  // the alpha mask follows the three others
    }
  } else if (colors > 0) {
    // Always the full table, whatever biClrUsed says; entries missing at the end of the file stay black.
    if (core) {
      std::vector<unsigned char> triples(std::size_t(colors) * 3);
      const std::size_t n = in.read(triples.data(), triples.size()) / 3;
      for (std::size_t i = 0; i < n; ++i) {
        table[4 * i] = triples[3 * i];
        table[4 * i + 1] = triples[3 * i + 1];
        table[4 * i + 2] = triples[3 * i + 2];
      }
    } else {
      in.read(table, tableBytes);
      for (int i = 0; i < colors; ++i) table[4 * i + 3] = 0;
    }
  }
  // The pixels start where the file header says, unless that points inside the headers.
  const std::uint64_t headersEnd = in.pos();
  if (info.hasFileHeader && info.bitsOffset >= 14 + headerSize) {
    in.seek(std::min<std::uint64_t>(info.start + info.bitsOffset, in.size()));
  } else {
    in.seek(headersEnd);
  }
  // The counts of a core header come from its bit count; a count larger than the table is meaningless.
  if (core) bi.biClrUsed = bi.biClrImportant = DWORD(colors);
  if (bi.biClrUsed == 0 || bi.biClrUsed > DWORD(colors)) bi.biClrUsed = DWORD(colors);
  if (bi.biClrImportant > DWORD(colors)) bi.biClrImportant = 0;
  const std::uint64_t rowBytes = DibRowBytes(width, bits);
  if (compression == BI_RGB || compression == BI_BITFIELDS) {
    bi.biSizeImage = DWORD(rowBytes * std::uint64_t(height));  // computed rather than trusted
  } else if (bi.biSizeImage == 0 || bi.biSizeImage > in.remaining()) {
    bi.biSizeImage = DWORD(std::min<std::uint64_t>(in.remaining(), 0xFFFFFFFFu));
  }
  std::memcpy(base, &bi, sizeof bi);
  GlobalUnlock(dib);
  return dib;
}

HDIB ReadBmp(ByteReader &in, const QString &path) {
  GlobalBlockOwner header(ReadDIBHeader(in, path));
  if (!header) return nullptr;
  BITMAPINFOHEADER bi;
  std::size_t tableBytes;
  {
    GlobalLocker<unsigned char> h(header.get());
    std::memcpy(&bi, h.get(), sizeof bi);
    tableBytes = DIBColorTableSize(h.get());
  }
  const bool topDown = bi.biHeight < 0;
  const std::int64_t width = bi.biWidth;
  const std::int64_t height = topDown ? -std::int64_t(bi.biHeight) : bi.biHeight;
  const int bits = bi.biBitCount;
  const bool rle = bi.biCompression == BI_RLE8 || bi.biCompression == BI_RLE4;
  std::uint64_t rowBytes = 0, pixelBytes = 0;
  DIBSizeIsSane(width, height, bits, &rowBytes, &pixelBytes);
  // A run-length stream of n bytes can describe at most about 128 n pixel bytes; rows are kept
  // when a plain file is cut short, so those may lack up to three quarters of their bytes.
  if (!DIBPixelBytesBacked(pixelBytes, in.remaining(), rle ? 128 : 4)) {
    ReportReaderError(path, FileError::TooLarge, QStringLiteral("The picture is too large to be read (%1 x %2 pixels).").arg(width).arg(height));
    return nullptr;
  }
  HDIB grown = GlobalReAlloc(header.get(), sizeof(BITMAPINFOHEADER) + tableBytes + pixelBytes, GHND);
  if (!grown) {
    ReportReaderError(path, FileError::TooLarge, QStringLiteral("There is not enough memory to read the picture."));
    return nullptr;
  }
  header.release();
  GlobalBlockOwner dib(grown);
  GlobalLocker<unsigned char> lock(dib.get());
  auto *out = reinterpret_cast<BITMAPINFOHEADER *>(lock.get());
  unsigned char *pixels = lock.get() + sizeof(BITMAPINFOHEADER) + tableBytes;

  bool truncated = false;
  if (rle) {
    // Read no more of the stream than any picture of this size could need.
    const std::uint64_t most = 2 * std::uint64_t(width) * std::uint64_t(height) + 4 * std::uint64_t(height) + 16;
    std::vector<unsigned char> stream(std::size_t(std::min<std::uint64_t>({in.remaining(), most, bi.biSizeImage})));
    const std::uint64_t streamStart = in.pos();
    stream.resize(in.read(stream.data(), stream.size()));
    const BmpRleResult r = DecodeBmpRle(stream.data(), stream.size(), bits, int(width), int(height), pixels,
                                        std::size_t(rowBytes));
    in.seek(streamStart + r.used);
    truncated = !r.complete;
  } else {
    const std::size_t got = in.read(pixels, std::size_t(pixelBytes));
    truncated = got < pixelBytes;
    if (topDown) {
      // Rows past those read are zero on both sides of the turn, so only the rows read move.
      const std::int64_t rowsRead = std::int64_t((got + rowBytes - 1) / rowBytes);
      std::vector<unsigned char> tmp(static_cast<std::size_t>(rowBytes));
      for (std::int64_t y = 0; y < std::min(height / 2, rowsRead); ++y) {
        unsigned char *a = pixels + std::size_t(y) * rowBytes;
        unsigned char *b = pixels + std::size_t(height - 1 - y) * rowBytes;
        std::memcpy(tmp.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, tmp.data(), rowBytes);
      }
    }
  }
  out->biHeight = LONG(height);
  if (rle) out->biCompression = BI_RGB;
  out->biSizeImage = DWORD(pixelBytes);
  if (truncated) {
    ReportReaderWarning(path, QStringLiteral("The BMP file ends before its last pixel row; the missing rows are left black."));
  }
  return dib.release();
}

HDIB ReadBmpFile(const QString &path, std::int64_t offset) {
  return ReadPictureFile(path, offset, QStringLiteral("The BMP file cannot be opened."), ReadBmp);
}

HDIB ReadBmpMemory(const unsigned char *data, std::size_t size) { return ReadPictureMemory(data, size, ReadBmp); }
