// Shared codec-test helpers.
#include "tests/imaging/codectest.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/picturefile.h"
#include "tests/support/testsupport.h"

namespace codectest {

namespace {

// Keeps a global block locked for a scope. p is null when the lock fails, and then nothing is
// unlocked.
struct Locked {
  explicit Locked(HDIB d) : dib(d), p(static_cast<unsigned char *>(GlobalLock(d))) {}
  ~Locked() { if (p) GlobalUnlock(dib); }
  HDIB dib;
  unsigned char *p;
};

}  // namespace

// Gives zeros and an empty table when the block cannot be locked, so a failed read shows up as a
// wrong size.
DibInfo InfoOf(HDIB dib) {
  DibInfo info;
  Locked l(dib);
  if (!l.p) return info;
  BITMAPINFOHEADER h;
  std::memcpy(&h, l.p, sizeof h);
  info.width = h.biWidth;
  info.height = h.biHeight;
  info.bitCount = h.biBitCount;
  // The table is taken to be full for the depth, whatever biClrUsed says. The pixel position in
  // the functions below rests on the same rule.
  const int colors = h.biBitCount <= 8 ? 1 << h.biBitCount : 0;
  for (int i = 0; i < colors; ++i) {
    const unsigned char *q = l.p + 40 + 4 * i;
    // Entries lie in memory as blue, green, red, and qRgb wants red first.
    info.colorTable << qRgb(q[2], q[1], q[0]);
  }
  return info;
}

// y must lie in 0..height - 1 and the handle must be valid, as neither is checked. Rows are stored
// bottom-up, so y = 0 is the last row of the block.
QByteArray DibTopRow(HDIB dib, int y) {
  Locked l(dib);
  BITMAPINFOHEADER h;
  std::memcpy(&h, l.p, sizeof h);
  const int colors = h.biBitCount <= 8 ? 1 << h.biBitCount : 0;
  // Rounds a row up to whole 32-bit units: 13 pixels of 24 bits are 312 bits, (312 + 31) / 32 = 10
  // units, 40 bytes.
  const std::size_t row = ((std::size_t(h.biBitCount) * h.biWidth + 31) / 32) * 4;
  // Pixels follow a 40-byte header and the table directly, at 1064 for 8 bits. Masks after the
  // header would shift them, so bit-field pictures do not fit here.
  const unsigned char *bits = l.p + 40 + 4 * colors;
  return QByteArray(reinterpret_cast<const char *>(bits + row * std::size_t(h.biHeight - 1 - y)), qsizetype(row));
}

QByteArray DibRowBytes(HDIB dib) {
  Locked l(dib);
  BITMAPINFOHEADER h;
  std::memcpy(&h, l.p, sizeof h);
  const int colors = h.biBitCount <= 8 ? 1 << h.biBitCount : 0;
  const std::size_t row = ((std::size_t(h.biBitCount) * h.biWidth + 31) / 32) * 4;
  return QByteArray(reinterpret_cast<const char *>(l.p + 40 + 4 * colors), qsizetype(row * std::size_t(h.biHeight)));
}

void DirtyFreedMemory(std::size_t bytes, unsigned char marker) {
  std::vector<void *> blocks;
  // The blocks are all held before any is freed. Freeing each at once could let malloc return the
  // same block again and again, leaving just one marked.
  for (std::size_t extra = 0; extra <= 256; extra += 16)
    if (void *p = std::malloc(bytes + extra)) {
      std::memset(p, marker, bytes + extra);
      blocks.push_back(p);
    }
  for (void *p : blocks) std::free(p);
}

QImage DibToImage(HDIB dib) {
  Locked l(dib);
  if (!l.p) return {};
  BITMAPINFOHEADER h;
  std::memcpy(&h, l.p, sizeof h);
  const int colors = h.biBitCount <= 8 ? 1 << h.biBitCount : 0;
  const unsigned char *table = l.p + 40;
  const std::size_t row = ((std::size_t(h.biBitCount) * h.biWidth + 31) / 32) * 4;
  const unsigned char *bits = l.p + 40 + 4 * colors;
  // qRgb sets alpha to 255, so each pixel comes out opaque.
  QImage image(h.biWidth, h.biHeight, QImage::Format_ARGB32);
  for (int y = 0; y < h.biHeight; ++y) {
    const unsigned char *src = bits + row * std::size_t(h.biHeight - 1 - y);
    auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < h.biWidth; ++x) {
      switch (h.biBitCount) {
        case 1: case 4: case 8: {
          const int per = 8 / h.biBitCount;
          // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 2 reads byte 1
          // shifted by 4, and x = 3 the same byte unshifted.
          const int index = (src[x / per] >> ((per - 1 - x % per) * h.biBitCount)) & ((1 << h.biBitCount) - 1);
          const unsigned char *q = table + 4 * index;
          out[x] = qRgb(q[2], q[1], q[0]);
          break;
        }
        case 16: {
          const int v = src[2 * x] | (src[2 * x + 1] << 8);
          // Each 5-bit channel moves to the top five bits of its byte and the low three stay 0, so
          // white, 0x7FFF, becomes 248, 248, 248.
          out[x] = qRgb((v >> 7) & 0xF8, (v >> 2) & 0xF8, (v << 3) & 0xF8);
          break;
        }
        case 24: out[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
        // The fourth byte of a 32-bit pixel is not used as alpha.
        case 32: out[x] = qRgb(src[4 * x + 2], src[4 * x + 1], src[4 * x]); break;
      }
    }
  }
  return image;
}

// The caller owns the returned block. Pixels and palette are written straight into the layout that
// DibToImage reads.
HDIB DibFromImage(const QImage &source, int bitCount) {
  HDIB dib = AllocateDIB(source.width(), source.height(), bitCount);
  Locked l(dib);
  const std::size_t row = ((std::size_t(bitCount) * source.width() + 31) / 32) * 4;
  const int colors = bitCount <= 8 ? 1 << bitCount : 0;
  unsigned char *bits = l.p + 40 + 4 * colors;
  QImage image = source;
  if (bitCount <= 8) {
    // An image that is already Indexed8 keeps its own indices and table; converting is only for
    // the other formats.
    if (image.format() != QImage::Format_Indexed8) image = image.convertToFormat(QImage::Format_Indexed8);
    const QList<QRgb> table = image.colorTable();
    // Stops at the shorter of the two tables, so a longer image table cannot run into the pixels.
    for (int i = 0; i < colors && i < table.size(); ++i) {
      unsigned char *q = l.p + 40 + 4 * i;
      q[0] = qBlue(table[i]);
      q[1] = qGreen(table[i]);
      q[2] = qRed(table[i]);
    }
  } else {
    image = image.convertToFormat(QImage::Format_RGB32);
  }
  for (int y = 0; y < image.height(); ++y) {
    unsigned char *dst = bits + row * std::size_t(image.height() - 1 - y);
    for (int x = 0; x < image.width(); ++x) {
      if (bitCount <= 8) {
        const int per = 8 / bitCount;
        // Indices are cut to the depth instead of being matched by colour: at 4 bits, 17 becomes
        // 1.
        const int index = image.pixelIndex(x, y) & ((1 << bitCount) - 1);
        // Pixels sharing a byte are merged with OR, which needs the block to start out as zeros.
        // Row padding and unused table entries are not written either.
        dst[x / per] |= index << ((per - 1 - x % per) * bitCount);
        continue;
      }
      const QRgb c = reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
      switch (bitCount) {
        case 16: {
          // Keeps the top five bits of each channel: white becomes 31, 31, 31, which is 0x7FFF.
          const int v = ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3);
          dst[2 * x] = v & 0xFF;
          dst[2 * x + 1] = v >> 8;
          break;
        }
        case 24:
          dst[3 * x] = qBlue(c); dst[3 * x + 1] = qGreen(c); dst[3 * x + 2] = qRed(c);
          break;
        case 32:
          dst[4 * x] = qBlue(c); dst[4 * x + 1] = qGreen(c); dst[4 * x + 2] = qRed(c); dst[4 * x + 3] = 0;
          break;
      }
    }
  }
  return dib;
}

int MaxChannelDifference(const QImage &a0, const QImage &b0) {
  // The -1 for different sizes lies below any limit, so a caller that checks only an upper bound
  // would let it pass.
  if (a0.size() != b0.size()) return -1;
  // RGB32 on both sides lets the lines be read as QRgb whatever the formats were, and alpha plays
  // no part.
  const QImage a = a0.convertToFormat(QImage::Format_RGB32), b = b0.convertToFormat(QImage::Format_RGB32);
  int worst = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
    const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      worst = std::max({worst, std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                        std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
    }
  }
  return worst;
}

double MeanChannelDifference(const QImage &a0, const QImage &b0) {
  // The huge value fails any sensible upper limit. Turning away null images also keeps the
  // division at the end from being by zero.
  if (a0.size() != b0.size() || a0.isNull()) return 1e9;
  const QImage a = a0.convertToFormat(QImage::Format_RGB32), b = b0.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
    const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      sum += std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x])) +
             std::abs(qBlue(pa[x]) - qBlue(pb[x]));
  }
  return sum / (3.0 * a.width() * a.height());
}

QImage PhotoLike(int width, int height, unsigned seed) {
  QImage image(width, height, QImage::Format_RGB32);
  // One number is drawn per pixel in row order, so the picture depends on its width and height as
  // well as the seed.
  QRandomGenerator random(seed);
  for (int y = 0; y < height; ++y) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // The maximum with 1 avoids dividing by zero when a picture is one pixel wide or high.
      const double fx = double(x) / std::max(1, width - 1), fy = double(y) / std::max(1, height - 1);
      // Gives -8..8, added alike to all three channels, so the noise changes brightness; clamping
      // keeps the sums in 0..255.
      const int noise = int(random.bounded(17)) - 8;
      const int r = std::clamp(int(255 * fx) + noise, 0, 255);
      const int g = std::clamp(int(255 * fy) + noise, 0, 255);
      // The wave stays within 28..228 before the noise, so blue is never clamped, unlike red and
      // green at the edges.
      const int b = std::clamp(int(128 + 100 * std::sin(6.0 * (fx + fy))) + noise, 0, 255);
      line[x] = qRgb(r, g, b);
    }
  }
  return image;
}

QByteArray RandomBytes(int n, unsigned seed) {
  QRandomGenerator random(seed);
  QByteArray b(n, 0);
  for (auto &c : b) c = char(random.bounded(256));
  return b;
}

// Listing hidden files matters to CheckWriteFaultsKeepOldFile, as a temporary file left under a
// hidden name would otherwise go unnoticed.
QStringList FilesIn(const QString &dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden); }

int CheckWriteFaultsKeepOldFile(const std::function<bool(const QString &path)> &write) {
  testing_support::TempDir dir;
  const QString path = dir.file("keep.pic");
  const QByteArray old("the old content");
  WriteAll(path, old);
  int failures = 0;
  for (int n = 1; n < 1000; ++n) {
    // Fresh sinks for each attempt, so the single error expected below belongs to this failure
    // alone.
    CodecSinks sinks;
    // The hook is removed when the lambda returns, before the files are examined.
    const bool ok = [&] {
      ScopedHook fault(ReplaceFileWriter::SetFaultHook, ReplaceFileWriter::NthStepFails(n));
      return write(path);
    }();
    if (ok) {
      // A write that reports success must really have replaced the content, and the folder must
      // hold that one file only.
      EXPECT_NE(ReadAll(path), old);
      EXPECT_EQ(FilesIn(dir.path()), QStringList{"keep.pic"});
      return failures;
    }
    ++failures;
    EXPECT_EQ(sinks.errors.size(), 1) << "fault at operation " << n;
    EXPECT_EQ(ReadAll(path), old) << "fault at operation " << n;
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"keep.pic"}) << "fault at operation " << n;
  }
  ADD_FAILURE() << "the write never succeeded";
  return failures;
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same.
QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString &path, const QByteArray &data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

}  // namespace codectest

namespace codectest {

bool RowTailsAreZero(HDIB dib, QString *why) {
  LockedDIB d(dib);
  if (!d.valid() || d.compressed()) {
    if (why) *why = QStringLiteral("not a plain packed bitmap");
    return false;
  }
  // For 13 pixels of 1 bit, bits 13 to 31 of the 4-byte row are tested, starting with mask 0x04 in
  // byte 1.
  const std::size_t usedBits = std::size_t(d.width()) * std::size_t(d.bitCount());
  for (int y = 0; y < d.height(); ++y) {
    const unsigned char *row = d.row(y);
    for (std::size_t bit = usedBits; bit < d.rowBytes() * 8; ++bit)
      if (row[bit / 8] & (0x80 >> (bit % 8))) {
        if (why) *why = QStringLiteral("row %1 (from the bottom) has bit %2 set after its pixels").arg(y).arg(bit);
        return false;
      }
  }
  return true;
}

HDIB ReadOverDirtyMemory(const std::function<HDIB()> &read, QString *why) {
  // The first read only finds out how large the block is, so that freed memory of that size can be
  // marked.
  HDIB probe = read();
  if (!probe) {
    *why = QStringLiteral("the picture was not read");
    return nullptr;
  }
  const std::size_t size = GlobalSize(probe);
  GlobalFree(probe);
  // 0xA5 and 0x5A are opposite in every bit, so any byte left over from the marked memory differs
  // between the two reads.
  DirtyFreedMemory(size, 0xA5);
  HDIB first = read();
  DirtyFreedMemory(size, 0x5A);
  // The first picture is still held here, so the second cannot be given its block with the right
  // pixels already in it.
  HDIB second = read();
  const QByteArray a = first ? DibRowBytes(first) : QByteArray(), b = second ? DibRowBytes(second) : QByteArray();
  if (first) GlobalFree(first);
  // Only the pixel rows are compared, not the header or table. If just the first read failed, its
  // empty array differs from the second's rows and ends here too.
  if (!second || a != b) {
    *why = QStringLiteral("two reads over different leftovers differ");
    if (second) GlobalFree(second);
    return nullptr;
  }
  // Two equal reads can still share a nonzero tail, for instance one copied from the file, so the
  // tails are checked separately.
  if (!RowTailsAreZero(second, why)) {
    GlobalFree(second);
    return nullptr;
  }
  return second;
}

}  // namespace codectest
