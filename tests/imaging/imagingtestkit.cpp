// Helpers of the imaging tests.
#include "tests/imaging/imagingtestkit.h"

#include <QtCore/QBuffer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <cstring>

#include "imaging/qimagebridge.h"

namespace imaging_test {

// Makes pictures for the imaging tests and judges the results. MakeDIB fills a new block from a
// function of x and y, for which Pattern is one source. SamePicture compares two blocks as they
// are stored, while SameColors compares two images after turning both into RGB32. ToPpm and
// FromPnm stand at the two ends of a trip through an outside program started by RunTool. Nothing
// is remembered between calls.
std::uint32_t Pattern(int x, int y, int colors) { return std::uint32_t((x * 7 + y * 13 + (x * y) % 5) % colors); }

HDIB MakeDIB(int w, int h, int bits, const std::function<std::uint32_t(int, int)> &value,
             const std::function<std::uint32_t(int)> &palette) {
  HDIB dib = AllocateDIB(w, h, bits);
  if (!dib) return nullptr;
  LockedDIB d(dib);
  auto *table = reinterpret_cast<RGBQUAD *>(d.colorTable());
  for (int i = 0; i < d.colorCount(); ++i) {
    // Blue falls by one per entry, so all 256 entries differ even where red or green repeat. Entry
    // 1 is red 37, green 91, blue 254.
    const std::uint32_t c = palette ? palette(i) : std::uint32_t((i * 37 % 256) << 16 | (i * 91 % 256) << 8 | (255 - i));
    table[i] = RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
  }
  for (int y = 0; y < h; ++y) {
    // Callers count y from the top, but row 0 of the block is the bottom one.
    unsigned char *row = d.row(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = value(x, y);
      switch (bits) {
        // The leftmost pixel sits in the highest bit: x = 10 goes to byte 1, shifted left by 5.
        // The OR can only set bits, so the row has to start out as zeros.
        case 1: row[x >> 3] |= BYTE((v & 1) << (7 - (x & 7))); break;
        case 4: row[x >> 1] |= BYTE((x & 1) ? (v & 15) : (v & 15) << 4); break;
        case 8: row[x] = BYTE(v); break;
        case 16: {
          // Keeps the top five bits of each channel, so 0xFFFFFF becomes 0x7FFF.
          const unsigned p = ((v >> 19) & 31) << 10 | ((v >> 11) & 31) << 5 | ((v >> 3) & 31);
          row[2 * x] = BYTE(p);
          row[2 * x + 1] = BYTE(p >> 8);
          break;
        }
        case 24: row[3 * x] = BYTE(v); row[3 * x + 1] = BYTE(v >> 8); row[3 * x + 2] = BYTE(v >> 16); break;
        case 32: std::memcpy(row + 4 * x, &v, 4); break;
      }
    }
  }
  return dib;
}

bool SamePicture(HDIB a, HDIB b) {
  LockedDIB x(a), y(b);
  if (!x.valid() || !y.valid() || x.width() != y.width() || x.height() != y.height() || x.bitCount() != y.bitCount() ||
      x.compression() != y.compression() || x.colorTableBytes() != y.colorTableBytes())
    return false;
  for (int i = 0; i < x.colorCount(); ++i)
    if (x.color(i) != y.color(i)) return false;
  // Here the colour table area holds three 4-byte masks.
  if (x.compression() == BI_BITFIELDS && std::memcmp(x.colorTable(), y.colorTable(), 12) != 0) return false;
  for (int r = 0; r < x.height(); ++r)
    if (std::memcmp(x.row(r), y.row(r), x.rowBytes()) != 0) return false;
  return true;
}

bool SameColors(const QImage &a, const QImage &b, QString *why, int tolerance) {
  if (a.size() != b.size()) {
    if (why) *why = QStringLiteral("sizes %1x%2 and %3x%4").arg(a.width()).arg(a.height()).arg(b.width()).arg(b.height());
    return false;
  }
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  for (int r = 0; r < x.height(); ++r)
    for (int c = 0; c < x.width(); ++c)
      if (std::abs(qRed(x.pixel(c, r)) - qRed(y.pixel(c, r))) > tolerance ||
          std::abs(qGreen(x.pixel(c, r)) - qGreen(y.pixel(c, r))) > tolerance ||
          std::abs(qBlue(x.pixel(c, r)) - qBlue(y.pixel(c, r))) > tolerance) {
        // The mask drops the alpha byte, leaving six hex digits.
        if (why)
          *why = QStringLiteral("pixel (%1, %2): %3 and %4").arg(c).arg(r).arg(x.pixel(c, r) & 0xFFFFFF, 6, 16, QChar('0'))
                     .arg(y.pixel(c, r) & 0xFFFFFF, 6, 16, QChar('0'));
        return false;
      }
  return true;
}

QByteArray DibBytes(HDIB dib) {
  const void *p = GlobalLock(dib);
  QByteArray out(static_cast<const char *>(p), qsizetype(GlobalSize(dib)));
  GlobalUnlock(dib);
  return out;
}

bool ToolAvailable(const QString &program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

QByteArray RunTool(const QString &program, const QStringList &args, const QByteArray &input) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(10000)) return {};
  p.write(input);
  // A tool that reads stdin to its end would otherwise wait for more input.
  p.closeWriteChannel();
  // A timeout, a crash and a non-zero exit code all give the same empty result as a tool that
  // printed nothing.
  if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
  return p.readAllStandardOutput();
}

QImage FromPnm(const QByteArray &pnm) { return QImage::fromData(pnm); }

QByteArray ToPpm(const QImage &image) {
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  image.convertToFormat(QImage::Format_RGB32).save(&buf, "PPM");
  return out;
}

void PutU16(QByteArray &b, unsigned v) {
  b.append(char(v & 0xFF));
  b.append(char((v >> 8) & 0xFF));
}

void PutU32(QByteArray &b, std::uint32_t v) {
  // Low half first: 0x01020304 is appended as 04 03 02 01.
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}

}  // namespace imaging_test
