// Shared pieces of the picture readers.
#include "imaging/readerkit.h"

#include "imaging/bytereader.h"
#include "imaging/codecreport.h"

namespace {
QString withPath(const QString &path, const QString &text) {
  // Pictures read from memory have an empty path, and their messages go out without a prefix.
  return path.isEmpty() ? text : path + QStringLiteral(": ") + text;
}
}  // namespace

void ReportReaderError(const QString &path, const QString &text) { ReportCodecError(nullptr, withPath(path, text)); }

void ReportReaderError(const QString &path, FileError::Kind kind, const QString &text) {
  ReportCodecFailure(kind, withPath(path, text));
}

void ReportReaderWarning(const QString &path, const QString &text) {
  ReportCodecWarning(nullptr, withPath(path, text));
}

HDIB AllocateReaderDIB(const QString &path, std::int64_t width, std::int64_t height, int bitCount,
                       std::uint64_t inputBytes, std::uint64_t maxExpansion, DIBRows rows) {
  // Negative sizes are refused here too, with the same message as 0.
  if (width <= 0 || height <= 0) {
    ReportReaderError(path, QStringLiteral("The picture has no pixels (its width or height is 0)."));
    return nullptr;
  }
  std::uint64_t pixels = 0;
  // The order matters: the first check fills in `pixels`, which the second compares with the
  // input. Both run before the allocation, so a short file that claims a huge size costs no
  // memory.
  if (!DIBSizeIsSane(width, height, bitCount, nullptr, &pixels) ||
      !DIBPixelBytesBacked(pixels, inputBytes, maxExpansion)) {
    ReportReaderError(path, FileError::TooLarge, QStringLiteral("The picture is too large to be read (%1 x %2 pixels).")
                                .arg(width)
                                .arg(height));
    return nullptr;
  }
  HDIB dib = AllocateDIB(width, height, bitCount, rows);
  // Running out of memory is reported under the same kind as a refused size.
  if (!dib) ReportReaderError(path, FileError::TooLarge, QStringLiteral("There is not enough memory to read the picture."));
  return dib;
}

void PackIndexRow(const unsigned char *values, int width, int bits, unsigned char *row) {
  switch (bits) {
    case 8:
      std::memcpy(row, values, std::size_t(width));
      return;
    case 4:
      // Pixels are taken in pairs, so an odd width never reads past values[]. With width 5 the
      // pairs fill bytes 0 and 1, and the last pixel goes into the high half of byte 2.
      for (int x = 0; x + 1 < width; x += 2) row[x >> 1] = std::uint8_t((values[x] << 4) | (values[x + 1] & 0x0F));
      if (width & 1) row[width >> 1] = std::uint8_t(values[width - 1] << 4);
      return;
    case 1: {
      int x = 0;
      for (; x + 8 <= width; x += 8) {
        const unsigned char *v = values + x;
        row[x >> 3] = std::uint8_t(((v[0] & 1) << 7) | ((v[1] & 1) << 6) | ((v[2] & 1) << 5) | ((v[3] & 1) << 4) |
                                   ((v[4] & 1) << 3) | ((v[5] & 1) << 2) | ((v[6] & 1) << 1) | (v[7] & 1));
      }
      // The leftover pixels start at the high bit: with width 10 the last two land in bits 7 and 6
      // of byte 1 and the other bits become 0. The byte is assigned whole, so the row need not be
      // zeroed beforehand.
      if (x < width) {
        unsigned char b = 0;
        for (int i = 0; x + i < width; ++i) b |= std::uint8_t((values[x + i] & 1) << (7 - i));
        row[x >> 3] = b;
      }
      return;
    }
    // Any other bit count leaves the row unchanged.
    default:
      return;
  }
}

HDIB ReadPictureFile(const QString &path, std::int64_t offset, const QString &openError, PictureReadFunction read) {
  // The reader lives only for this call, so `read` must not keep a reference to it.
  ByteReader in(path, offset);
  if (!in.ok()) {
    ReportReaderError(path, openError);
    return nullptr;
  }
  return read(in, path);
}

HDIB ReadPictureMemory(const unsigned char *data, std::size_t size, PictureReadFunction read) {
  ByteReader in(data, size);
  return read(in, QString());
}
