// The TIFF reader: pages of the common layouts are decoded strip by strip (or tile row by tile
// row) and converted row by row into the packed bitmap; the rest goes through libtiff's RGBA
// conversion in bands.

#include <cstring>
#include <memory>
#include <vector>

#include "imaging/dibaccess.h"
#include "imaging/dibconvert.h"
#include "imaging/jpeg.h"
#include "imaging/orientation.h"
#include "imaging/readcancel.h"
#include "imaging/readerkit.h"
#include "imaging/tiff.h"
#include "imaging/tiffstream.h"
#include "platform/progress.h"

namespace {

constexpr int kProgressMinRows = 800;
constexpr int kProgressStep = 10;
constexpr std::uint32_t kRgbaBandRows = 64;
// A strip larger than this is read scanline by scanline.
constexpr tmsize_t kMaxStripBuffer = 64 << 20;

enum class Kind { Grey, Palette, Rgb, Cmyk, Rgba };

// 16-bit samples to 8 bits: every 16-bit sample, grey or colour, keeps its high byte, as PNG's do.
inline unsigned char from16(std::uint16_t v) { return static_cast<unsigned char>(v >> 8); }

// What one stored byte of the codecs below may stand for at most. Zstandard's largest is a run
// block (four bytes for 128 KiB), LZMA's lies below it (its probabilities stop at 2017/2048); the
// codecs whose format sets no bound at all (WebP, LERC, JBIG, and any libtiff does not know) are
// held to the same, so that a page over 256 MiB needs at least 8 KiB of data for each 256 MiB.
constexpr std::uint64_t kMaxTiffOtherExpansion = 32768;

// The most bytes of samples one stored byte can describe, by compression. rowBytes: the samples of
// one row.
std::uint64_t maxExpansionOf(std::uint16_t compression, std::uint64_t rowBytes) {
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    // A run of 128 equal bytes takes two.
    case COMPRESSION_PACKBITS: return 64;
    // A code of at least 9 bits stands for at most 4096 bytes.
    case COMPRESSION_LZW: return 4096 * 8 / 9;
    // Two bits for a longest match of 258 bytes.
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032;
    // A fax row costs at least one bit (in two-dimensional coding, a row equal to the one above).
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return 8 * std::max<std::uint64_t>(rowBytes, 1);
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: return kMaxJpegHuffmanExpansion;
    default: return kMaxTiffOtherExpansion;
  }
}

class PageReader {
 public:
  PageReader(TIFF *tif, TiffMessages *messages, std::uint64_t maxPixelBytes)
      : m_tif(tif), m_messages(messages), m_maxPixelBytes(maxPixelBytes ? maxPixelBytes : kMaxDibPixelBytes) {}

  // The current page, or NULL; a reason of our own goes to the error sink unless libtiff
  // reported one already.
  HDIB read();
  // How the page read last is turned for showing (its Orientation tag).
  int orientation() const { return m_orientation; }

 private:
  bool describe();
  bool backedByFile(std::uint64_t pixelBytes) const;
  void fillColorTable(RGBQUAD *table) const;
  void convertRow(const unsigned char *scan, unsigned char *out) const;
  bool readRows();
  bool readStrips();
  bool readTiles();
  bool readRgba();
  unsigned char *dibRow(std::uint32_t y) const { return m_bits + std::size_t(m_height - 1 - y) * m_rowBytes; }
  // Counts rows for the progress bar; false once the read is no longer wanted.
  bool rowsDone(std::uint32_t count);
  HDIB fail(const char *reason, FileError::Kind kind = FileError::Corrupt);

  TIFF *m_tif;
  TiffMessages *m_messages;
  std::uint64_t m_maxPixelBytes;
  std::uint32_t m_width = 0, m_height = 0;
  std::uint16_t m_bps = 1, m_spp = 1, m_photometric = 0, m_planar = PLANARCONFIG_CONTIG;
  std::uint16_t m_compression = COMPRESSION_NONE;
  int m_orientation = kOrientNormal;
  Kind m_kind = Kind::Grey;
  int m_bitCount = 0;
  tmsize_t m_scanline = 0;
  unsigned char *m_bits = nullptr;
  std::size_t m_rowBytes = 0;
  std::uint32_t m_done = 0;
  bool m_progress = false;
};

HDIB PageReader::fail(const char *reason, FileError::Kind kind) {
  if (m_messages->errors == 0) ReportReaderError(m_messages->path, kind, QString::fromLatin1(reason));
  return nullptr;
}

bool PageReader::describe() {
  std::uint16_t sampleFormat = SAMPLEFORMAT_UINT, inkSet = INKSET_CMYK, orientation = ORIENTATION_TOPLEFT;
  m_compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(m_tif, TIFFTAG_BITSPERSAMPLE, &m_bps);
  TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLESPERPIXEL, &m_spp);
  TIFFGetFieldDefaulted(m_tif, TIFFTAG_PLANARCONFIG, &m_planar);
  TIFFGetFieldDefaulted(m_tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  TIFFGetFieldDefaulted(m_tif, TIFFTAG_INKSET, &inkSet);
  TIFFGetFieldDefaulted(m_tif, TIFFTAG_COMPRESSION, &m_compression);
  TIFFGetFieldDefaulted(m_tif, TIFFTAG_ORIENTATION, &orientation);
  m_orientation = IsPictureOrientation(orientation) ? int(orientation) : int(kOrientNormal);
  if (!TIFFGetField(m_tif, TIFFTAG_PHOTOMETRIC, &m_photometric))
    m_photometric = m_spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  // JPEG-compressed YCbCr pages are turned into RGB by the codec itself.
  if (m_photometric == PHOTOMETRIC_YCBCR && m_compression == COMPRESSION_JPEG && m_bps == 8 &&
      TIFFSetField(m_tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
    m_photometric = PHOTOMETRIC_RGB;
  const bool contig = m_planar == PLANARCONFIG_CONTIG || m_spp == 1;
  const bool plain = sampleFormat == SAMPLEFORMAT_UINT || sampleFormat == SAMPLEFORMAT_VOID;
  const bool byteSamples = m_bps == 8 || m_bps == 16;
  m_kind = Kind::Rgba;
  if (plain && contig) {
    switch (m_photometric) {
      case PHOTOMETRIC_MINISWHITE:
      case PHOTOMETRIC_MINISBLACK:
        if (m_spp == 1 ? (m_bps == 1 || m_bps == 2 || m_bps == 4 || byteSamples) : byteSamples) m_kind = Kind::Grey;
        break;
      case PHOTOMETRIC_PALETTE:
        if (m_spp == 1 && (m_bps == 1 || m_bps == 2 || m_bps == 4 || m_bps == 8)) m_kind = Kind::Palette;
        break;
      case PHOTOMETRIC_RGB:
        if (m_spp >= 3 && byteSamples) m_kind = Kind::Rgb;
        break;
      case PHOTOMETRIC_SEPARATED:
        if (inkSet == INKSET_CMYK && m_spp >= 4 && byteSamples) m_kind = Kind::Cmyk;
        break;
      default:
        break;
    }
  }
  switch (m_kind) {
    case Kind::Grey:
    case Kind::Palette: m_bitCount = m_bps == 1 ? 1 : m_bps <= 4 ? 4 : 8; break;
    case Kind::Rgb: m_bitCount = m_spp == 4 ? 32 : 24; break;
    case Kind::Cmyk: m_bitCount = 32; break;
    case Kind::Rgba: m_bitCount = 24; break;
  }
  m_scanline = TIFFScanlineSize(m_tif);
  if (m_kind == Kind::Rgba) return true;
  // The row the converters read must be exactly what the tags describe, and of a sane size.
  const std::uint64_t expected = (std::uint64_t(m_width) * m_spp * m_bps + 7) / 8;
  return m_scanline > 0 && std::uint64_t(m_scanline) == expected && expected <= std::uint64_t(kMaxTiffSingleAlloc);
}

// A large page must be backed by the file: the bytes present, as far as the compression can expand
// them, must hold the page's samples.
bool PageReader::backedByFile(std::uint64_t pixelBytes) const {
  const std::uint64_t scanline = std::uint64_t(std::max<tmsize_t>(m_scanline, 0));
  std::uint64_t samples = std::uint64_t(m_height) * scanline;
  if (m_planar == PLANARCONFIG_SEPARATE) samples *= m_spp;
  const std::uint64_t codec = maxExpansionOf(m_compression, scanline);
  const std::uint64_t fewest = samples / codec;  // the fewest stored bytes of those samples
  const toff_t fileBytes = TIFFGetSizeProc(m_tif)(TIFFClientdata(m_tif));
  return DIBPixelBytesBacked(pixelBytes, fileBytes, DIBExpansionOver(pixelBytes, fewest));
}

void PageReader::fillColorTable(RGBQUAD *table) const {
  const int entries = 1 << std::min<int>(m_bps, 8);
  if (m_kind == Kind::Palette) {
    std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(m_tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) return;
    // Some programs store 8-bit values in the 16-bit colour map.
    bool eightBit = true;
    for (int i = 0; i < entries && eightBit; ++i) eightBit = red[i] < 256 && green[i] < 256 && blue[i] < 256;
    auto scale = [eightBit](std::uint16_t v) { return BYTE(eightBit ? v : unsigned(v) * 255 / 65535); };
    for (int i = entries - 1; i >= 0; --i) table[i] = RGBQUAD{scale(blue[i]), scale(green[i]), scale(red[i]), 0};
    return;
  }
  FillGreyRamp(table, entries, m_photometric == PHOTOMETRIC_MINISWHITE);
}

void PageReader::convertRow(const unsigned char *scan, unsigned char *out) const {
  const std::uint32_t w = m_width;
  const auto *wide = reinterpret_cast<const std::uint16_t *>(scan);  // 16-bit samples, machine order
  switch (m_kind) {
    case Kind::Grey:
    case Kind::Palette:
      if (m_bps == 2) {
        std::memset(out, 0, (std::size_t(w) + 1) / 2);
        for (std::uint32_t x = 0; x < w; ++x) {
          const unsigned v = (scan[x / 4] >> (6 - 2 * (x % 4))) & 3;
          out[x / 2] |= static_cast<unsigned char>(x % 2 == 0 ? v << 4 : v);
        }
      } else if (m_bps < 8 || (m_bps == 8 && m_spp == 1)) {
        std::memcpy(out, scan, (std::size_t(w) * m_bps + 7) / 8);
      } else if (m_bps == 8) {
        for (std::uint32_t x = 0; x < w; ++x) out[x] = scan[std::size_t(x) * m_spp];
      } else {
        // Grey keeps the high byte, as libtiff's own grey conversion does.
        for (std::uint32_t x = 0; x < w; ++x) out[x] = static_cast<unsigned char>(wide[std::size_t(x) * m_spp] >> 8);
      }
      break;
    case Kind::Rgb: {
      const int step = m_bitCount / 8;
      for (std::uint32_t x = 0; x < w; ++x, out += step) {
        const std::size_t s = std::size_t(x) * m_spp;
        if (m_bps == 8) {
          out[0] = scan[s + 2];
          out[1] = scan[s + 1];
          out[2] = scan[s];
        } else {
          out[0] = from16(wide[s + 2]);
          out[1] = from16(wide[s + 1]);
          out[2] = from16(wide[s]);
        }
        if (step == 4) out[3] = 0;
      }
      break;
    }
    case Kind::Cmyk:
      for (std::uint32_t x = 0; x < w; ++x, out += 4) {
        const std::size_t s = std::size_t(x) * m_spp;
        unsigned ink[4];
        for (int i = 0; i < 4; ++i) ink[i] = m_bps == 8 ? scan[s + i] : from16(wide[s + i]);
        const unsigned k = 255 - ink[3];
        out[0] = static_cast<unsigned char>(k * (255 - ink[2]) / 255);
        out[1] = static_cast<unsigned char>(k * (255 - ink[1]) / 255);
        out[2] = static_cast<unsigned char>(k * (255 - ink[0]) / 255);
        out[3] = 0;
      }
      break;
    case Kind::Rgba:
      break;
  }
}

bool PageReader::rowsDone(std::uint32_t count) {
  const std::uint32_t before = m_done / kProgressStep;
  m_done += count;
  if (m_progress && m_done / kProgressStep > before) StepStatusProgress(int(m_done / kProgressStep - before) * kProgressStep);
  return !ReadCancelled();
}

bool PageReader::readStrips() {
  std::uint32_t rowsPerStrip = m_height;
  TIFFGetFieldDefaulted(m_tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, m_height);
  const tmsize_t stripBytes = tmsize_t(rowsPerStrip) * m_scanline;
  if (stripBytes / m_scanline != tmsize_t(rowsPerStrip) || stripBytes > kMaxStripBuffer) {
    // A huge strip: the codec hands it out scanline by scanline.
    std::vector<unsigned char> scan(static_cast<std::size_t>(m_scanline));
    for (std::uint32_t y = 0; y < m_height; ++y) {
      if (TIFFReadScanline(m_tif, scan.data(), y, 0) < 0) return false;
      convertRow(scan.data(), dibRow(y));
      if (!rowsDone(1)) return false;
    }
    return true;
  }
  std::vector<unsigned char> strip(static_cast<std::size_t>(stripBytes));
  for (std::uint32_t y = 0; y < m_height; y += rowsPerStrip) {
    const std::uint32_t rows = std::min(rowsPerStrip, m_height - y);
    const tmsize_t want = tmsize_t(rows) * m_scanline;
    const tmsize_t got = TIFFReadEncodedStrip(m_tif, TIFFComputeStrip(m_tif, y, 0), strip.data(), want);
    if (got < 0) return false;
    // A strip that decodes short leaves zero rows, not the previous strip's.
    if (got < want) std::memset(strip.data() + got, 0, std::size_t(want - got));
    for (std::uint32_t r = 0; r < rows; ++r) convertRow(strip.data() + std::size_t(r) * std::size_t(m_scanline), dibRow(y + r));
    if (!rowsDone(rows)) return false;
  }
  return true;
}

bool PageReader::readTiles() {
  std::uint32_t tileWidth = 0, tileHeight = 0;
  if (!TIFFGetField(m_tif, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(m_tif, TIFFTAG_TILELENGTH, &tileHeight) ||
      tileWidth == 0 || tileHeight == 0)
    return false;
  const tmsize_t tileBytes = TIFFTileSize(m_tif);
  const tmsize_t tileRowBytes = TIFFTileRowSize(m_tif);
  if (tileBytes <= 0 || tileRowBytes <= 0 || tileBytes > kMaxTiffSingleAlloc) return false;
  const std::uint32_t bandRows = std::min(tileHeight, m_height);
  const std::size_t bandBytes = std::size_t(m_scanline) * bandRows;
  if (bandBytes / bandRows != std::size_t(m_scanline) || bandBytes > std::size_t(kMaxTiffSingleAlloc)) return false;
  std::vector<unsigned char> tile(static_cast<std::size_t>(tileBytes)), band(bandBytes);
  const std::uint64_t bitsPerPixel = std::uint64_t(m_bps) * m_spp;
  for (std::uint32_t y = 0; y < m_height; y += tileHeight) {
    const std::uint32_t rows = std::min(tileHeight, m_height - y);
    for (std::uint32_t x = 0; x < m_width; x += tileWidth) {
      if (TIFFReadEncodedTile(m_tif, TIFFComputeTile(m_tif, x, y, 0, 0), tile.data(), tileBytes) < 0) return false;
      // Tiles are a multiple of 16 pixels wide, so each starts on a whole byte of the scanline.
      const std::size_t at = std::size_t(x * bitsPerPixel / 8);
      const std::size_t take = std::min<std::size_t>(std::size_t(tileRowBytes), std::size_t(m_scanline) - at);
      for (std::uint32_t r = 0; r < rows; ++r)
        std::memcpy(band.data() + std::size_t(r) * std::size_t(m_scanline) + at,
                    tile.data() + std::size_t(r) * std::size_t(tileRowBytes), take);
    }
    for (std::uint32_t r = 0; r < rows; ++r) convertRow(band.data() + std::size_t(r) * std::size_t(m_scanline), dibRow(y + r));
    if (!rowsDone(rows)) return false;
  }
  return true;
}

bool PageReader::readRgba() {
  char message[1024] = "";
  TIFFRGBAImage image;
  if (!TIFFRGBAImageOK(m_tif, message) || !TIFFRGBAImageBegin(&image, m_tif, 1, message)) {
    if (m_messages->errors == 0) ReportReaderError(m_messages->path, QString::fromLocal8Bit(message));
    m_messages->errors++;
    return false;
  }
  // Rows in the file's own order, as the other layouts are read.
  image.req_orientation = image.orientation;
  // 16-bit samples keep their high byte here too (the library would round them).
  if (image.Bitdepth16To8)
    for (unsigned v = 0; v < 65536; ++v) image.Bitdepth16To8[v] = static_cast<std::uint8_t>(v >> 8);
  std::vector<std::uint32_t> raster(std::size_t(m_width) * std::min(kRgbaBandRows, m_height));
  bool ok = true;
  for (std::uint32_t y = 0; y < m_height && ok; y += kRgbaBandRows) {
    const std::uint32_t rows = std::min(kRgbaBandRows, m_height - y);
    image.row_offset = int(y);
    ok = TIFFRGBAImageGet(&image, raster.data(), m_width, rows) != 0;
    for (std::uint32_t r = 0; r < rows && ok; ++r) {
      unsigned char *out = dibRow(y + r);
      const std::uint32_t *in = raster.data() + std::size_t(r) * m_width;
      for (std::uint32_t x = 0; x < m_width; ++x, out += 3) {
        out[0] = static_cast<unsigned char>(TIFFGetB(in[x]));
        out[1] = static_cast<unsigned char>(TIFFGetG(in[x]));
        out[2] = static_cast<unsigned char>(TIFFGetR(in[x]));
      }
    }
    ok = ok && rowsDone(rows);
  }
  TIFFRGBAImageEnd(&image);
  return ok;
}

bool PageReader::readRows() {
  if (m_kind == Kind::Rgba) return readRgba();
  return TIFFIsTiled(m_tif) ? readTiles() : readStrips();
}

HDIB PageReader::read() {
  if (!TIFFGetField(m_tif, TIFFTAG_IMAGEWIDTH, &m_width) || !TIFFGetField(m_tif, TIFFTAG_IMAGELENGTH, &m_height))
    return fail("The TIFF page has no size.");
  if (!describe()) return fail("The TIFF page's layout is not supported.", FileError::Unsupported);
  std::uint64_t rowBytes = 0, pixelBytes = 0;
  if (!DIBSizeIsSane(m_width, m_height, m_bitCount, &rowBytes, &pixelBytes) || pixelBytes > m_maxPixelBytes ||
      !backedByFile(pixelBytes))
    return fail("The TIFF picture is too large to be loaded.", FileError::TooLarge);
  // Every layout below writes each row whole; a page that fails is dropped, never kept in part.
  GlobalBlockOwner dib(AllocateDIB(m_width, m_height, m_bitCount, DIBRows::Written));
  if (!dib) return fail("There is not enough memory to load the TIFF picture.", FileError::TooLarge);
  GlobalLocker<BITMAPINFOHEADER> header(dib.get());
  header->biXPelsPerMeter = header->biYPelsPerMeter = 2834;  // 72 dots per inch
  if (m_bitCount <= 8) fillColorTable(reinterpret_cast<RGBQUAD *>(header.get() + 1));
  m_bits = DIBBitsPointer(header.get());
  codec::AdviseLargeWrite(m_bits, std::size_t(pixelBytes));
  m_rowBytes = std::size_t(rowBytes);
  m_done = 0;
  m_progress = m_height > kProgressMinRows;
  if (m_progress) BeginStatusProgress(int(m_height));
  const bool ok = readRows();
  if (m_progress) EndStatusProgress();
  if (!ok && ReadCancelled())
    return fail("The TIFF picture was not read to its end: it is no longer wanted.", FileError::Cancelled);
  if (!ok) return fail("A strip or tile of the TIFF picture cannot be read.");
  return dib.release();
}

struct TiffCloser {
  void operator()(TIFF *tif) const { TIFFClose(tif); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// Reads page `page` (and with allPages the following pages of a multi-page file) from an open
// handle.
HDIB readPages(TIFF *tif, TiffMessages *messages, int page, bool allPages, PictureExtras *extras,
               std::uint64_t maxPixelBytes) {
  if (extras) extras->clear();
  if (!tif) return nullptr;
  if (page > 0 && !TIFFSetDirectory(tif, tdir_t(page))) {
    if (messages->errors == 0)
      ReportReaderError(messages->path, QStringLiteral("The TIFF file has no page %1.").arg(page + 1));
    return nullptr;
  }
  PageReader reader(tif, messages, maxPixelBytes);
  GlobalBlockOwner first(reader.read());
  if (first && extras) extras->orientation = reader.orientation();
  if (!first || !allPages || !extras) return first.release();
  std::vector<PictureFrameBits> frames;
  std::uint64_t total = GlobalSize(first.get());
  PictureFrameBits firstFrame;
  firstFrame.orientation = reader.orientation();
  firstFrame.bits.reset(DuplicateGlobal(first.get()));
  if (!firstFrame.bits) return first.release();
  frames.push_back(std::move(firstFrame));
  for (;;) {
    std::uint32_t subfileType = 0;
    TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &subfileType);
    if (!(subfileType & FILETYPE_PAGE) || !TIFFReadDirectory(tif)) break;
    if (int(frames.size()) >= kMaxTiffPages || total >= kMaxTiffFramesBytes) {
      ReportReaderWarning(messages->path,
                          QStringLiteral("Only the first %1 pages of the TIFF file were read.").arg(frames.size()));
      break;
    }
    // A page that cannot be read ends the pages; those read so far stay.
    PictureFrameBits next;
    next.bits.reset(reader.read());
    if (!next.bits) break;
    next.orientation = reader.orientation();
    total += GlobalSize(next.bits.get());
    frames.push_back(std::move(next));
  }
  if (frames.size() > 1) extras->frames = std::move(frames);
  return first.release();
}

}  // namespace

bool LooksLikeTiff(const unsigned char *head, std::size_t size) {
  if (size < 4) return false;
  const bool little = head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0;
  const bool big = head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43);
  return little || big;
}

HDIB ReadTiffFile(const QString &path, bool allPages, PictureExtras *extras) {
  TiffMessages messages;
  TiffHandle tif(OpenTiffFile(path, &messages));
  return readPages(tif.get(), &messages, 0, allPages, extras, 0);
}

HDIB ReadTiffPage(const QString &path, int page) {
  TiffMessages messages;
  TiffHandle tif(OpenTiffFile(path, &messages));
  return page < 0 ? nullptr : readPages(tif.get(), &messages, page, false, nullptr, 0);
}

int TiffPageCount(const QString &path) {
  TiffMessages messages;
  TiffHandle tif(OpenTiffFile(path, &messages));
  return tif ? int(TIFFNumberOfDirectories(tif.get())) : 0;
}

HDIB ReadTiffMemory(const unsigned char *data, std::size_t size, int page, bool allPages, PictureExtras *extras,
                    std::uint64_t maxPixelBytes) {
  TiffMessages messages;
  TiffMemoryStream stream{data, data ? size : 0, 0};
  TiffHandle tif(OpenTiffMemory(&stream, &messages));
  return page < 0 ? nullptr : readPages(tif.get(), &messages, page, allPages, extras, maxPixelBytes);
}
