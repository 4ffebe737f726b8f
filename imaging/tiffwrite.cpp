// The TIFF writer: one uncompressed page, rows top down, written through a temporary file that
// replaces the target when complete.
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>

#include <cstring>
#include <vector>

#include "imaging/codecreport.h"
#include "imaging/dibaccess.h"
#include "imaging/picturefile.h"
#include "imaging/tiff.h"
#include "imaging/tiffstream.h"

namespace {

// Checks a bitmap, writes it as a single TIFF page and hands the outcome to FinishPictureWrite.
// WriteTiffFile refuses unsupported depths before it opens the output, then writePage sets all
// tags and sends the rows one by one. Pixels of 1 and 8 bits are copied as they are, with the
// colour table carried by the photometric tag or a colour map; deeper ones are reordered from BGR
// to RGB. Errors gather in TiffMessages and are judged only after the handle is closed.
constexpr int kStripBytes = 8192;

bool isGrey(const RGBQUAD &q, BYTE level) { return q.rgbRed == level && q.rgbGreen == level && q.rgbBlue == level; }

// The photometric interpretation of a 1-bit picture: its colour table decides, so that a picture
// whose entry 0 is white is not written inverted.
std::uint16_t bilevelPhotometric(const codec::DibReader &dib) {
  // The bits are never flipped: a white, black table gives MINISWHITE, and any pair other than
  // pure black and white keeps its colours through a colour map.
  const RGBQUAD *t = dib.colorTable();
  if (isGrey(t[0], 0) && isGrey(t[1], 255)) return PHOTOMETRIC_MINISBLACK;
  if (isGrey(t[0], 255) && isGrey(t[1], 0)) return PHOTOMETRIC_MINISWHITE;
  return PHOTOMETRIC_PALETTE;
}

QString softwareText() {
  const QString version = QCoreApplication::applicationVersion();
  return QStringLiteral("Quirvel version ") + (version.isEmpty() ? QStringLiteral("1.00") : version);
}

// The tags come before the first scanline because libtiff fixes the page layout when writing
// starts.
bool writePage(TIFF *tif, const codec::DibReader &dib, const QString &description) {
  const int bits = dib.bitCount();
  const std::uint32_t width = std::uint32_t(dib.width()), height = std::uint32_t(dib.height());
  const std::uint16_t samples = bits == 24 ? 3 : bits == 32 ? 4 : 1;
  // An 8-bit picture is written with a palette even when its table is a grey ramp.
  const std::uint16_t photometric = bits == 1 ? bilevelPhotometric(dib) : bits == 8 ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB;
  // Rows per strip: about 8 KB a strip, at least one row.
  const std::uint32_t rowEven = std::uint32_t((std::uint64_t(bits) * width + 15) / 8) & ~1u;
  // Width 101 at 24 bits has 303 bytes a row, rounded up to 304, so 8192 / 304 gives 26 rows. The
  // even size only picks the strip height; the rows themselves are written without the extra byte.
  // A row over 8192 bytes gives 0, raised to 1.
  const std::uint32_t rowsPerStrip = std::max<std::uint32_t>(1, kStripBytes / std::max<std::uint32_t>(rowEven, 1));
  const QByteArray descriptionBytes = description.toUtf8();
  const QByteArray software = softwareText().toUtf8();
  const QByteArray dateTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(bits == 1 ? 1 : 8));
  TIFFSetField(tif, TIFFTAG_ORIENTATION, std::uint16_t(ORIENTATION_TOPLEFT));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, std::uint16_t(COMPRESSION_NONE));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  if (!descriptionBytes.isEmpty()) TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, descriptionBytes.constData());
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  if (samples == 4) {
    // RGB accounts for three samples, so the fourth must be declared; unspecified keeps readers
    // from taking it for alpha.
    const std::uint16_t extra[1] = {EXTRASAMPLE_UNSPECIFIED};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, std::uint16_t(1), extra);
  }
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, std::uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(tif, TIFFTAG_SOFTWARE, software.constData());
  TIFFSetField(tif, TIFFTAG_DATETIME, dateTime.constData());
  if (photometric == PHOTOMETRIC_PALETTE) {
    const int entries = 1 << bits;
    std::vector<std::uint16_t> red(static_cast<std::size_t>(entries)), green(red), blue(red);
    for (int i = 0; i < entries; ++i) {
      const RGBQUAD &q = dib.colorTable()[i];
      // Times 257 spreads 0..255 over the full 16 bits: 255 becomes 65535 and 128 becomes 32896.
      // The reader's scaling by 255 / 65535 gets the same bytes back.
      red[std::size_t(i)] = std::uint16_t(q.rgbRed * 257);
      green[std::size_t(i)] = std::uint16_t(q.rgbGreen * 257);
      blue[std::size_t(i)] = std::uint16_t(q.rgbBlue * 257);
    }
    // libtiff takes 1 << BitsPerSample entries from each array, so that tag has to be set before
    // this one.
    TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  // Bytes in use, without the bitmap's row padding: 10 pixels at 1 bit take 2 bytes.
  const std::size_t rowBytes = (std::size_t(width) * std::size_t(bits) + 7) / 8;
  std::vector<unsigned char> row(rowBytes);
  for (std::uint32_t y = 0; y < height; ++y) {
    const unsigned char *src = dib.topRow(int(y));
    if (bits <= 8) {
      std::memcpy(row.data(), src, rowBytes);
    } else {
      const int step = bits / 8;
      for (std::uint32_t x = 0; x < width; ++x) {
        unsigned char *p = row.data() + std::size_t(x) * step;
        const unsigned char *s = src + std::size_t(x) * step;
        p[0] = s[2];
        p[1] = s[1];
        p[2] = s[0];
        // The fourth byte is written as 0 whatever the bitmap holds there.
        if (step == 4) p[3] = 0;
      }
    }
    if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) return false;
  }
  // Pushes out the last buffered strip, so that a failure there still shows in the result.
  return TIFFFlushData(tif) != 0;
}

}  // namespace

bool WriteTiffFile(HDIB dibHandle, const QString &path, const QString &description) {
  codec::DibReader dib;
  QString error;
  if (!dib.open(dibHandle, &error)) {
    ReportCodecError(nullptr, error);
    return false;
  }
  const int bits = dib.bitCount();
  if (bits != 1 && bits != 8 && bits != 24 && bits != 32) {
    ReportCodecError(nullptr, QStringLiteral("TIFF files are written from pictures of 1, 8, 24 or 32 bits per pixel, "
                                             "not %1.").arg(bits));
    return false;
  }
  ReplaceFileWriter out(path);
  if (!out.open()) {
    ReportCodecError(nullptr, out.errorString());
    return false;
  }
  TiffMessages messages;
  // Holds back libtiff's errors so that the first can be given as the single reason below.
  messages.keepErrors = true;
  TIFF *tif = OpenTiffWriter(&out, &messages);
  bool ok = tif != nullptr;
  if (tif) {
    ok = writePage(tif, dib, description);
    // TIFFClose returns nothing, so a failed directory write shows only in the error count. It
    // must come before that count is read and before the writer is finished.
    TIFFClose(tif);  // writes the directory
  }
  ok = ok && messages.errors == 0;
  // The general text serves when the write failed without a message from libtiff.
  return FinishPictureWrite(out, ok, messages.firstError.isEmpty() ? QStringLiteral("Cannot write the TIFF file.")
                                                                    : messages.firstError);
}
