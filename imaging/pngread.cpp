// The PNG reader: libpng decodes straight into the packed bitmap's rows where the layouts agree
// (palette, grey, RGB with the library's blue-green-red order); alpha pictures are composited
// against the background row by row. A picture wanted smaller is decoded to red, green, blue
// (and alpha) rows that are composited and handed to a row reducer one at a time.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include <png.h>

#include "imaging/codecreport.h"
#include "imaging/dibaccess.h"
#include "imaging/dibconvert.h"
#include "imaging/openfile.h"
#include "imaging/png.h"
#include "imaging/pngmessages.h"
#include "imaging/readcancel.h"
#include "imaging/readerkit.h"
#include "imaging/rowreducer.h"
#include "platform/progress.h"

namespace {

constexpr int kProgressMinRows = 800;
constexpr int kProgressStep = 20;
constexpr double kDisplayExponent = 2.2;
// Near the end of the input, image data is fetched in small pieces, so that a file cut short
// still gives every row whose bytes are there.
constexpr std::size_t kTailBytes = 64 * 1024;
constexpr std::size_t kTailReadBytes = 64;
// Deflate describes at most 258 bytes (one longest match) with two bits (one-bit length and
// distance codes): no stream expands more than 1032 times.
constexpr std::uint64_t kDeflateMaxExpansion = 1032;

enum class Stage { Init, Background, Decode, End };
enum class Mode { Direct, Widen2, Rgba, Reduced };

// One read. Plain data only: libpng may jump out of any call.
struct PngReadContext {
  PngMessages messages;  // first member: the error pointer libpng passes to the callbacks
  std::FILE *file;
  const unsigned char *data;
  std::size_t size;      // of the data, or of the file
  std::size_t pos;
  bool smallReads;
  std::uint64_t maxPixelBytes;
  Stage stage;
  const char *refusal;  // the reader's own reason to stop, when it stopped the library itself
  FileError::Kind refusalKind;
  png_structp png;
  png_infop info;
  png_uint_32 width, height;
  int depth, colorType;
  bool interlaced;
  HDIB dib;
  unsigned char *bits;
  std::size_t rowBytes;
  Mode mode;
  unsigned char background[3];  // red, green, blue
  png_bytep *rowPointers;       // malloc'ed
  unsigned char *buffer;        // malloc'ed: one row, or the whole picture for interlaced alpha
  bool wholeBuffer;
  std::size_t bufferRowBytes;
  png_uint_32 rowsComposited;
  png_uint_32 rowsRead;  // rows the library finished, one pass only
  bool progressShown;
  PngReadOptions *options;  // null: the whole picture
  RowReducer *reducer;            // owned by the caller of the read
  int factor;                     // above 1 once the picture is read reduced
};

PngReadContext *contextOf(png_structp png) { return static_cast<PngReadContext *>(png_get_error_ptr(png)); }

void readCallback(png_structp png, png_bytep out, std::size_t n) {
  auto *ctx = static_cast<PngReadContext *>(png_get_io_ptr(png));
  if (ctx->file) {
    if (std::fread(out, 1, n, ctx->file) != n) png_error(png, "Read Error");
  } else {
    if (ctx->size - ctx->pos < n) png_error(png, "Read Error");
    std::memcpy(out, ctx->data + ctx->pos, n);
  }
  ctx->pos += n;
  if (!ctx->smallReads && ctx->size - std::min(ctx->pos, ctx->size) < kTailBytes) {
    png_set_compression_buffer_size(png, kTailReadBytes);
    ctx->smallReads = true;
  }
}

[[noreturn]] void refuse(PngReadContext *ctx, const char *text, FileError::Kind kind = FileError::Corrupt) {
  ctx->refusal = text;
  ctx->refusalKind = kind;
  png_longjmp(ctx->png, 1);
}

void stopWhenCancelled(PngReadContext *ctx) {
  if (ReadCancelled()) refuse(ctx, "The PNG picture was not read to its end: it is no longer wanted.", FileError::Cancelled);
}

void rowCallback(png_structp png, png_uint_32 row, int pass) {
  PngReadContext *ctx = contextOf(png);
  ++ctx->rowsRead;
  if (ctx->progressShown && row > 0 && row % kProgressStep == 0) StepStatusProgress(kProgressStep);
  stopWhenCancelled(ctx);
}

unsigned char *dibRow(const PngReadContext *ctx, png_uint_32 y) {
  return ctx->bits + std::size_t(ctx->height - 1 - y) * ctx->rowBytes;
}

// Red, green, blue, alpha samples over the background, written blue, green, red.
void compositeRow(const PngReadContext *ctx, const unsigned char *src, unsigned char *dst) {
  for (png_uint_32 x = 0; x < ctx->width; ++x, src += 4, dst += 3) {
    const unsigned a = src[3];
    for (int c = 0; c < 3; ++c) {
      unsigned value;
      if (a == 255) {
        value = src[c];
      } else if (a == 0) {
        value = ctx->background[c];
      } else {
        const unsigned t = src[c] * a + ctx->background[c] * (255 - a) + 128;
        value = (t + t / 256) / 256;
      }
      dst[2 - c] = static_cast<unsigned char>(value);
    }
  }
}

// A reduced picture's row as the reducer takes it: red, green, blue (and alpha over the
// background) turned into blue, green, red.
void reducedRow(const PngReadContext *ctx, const unsigned char *src, int channels, unsigned char *dst) {
  // Alpha made from a palette's transparency is not the picture's own: a whole read ignores it.
  if (channels == 4 && (ctx->colorType & PNG_COLOR_MASK_ALPHA)) {
    compositeRow(ctx, src, dst);
    return;
  }
  for (png_uint_32 x = 0; x < ctx->width; ++x, src += channels, dst += 3) {
    dst[0] = src[2];
    dst[1] = src[1];
    dst[2] = src[0];
  }
}

// The whole factor a picture is reduced by while it is decoded (1: not reduced).
int reductionFactor(const PngReadContext *ctx) {
  if (!ctx->options || !ctx->options->sizeWanted || ctx->interlaced) return 1;
  int minWidth = 0, minHeight = 0;
  ctx->options->sizeWanted(int(ctx->width), int(ctx->height), &minWidth, &minHeight);
  if (minWidth <= 0 || minHeight <= 0) return 1;
  return RowReducer::FactorFor(int(ctx->width), int(ctx->height), minWidth, minHeight);
}

// 2-bit pixels widened to 4 bits, leftmost first, two to a byte.
void widenRow(const PngReadContext *ctx, unsigned char *row, unsigned char *scratch) {
  const std::size_t packed = (std::size_t(ctx->width) + 3) / 4;
  std::memcpy(scratch, row, packed);
  std::memset(row, 0, (std::size_t(ctx->width) + 1) / 2);
  for (png_uint_32 x = 0; x < ctx->width; ++x) {
    const unsigned v = (scratch[x / 4] >> (6 - 2 * (x % 4))) & 3;
    row[x / 2] |= static_cast<unsigned char>(x % 2 == 0 ? v << 4 : v);
  }
}

void readBackground(PngReadContext *ctx) {
  png_color_16p bg = nullptr;
  if (!png_get_valid(ctx->png, ctx->info, PNG_INFO_bKGD) || !png_get_bKGD(ctx->png, ctx->info, &bg) || !bg) return;
  if (ctx->depth == 16) {
    ctx->background[0] = static_cast<unsigned char>(bg->red >> 8);
    ctx->background[1] = static_cast<unsigned char>(bg->green >> 8);
    ctx->background[2] = static_cast<unsigned char>(bg->blue >> 8);
  } else if ((ctx->colorType & PNG_COLOR_MASK_COLOR) || ctx->depth == 8) {
    ctx->background[0] = static_cast<unsigned char>(bg->red);
    ctx->background[1] = static_cast<unsigned char>(bg->green);
    ctx->background[2] = static_cast<unsigned char>(bg->blue);
  } else {
    const unsigned grey = bg->gray;
    const unsigned scaled = ctx->depth == 1 ? (grey ? 255 : 0) : ctx->depth == 2 ? grey * 85 : grey * 17;
    ctx->background[0] = ctx->background[1] = ctx->background[2] = static_cast<unsigned char>(std::min(scaled, 255u));
  }
}

int bitCountFor(int colorType, int depth) {
  if (colorType & PNG_COLOR_MASK_COLOR && colorType != PNG_COLOR_TYPE_PALETTE) return 24;
  if (depth == 1) return 1;
  if (depth <= 4) return 4;
  return 8;
}

void fillColorTable(PngReadContext *ctx, RGBQUAD *table) {
  png_colorp palette = nullptr;
  int count = 0;
  if (png_get_PLTE(ctx->png, ctx->info, &palette, &count) && palette) {
    const int colors = 1 << (ctx->depth <= 1 ? 1 : ctx->depth <= 4 ? 4 : 8);
    for (int i = 0; i < count && i < colors; ++i) table[i] = RGBQUAD{palette[i].blue, palette[i].green, palette[i].red, 0};
  } else {
    FillGreyRamp(table, ctx->depth >= 8 ? 256 : 1 << ctx->depth, false);
  }
}

// The rows as red, green, blue (and alpha), each handed to the reducer as it comes; called from
// decode, whose jump buffer it shares.
bool decodeReduced(PngReadContext *ctx) {
  png_structp png = ctx->png;
  png_infop info = ctx->info;
  ctx->mode = Mode::Reduced;
  // The same pixels as a whole read gives, only in colour: transparency is not expanded (a whole
  // read shows a palette's or a grey picture's colours as they are) and grey alpha is dropped.
  png_set_palette_to_rgb(png);
  png_set_expand_gray_1_2_4_to_8(png);
  if (ctx->colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  const int channels = png_get_channels(png, info);
  const std::size_t libRowBytes = png_get_rowbytes(png, info);
  if ((channels != 3 && channels != 4) || libRowBytes < std::size_t(ctx->width) * std::size_t(channels))
    refuse(ctx, "Unable to decode PNG image");
  if (!ctx->reducer->start(int(ctx->width), int(ctx->height), ctx->factor))
    refuse(ctx, "rpng_win_create_window error", FileError::TooLarge);
  // One row as the library gives it, then as the reducer takes it.
  ctx->buffer = static_cast<unsigned char *>(std::malloc(libRowBytes + std::size_t(ctx->width) * 3));
  if (!ctx->buffer) refuse(ctx, "rpng_win_create_window error", FileError::TooLarge);
  unsigned char *bgr = ctx->buffer + libRowBytes;
  for (png_uint_32 y = 0; y < ctx->height; ++y) {
    stopWhenCancelled(ctx);
    png_read_row(png, ctx->buffer, nullptr);
    reducedRow(ctx, ctx->buffer, channels, bgr);
    ctx->reducer->addRow(bgr);
    ctx->rowsComposited = y + 1;
  }
  ctx->stage = Stage::End;
  png_read_end(png, nullptr);
  return true;
}

// The stages of one read; false when libpng or the reader stopped it (ctx->stage tells where).
bool decode(PngReadContext *ctx) {
  png_structp png = ctx->png;
  png_infop info = ctx->info;
  if (setjmp(png_jmpbuf(png))) return false;
  ctx->stage = Stage::Init;
  png_set_user_limits(png, png_uint_32(kMaxDibDimension), png_uint_32(kMaxDibDimension));
  png_set_chunk_cache_max(png, kMaxPngCachedChunks);
  png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
  png_set_read_fn(png, ctx, readCallback);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  int interlace = 0;
  png_get_IHDR(png, info, &ctx->width, &ctx->height, &ctx->depth, &ctx->colorType, &interlace, nullptr, nullptr);
  ctx->interlaced = interlace != PNG_INTERLACE_NONE;
  ctx->factor = ctx->reducer ? reductionFactor(ctx) : 1;
  const bool reduced = ctx->factor > 1;
  if (ctx->options) ctx->options->wholeBitCount = bitCountFor(ctx->colorType, ctx->depth);
  const int bitCount = reduced ? 24 : bitCountFor(ctx->colorType, ctx->depth);
  std::uint64_t rowBytes = 0, pixelBytes = 0;
  const std::uint64_t limit = ctx->maxPixelBytes ? ctx->maxPixelBytes : kMaxDibPixelBytes;
  // A large picture must also be backed by the bytes present: what is compressed is the filtered
  // samples, a filter byte in front of each row.
  const std::uint64_t sampleBits = std::uint64_t(ctx->width) * png_get_channels(png, info) * std::uint64_t(ctx->depth);
  const std::uint64_t filtered = std::uint64_t(ctx->height) * (1 + (sampleBits + 7) / 8);
  const std::uint64_t fewest = filtered / kDeflateMaxExpansion;  // the fewest bytes that hold them
  // A picture read reduced is never held whole: only the reduced one has to fit.
  std::uint64_t heldBytes = 0;
  if (!DIBSizeIsSane(ctx->width, ctx->height, bitCount, &rowBytes, &pixelBytes) ||
      !DIBSizeIsSane((ctx->width + ctx->factor - 1) / ctx->factor, (ctx->height + ctx->factor - 1) / ctx->factor,
                     bitCount, nullptr, &heldBytes) ||
      heldBytes > limit || !DIBPixelBytesBacked(pixelBytes, ctx->size, DIBExpansionOver(pixelBytes, fewest)))
    refuse(ctx, "The PNG picture is too large to be loaded.", FileError::TooLarge);

  if (ctx->height > kProgressMinRows) {
    BeginStatusProgress(int(ctx->height));
    ctx->progressShown = true;
  }
  png_set_read_status_fn(png, rowCallback);

  ctx->stage = Stage::Background;
  readBackground(ctx);

  ctx->stage = Stage::Decode;
  if (ctx->depth == 16) png_set_strip_16(png);
  double fileGamma = 0;
  if (png_get_gAMA(png, info, &fileGamma) && fileGamma > 0) png_set_gamma(png, kDisplayExponent, fileGamma);
  if (reduced) return decodeReduced(ctx);
  if (ctx->colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_strip_alpha(png);
  if (ctx->colorType == PNG_COLOR_TYPE_RGB) png_set_bgr(png);
  if (ctx->interlaced) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t libRowBytes = png_get_rowbytes(png, info);
  const int channels = png_get_channels(png, info);

  ctx->mode = channels == 4 ? Mode::Rgba : (ctx->depth == 2 ? Mode::Widen2 : Mode::Direct);
  // The passes of an interlaced picture are laid over what the rows hold, so those rows start
  // out zeroed; every other row is written whole (or zeroed when the file ends before it).
  const bool overlaid = ctx->interlaced && ctx->mode != Mode::Rgba;
  ctx->dib = AllocateDIB(ctx->width, ctx->height, bitCount, overlaid ? DIBRows::Zeroed : DIBRows::Written);
  if (!ctx->dib) refuse(ctx, "rpng_win_create_window error", FileError::TooLarge);
  auto *header = static_cast<BITMAPINFOHEADER *>(GlobalLock(ctx->dib));
  ctx->bits = DIBBitsPointer(header);
  codec::AdviseLargeWrite(ctx->bits, std::size_t(pixelBytes));
  ctx->rowBytes = std::size_t(rowBytes);
  if (bitCount <= 8) fillColorTable(ctx, reinterpret_cast<RGBQUAD *>(header + 1));

  if ((channels == 4 && bitCount != 24) || (channels == 2) || (ctx->mode != Mode::Rgba && libRowBytes > ctx->rowBytes))
    refuse(ctx, "Unable to decode PNG image");
  if (ctx->mode == Mode::Rgba) {
    ctx->bufferRowBytes = libRowBytes;
    ctx->wholeBuffer = ctx->interlaced;
    const std::size_t rows = ctx->wholeBuffer ? ctx->height : 1;
    ctx->buffer = static_cast<unsigned char *>(std::calloc(rows, libRowBytes));
    if (!ctx->buffer) refuse(ctx, "rpng_win_create_window error", FileError::TooLarge);
  } else {
    ctx->buffer = static_cast<unsigned char *>(std::malloc(ctx->rowBytes));
    if (!ctx->buffer) refuse(ctx, "rpng_win_create_window error", FileError::TooLarge);
  }
  if (ctx->mode == Mode::Rgba && !ctx->wholeBuffer) {
    // One row at a time: decode it, then lay it over the background into the picture.
    for (png_uint_32 y = 0; y < ctx->height; ++y) {
      stopWhenCancelled(ctx);
      png_read_row(png, ctx->buffer, nullptr);
      compositeRow(ctx, ctx->buffer, dibRow(ctx, y));
      ctx->rowsComposited = y + 1;
    }
  } else {
    ctx->rowPointers = static_cast<png_bytep *>(std::malloc(sizeof(png_bytep) * ctx->height));
    if (!ctx->rowPointers) refuse(ctx, "rpng_win_create_window error", FileError::TooLarge);
    for (png_uint_32 y = 0; y < ctx->height; ++y)
      ctx->rowPointers[y] = ctx->mode == Mode::Rgba ? ctx->buffer + std::size_t(y) * libRowBytes : dibRow(ctx, y);
    // The library keeps the unused low bits of a row's last byte as it finds them.
    if (ctx->mode == Mode::Direct && !overlaid && bitCount < 8 && libRowBytes > 0)
      for (png_uint_32 y = 0; y < ctx->height; ++y) ctx->rowPointers[y][libRowBytes - 1] = 0;
    ctx->rowsRead = 0;
    png_read_image(png, ctx->rowPointers);
  }
  ctx->stage = Stage::End;
  png_read_end(png, nullptr);
  return true;
}

// Zeroes the rows a cut file never reached, in a picture whose rows were not zeroed first.
void zeroRowsNotRead(PngReadContext *ctx) {
  if (ctx->mode == Mode::Reduced) return;  // the reducer's rows start zeroed
  png_uint_32 done = ctx->height;
  if (ctx->mode == Mode::Rgba && !ctx->wholeBuffer)
    done = ctx->rowsComposited;
  else if (ctx->mode != Mode::Rgba && !ctx->interlaced)
    done = ctx->rowsRead;
  for (png_uint_32 y = done; y < ctx->height; ++y) std::memset(dibRow(ctx, y), 0, ctx->rowBytes);
}

// What the decode left in the library's layout, turned into the picture's.
void finishRows(PngReadContext *ctx) {
  if (ctx->mode == Mode::Widen2 && ctx->buffer) {
    for (png_uint_32 y = 0; y < ctx->height; ++y) widenRow(ctx, dibRow(ctx, y), ctx->buffer);
  } else if (ctx->mode == Mode::Rgba && ctx->wholeBuffer && ctx->buffer) {
    for (png_uint_32 y = 0; y < ctx->height; ++y)
      compositeRow(ctx, ctx->buffer + std::size_t(y) * ctx->bufferRowBytes, dibRow(ctx, y));
  }
}

void reportOnce(const PngReadContext *ctx, const char *text, FileError::Kind kind = FileError::Corrupt) {
  if (!ctx->messages.reported) ReportReaderError(*ctx->messages.path, kind, QString::fromLatin1(text));
}

HDIB readPng(PngReadContext *ctx, PictureExtras *extras) {
  unsigned char signature[8];
  bool haveSignature;
  if (ctx->file) {
    haveSignature = std::fread(signature, 1, 8, ctx->file) == 8;
  } else {
    haveSignature = ctx->size >= 8;
    if (haveSignature) std::memcpy(signature, ctx->data, 8);
  }
  ctx->pos = 8;
  if (!haveSignature || png_sig_cmp(signature, 0, 8) != 0) {
    reportOnce(ctx, "Not a PNG file: incorrect signature", FileError::Unsupported);
    return nullptr;
  }
  ctx->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, ctx, PngErrorCallback, PngWarningCallback);
  if (ctx->png) ctx->info = png_create_info_struct(ctx->png);
  if (!ctx->png || !ctx->info) {
    if (ctx->png) png_destroy_read_struct(&ctx->png, nullptr, nullptr);
    reportOnce(ctx, "Insufficient memory", FileError::TooLarge);
    return nullptr;
  }
  const bool ok = decode(ctx);
  bool keep = ok;
  if (!ok) {
    if (ctx->refusal) {
      reportOnce(ctx, ctx->refusal, ctx->refusalKind);
    } else {
      switch (ctx->stage) {
        case Stage::Init: reportOnce(ctx, "Bad IHDR (libpng longjmp)"); break;
        case Stage::Background: reportOnce(ctx, "libpng error while checking for background color"); break;
        case Stage::Decode:
          // A file that ends early keeps the rows decoded so far.
          keep = ctx->messages.partial && (ctx->dib || ctx->mode == Mode::Reduced);
          if (!keep) reportOnce(ctx, "Unable to decode PNG image");
          break;
        case Stage::End: keep = true; break;  // the picture is complete; the error was reported
      }
    }
  }
  if (ctx->mode == Mode::Reduced) {
    ctx->dib = ctx->reducer->finish();
    if (ctx->dib) ctx->bits = DIBBitsPointer(GlobalLock(ctx->dib));
  }
  HDIB dib = ctx->dib;
  if (keep && dib) {
    zeroRowsNotRead(ctx);
    finishRows(ctx);
    png_bytep alpha = nullptr;
    int count = 0;
    if (extras && ctx->colorType == PNG_COLOR_TYPE_PALETTE && ctx->mode != Mode::Reduced && png_get_valid(ctx->png, ctx->info, PNG_INFO_tRNS) &&
        png_get_tRNS(ctx->png, ctx->info, &alpha, &count, nullptr) && alpha) {
      for (int i = 0; i < count; ++i)
        if (alpha[i] == 0) {
          extras->transparentIndex = i;
          break;
        }
    }
  }
  png_destroy_read_struct(&ctx->png, &ctx->info, nullptr);
  std::free(ctx->rowPointers);
  std::free(ctx->buffer);
  if (dib) GlobalUnlock(dib);
  if (!keep && dib) {
    GlobalFree(dib);
    dib = nullptr;
  }
  return dib;
}

// size: of the data, or what the file holds from the reading position on; path names the file in
// the reports (empty for bytes in memory).
HDIB runRead(std::FILE *file, const unsigned char *data, std::size_t size, std::uint64_t maxPixelBytes,
             PictureExtras *extras, const QString &path, PngReadOptions *options = nullptr) {
  if (extras) extras->clear();
  auto ctx = std::make_unique<PngReadContext>();
  std::memset(static_cast<void *>(ctx.get()), 0, sizeof(PngReadContext));
  RowReducer reducer;
  ctx->options = options;
  ctx->reducer = options && options->sizeWanted ? &reducer : nullptr;
  ctx->factor = 1;
  ctx->file = file;
  ctx->data = data;
  ctx->size = size;
  ctx->maxPixelBytes = maxPixelBytes;
  ctx->messages.path = &path;
  HDIB dib = readPng(ctx.get(), extras);
  if (ctx->progressShown) EndStatusProgress();
  return dib;
}

HDIB readPngFile(const QString &path, qint64 offset, PngReadOptions *options, PictureExtras *extras) {
  QString error;
  std::FILE *file = OpenPictureStream(path, &error);
  if (file && offset != 0 && ::fseeko(file, off_t(offset), SEEK_SET) != 0) {
    error = QString::fromLocal8Bit(std::strerror(errno));
    std::fclose(file);
    file = nullptr;
  }
  if (!file) {
    if (extras) extras->clear();
    ReportCodecError(nullptr, QStringLiteral("Can't open PNG file: %1").arg(error));
    return nullptr;
  }
  struct stat st;
  const std::size_t size = ::fstat(::fileno(file), &st) == 0 && st.st_size > offset ? std::size_t(st.st_size - offset) : 0;
  HDIB dib = runRead(file, nullptr, size, 0, extras, path, options);
  std::fclose(file);
  return dib;
}

}  // namespace

bool LooksLikePng(const unsigned char *head, std::size_t size) {
  return size >= 8 && png_sig_cmp(head, 0, 8) == 0;
}

HDIB ReadPngMemory(const unsigned char *data, std::size_t size, PictureExtras *extras, std::uint64_t maxPixelBytes) {
  return runRead(nullptr, data ? data : reinterpret_cast<const unsigned char *>(""), data ? size : 0, maxPixelBytes,
                 extras, QString());
}

HDIB ReadPngFile(const QString &path, qint64 offset, PictureExtras *extras) {
  return readPngFile(path, offset, nullptr, extras);
}

HDIB ReadPngFile(const QString &path, PngReadOptions &options, PictureExtras *extras) {
  return readPngFile(path, options.offset, &options, extras);
}

