// Fixtures of the picture pipeline tests.
#include "tests/core/pipelinefixtures.h"
#include "tests/support/exiffixture.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageReader>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>
#include <cmath>
#include <lcms2.h>
#include <tiffio.h>

#include "imaging/bmp.h"
#include "imaging/gif.h"
#include "imaging/jpeg.h"
#include "imaging/jpegmarkers.h"
#include "imaging/qimagebridge.h"

namespace pipeline_test {

namespace {

// Feeds input to the program's stdin and returns what it prints. A failed start, a timeout (10 s
// to start, 60 s to finish), a crash or a non-zero exit code all give an empty array, so callers
// need to test only for emptiness.
QByteArray runTool(const QString &program, const QStringList &args, const QByteArray &input) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForStarted(10000)) return {};
  p.write(input);
  // Closing the channel sends end of file; a filter that reads stdin to its end would otherwise
  // wait until the timeout.
  p.closeWriteChannel();
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
  return p.readAllStandardOutput();
}

QByteArray ppmOf(const QImage &image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  QByteArray out = QStringLiteral("P6\n%1 %2\n255\n").arg(rgb.width()).arg(rgb.height()).toLatin1();
  // QImage pads each row to a multiple of four bytes, while PPM has no padding, so rows are copied
  // one by one without it. A row 5 pixels wide takes 16 bytes in memory, and 15 of them are
  // written.
  for (int y = 0; y < rgb.height(); ++y)
    out.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 3);
  return out;
}

// The empty check comes before open(), so a failed runTool() neither creates nor truncates the
// file and is reported as false.
bool writeBytes(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return !bytes.isEmpty() && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Low byte first, whatever the host's byte order: 0x0102 is stored as 02 01. Bits above the lower
// 16 are dropped.
void putU16(QByteArray &b, int v) {
  b.append(char(v & 0xFF));
  b.append(char((v >> 8) & 0xFF));
}
void putU32(QByteArray &b, std::uint32_t v) {
  putU16(b, int(v & 0xFFFF));
  putU16(b, int(v >> 16));
}

}  // namespace

// Smooth gradients with two hard-edged shapes on top, fully determined by the size and the seed.
// The sines keep red and green within 17 to 237 and blue within 27 to 227, so no channel wraps
// around.
QImage PhotoImage(int width, int height, int seed) {
  QImage img(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const double u = double(x) / width, v = double(y) / height;
      const int r = int(127 + 110 * std::sin(6.0 * u + seed));
      const int g = int(127 + 110 * std::cos(5.0 * v + 2 * seed));
      const int b = int(127 + 100 * std::sin(4.0 * (u + v) + 3 * seed));
      row[x] = qRgb(r, g, b);
    }
  }
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(230, 40, 40));
  p.drawEllipse(QRectF(width * 0.1, height * 0.2, width * 0.3, height * 0.35));
  p.setBrush(QColor(20, 30, 160));
  p.drawRect(QRectF(width * 0.55, height * 0.5, width * 0.3, height * 0.3));
  return img;
}

// Tiles of 7 by 5 pixels, each in one of at most the given number of colours, which must be above
// zero. With seed 0 and 4 colours, the pixel at (15, 11) gives 2 + 2 * 3 = 8, hence index 0.
QImage FewColourImage(int width, int height, int colours, int seed) {
  QImage img(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int i = ((x / 7) + (y / 5) * 3 + seed) % colours;
      // From index 9 on, the blue term is negative (255 - 261 = -6); qRgb keeps only the low eight
      // bits, which makes it 250.
      row[x] = qRgb((i * 53 + 20) % 256, (i * 97 + seed * 31) % 256, (255 - i * 29) % 256);
    }
  }
  return img;
}

bool NetpbmAvailable() {
  return !QStandardPaths::findExecutable(QStringLiteral("pamtogif")).isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("tifftopnm")).isEmpty();
}

// BMP goes through the project's own writer, JPEG and PNG through Qt, and the rest through Netpbm
// tools fed with a PPM. An unlisted kind or a failing encoder returns false.
bool WritePictureFile(const QString &path, int kind, const QImage &image) {
  switch (kind) {
    case PictureKind::Bmp: {
      GlobalBlockOwner dib(QImageToDIB(image, 24));
      return dib && WriteBmpFile(path, dib.get());
    }
    case PictureKind::Jpeg: {
      QImageWriter w(path, "jpg");
      w.setQuality(92);
      return w.write(image);
    }
    case PictureKind::Png: return QImageWriter(path, "png").write(image);
    case PictureKind::Gif: return writeBytes(path, runTool(QStringLiteral("pamtogif"), {}, ppmOf(image)));
    case PictureKind::Pcx: return writeBytes(path, runTool(QStringLiteral("ppmtopcx"), {}, ppmOf(image)));
    case PictureKind::Tiff: return writeBytes(path, runTool(QStringLiteral("pnmtotiff"), {}, ppmOf(image)));
    case PictureKind::Targa:
      return writeBytes(path, runTool(QStringLiteral("pamtotga"), {QStringLiteral("-rgb")}, ppmOf(image)));
    default: return false;
  }
}

// PCX, TIFF and Targa are turned into a PNM by Netpbm, which QImage then parses; other kinds are
// read by Qt. A failing tool yields empty bytes and so a null image. The result is brought to
// RGB32 to be comparable with the other fixtures.
QImage DecodeIndependently(const QString &path, int kind) {
  QString tool;
  if (kind == PictureKind::Pcx) tool = QStringLiteral("pcxtoppm");
  if (kind == PictureKind::Tiff) tool = QStringLiteral("tifftopnm");
  if (kind == PictureKind::Targa) tool = QStringLiteral("tgatoppm");
  if (tool.isEmpty()) return QImageReader(path).read().convertToFormat(QImage::Format_RGB32);
  return QImage::fromData(runTool(tool, {path}, {})).convertToFormat(QImage::Format_RGB32);
}

// Splices single-frame GIFs into one stream: a shared header, then for each frame a control block,
// its image descriptor, its colour table and its compressed data. Any frame that can't be written
// or read back makes the whole result empty. The delay is in hundredths of a second.
QByteArray AnimatedGif(const QList<QImage> &frames, int delay) {
  QTemporaryDir dir;
  QByteArray out("GIF89a");
  for (int n = 0; n < frames.size(); ++n) {
    // Each frame is written as a GIF of its own, whose image block is taken over with its colour
    // table made local.
    GlobalBlockOwner dib(QImageToDIB(frames[n], 8));
    const QString path = dir.filePath(QStringLiteral("f%1.gif").arg(n));
    CGifWriter writer(dib.get());
    if (!writer.ready() || !writer.finish_output_gif(path, false)) return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray g = f.readAll();
    const int packed = std::uint8_t(g[10]);
    // Bit 7 tells whether there is a global table, and the low three bits give its size: for a
    // value of 7, 3 << 8 = 768 bytes, or 256 RGB entries.
    const int tableBytes = (packed & 0x80) ? 3 << ((packed & 7) + 1) : 0;
    const QByteArray table = g.mid(13, tableBytes);
    // The table follows 6 bytes of signature and 7 of screen descriptor. From there the loop skips
    // ahead to the comma that starts the image descriptor.
    qsizetype pos = 13 + tableBytes;
    while (pos < g.size() && g[pos] != ',') ++pos;
    const QByteArray descriptor = g.mid(pos, 10);
    const QByteArray data = g.mid(pos + 10, g.size() - 1 - (pos + 10));  // up to the trailer
    if (n == 0) {
      out.append(g.mid(6, 4));  // the screen's size: the first frame's
      out.append(char(0x70));   // no global table
      out.append(char(0));
      out.append(char(0));
    }
    out.append("\x21\xF9\x04", 3);
    out.append(char(1 << 2));  // leave the frame in place
    putU16(out, delay);
    out.append(char(0));
    out.append(char(0));
    QByteArray d = descriptor;
    // Sets the local table flag and carries over the size bits, which must match the table
    // appended next, or a decoder would take the compressed data from the wrong offset.
    d[9] = char(0x80 | (packed & 7));
    out.append(d);
    out.append(table);
    out.append(data);
  }
  out.append(';');
  return out;
}

// Writes one directory per page as 8-bit RGB. Orientation is only recorded as a tag, the rows
// being stored unturned, and pages beyond the end of the orientations list get no such tag.
bool WriteMultiPageTiff(const QString &path, const QList<QImage> &pages, const QList<int> &orientations) {
  TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!tif) return false;
  for (int i = 0; i < pages.size(); ++i) {
    const QImage rgb = pages[i].convertToFormat(QImage::Format_RGB888);
    // Tags belong to the current directory, so all are set again for each page, and before its
    // first scanline, since libtiff derives the row layout from them.
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, i, int(pages.size()));
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, rgb.width());
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rgb.height());
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
    if (i < orientations.size()) TIFFSetField(tif, TIFFTAG_ORIENTATION, std::uint16_t(orientations[i]));
    for (int y = 0; y < rgb.height(); ++y)
      if (TIFFWriteScanline(tif, const_cast<uchar *>(rgb.constScanLine(y)), std::uint32_t(y), 0) < 0) {
        TIFFClose(tif);
        return false;
      }
    TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  return true;
}

// The pixels are stored as given; the orientation goes only into the Exif segment, so turning the
// picture is left to the reader.
bool WriteCameraJpeg(const QString &path, const QImage &stored, int orientation) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpg");
  writer.setQuality(95);
  if (!writer.write(stored)) return false;
  testing_support::ExifFixture exif;
  exif.orientation = orientation;
  return writeBytes(path, testing_support::WithExifSegment(jpeg, testing_support::ExifSegment(exif)));
}

// Builds the records first, because the header needs their total size, then joins placeable
// header, metafile header and records.
QByteArray PlaceableMetafile(int width, int height, const QList<MetafileRect> &rects) {
  QByteArray records;
  // Record sizes count 16-bit words. The pen is the longest here with 3 + 5 = 8; brush and
  // rectangle records take 7. A longer record type would need this raised.
  int maxRecord = 8;
  auto record = [&](int function, const QList<int> &words) {
    // The 3 covers the size field's two words and the function word.
    putU32(records, std::uint32_t(3 + words.size()));
    putU16(records, function);
    for (int w : words) putU16(records, w);
  };
  record(0x020B, {0, 0});           // window origin
  record(0x020C, {height, width});  // window extent
  record(0x02FA, {5, 0, 0, 0, 0});  // a null pen, object 0
  record(0x012D, {0});
  for (const MetafileRect &r : rects) {
    // Metafile colours hold red in the lowest byte, the reverse of QRgb: red 1, green 2, blue 3
    // becomes 0x030201.
    const std::uint32_t colour =
        std::uint32_t(qRed(r.colour)) | (std::uint32_t(qGreen(r.colour)) << 8) | (std::uint32_t(qBlue(r.colour)) << 16);
    record(0x02FC, {0, int(colour & 0xFFFF), int(colour >> 16), 0});  // a solid brush, object 1
    record(0x012D, {1});
    // A rectangle drawn with a null pen fills one unit less to the right and bottom.
    record(0x041B, {r.rect.bottom() + 2, r.rect.right() + 2, r.rect.top(), r.rect.left()});
    // Deleting the brush frees slot 1 for the next one, so the header's object count of 2 holds
    // for any number of rectangles.
    record(0x01F0, {1});
  }
  record(0x0000, {});  // end of file
  QByteArray header;
  putU16(header, 1);
  putU16(header, 9);
  putU16(header, 0x0300);
  // In words again, counting the 18-byte header but not the placeable one.
  putU32(header, std::uint32_t((18 + records.size()) / 2));
  putU16(header, 2);
  putU32(header, std::uint32_t(maxRecord));
  putU16(header, 0);
  QByteArray placeable;
  putU32(placeable, 0x9AC6CDD7u);
  putU16(placeable, 0);
  putU16(placeable, 0);
  putU16(placeable, 0);
  putU16(placeable, width);
  putU16(placeable, height);
  putU16(placeable, 96);
  putU32(placeable, 0);
  int checksum = 0;
  // XOR of the ten words written so far, so it must come after all the other fields.
  for (int i = 0; i < 10; ++i) checksum ^= std::uint8_t(placeable[2 * i]) | (std::uint8_t(placeable[2 * i + 1]) << 8);
  putU16(placeable, checksum);
  return placeable + header + records;
}

bool WriteJpegWithProfile(const QString &path, const QImage &image, const QByteArray &profile,
                          const QByteArray &sound) {
  GlobalBlockOwner dib(QImageToDIB(image, 24));
  std::vector<JpegMarker> markers = IccProfileMarkers(profile);
  if (!sound.isEmpty()) {
    // A FlashPix stream segment holding the whole WAVE file.
    QByteArray d("FPXR", 4);
    d.append('\0').append('\0').append(char(2)).append('\0').append(char(1));
    d.append(QByteArray(4, '\0'));
    markers.push_back({0xE2, d + sound});
  }
  return dib && WriteJpegFile(dib.get(), path, &markers);
}

// Red and green primaries lie outside those of sRGB, so converting from this profile visibly
// changes saturated colours.
QByteArray WideGamutProfile() {
  const cmsCIExyY white = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.68, 0.32, 1.0}, {0.265, 0.69, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve *gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve *curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(gamma);
  cmsUInt32Number size = 0;
  // The first call, without a buffer, only reports the size needed; the second fills the array.
  cmsSaveProfileToMem(profile, nullptr, &size);
  QByteArray bytes(qsizetype(size), '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

QImage LcmsToSrgb(const QImage &image, const QByteArray &profile) {
  QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  cmsHPROFILE in = cmsOpenProfileFromMem(profile.constData(), cmsUInt32Number(profile.size()));
  cmsHPROFILE out = cmsCreate_sRGBProfile();
  cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  // Converts in place, which works because both sides use three bytes per pixel, and row by row
  // because of the row padding.
  for (int y = 0; y < rgb.height(); ++y)
    cmsDoTransform(t, rgb.scanLine(y), rgb.scanLine(y), cmsUInt32Number(rgb.width()));
  cmsDeleteTransform(t);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  return rgb.convertToFormat(QImage::Format_RGB32);
}

// Compares red, green and blue and ignores alpha. Sizes that differ or null images return false
// and leave both outputs untouched. For a 2 by 1 image with one channel off by 6, the maximum is 6
// and the mean 6 / (3 * 2 * 1) = 1.
bool CompareImages(const QImage &a, const QImage &b, int *maxDiff, double *meanDiff) {
  if (a.size() != b.size() || a.isNull()) return false;
  const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
  int worst = 0;
  double total = 0;
  for (int j = 0; j < x.height(); ++j) {
    const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(j));
    const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(j));
    for (int i = 0; i < x.width(); ++i) {
      const int d[3] = {std::abs(qRed(p[i]) - qRed(q[i])), std::abs(qGreen(p[i]) - qGreen(q[i])),
                        std::abs(qBlue(p[i]) - qBlue(q[i]))};
      for (int c : d) {
        worst = std::max(worst, c);
        total += c;
      }
    }
  }
  *maxDiff = worst;
  *meanDiff = total / (3.0 * x.width() * x.height());
  return true;
}

QImage ImageOf(HDIB dib) {
  return DIBToQImage(dib).convertToFormat(QImage::Format_RGB32);
}

// Remembers these settings of the global theApp so that a test may change them freely; the
// destructor puts them back however the scope is left. A setting missing from either list would
// leak into later tests.
AppSettingsScope::AppSettingsScope()
    : m_stretch(theApp.m_nStretchMode),
      m_optimize(theApp.m_nAutoOptimizeTh),
      m_thumbSize(theApp.m_nThumbSize),
      m_slideSize(theApp.m_nSlideSize),
      m_icmAvailable(theApp.m_bICMAvailable),
      m_icm(theApp.m_icm),
      m_plugins(theApp.m_plugins) {}

AppSettingsScope::~AppSettingsScope() {
  theApp.m_nStretchMode = m_stretch;
  theApp.m_nAutoOptimizeTh = m_optimize;
  theApp.m_nThumbSize = m_thumbSize;
  theApp.m_nSlideSize = m_slideSize;
  theApp.m_bICMAvailable = m_icmAvailable;
  theApp.m_icm = m_icm;
  theApp.m_plugins = m_plugins;
}

// Sets only path and kind; no pixels are loaded here.
std::unique_ptr<MyPicture> PictureRecord(const QString &path, int kind) {
  auto p = std::make_unique<MyPicture>();
  p->setFilePath(path);
  p->SetKind(kind);
  return p;
}

std::unique_ptr<MyPicture> MemoryPicture(const QImage &image, int bits) {
  auto p = std::make_unique<MyPicture>();
  p->SetKind(PictureKind::Untyped);
  p->hDIB = QImageToDIB(image, bits);
  // Size and depth are read back from the DIB rather than from the arguments, so the record's
  // fields agree with the bitmap it holds.
  LockedDIB d(p->hDIB);
  p->w = d.width();
  p->h = d.height();
  p->bpp = d.bitCount();
  return p;
}

}  // namespace pipeline_test
