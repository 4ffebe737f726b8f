// The JPEG reader: libjpeg decodes straight into the rows of the packed bitmap, bottom row last.

#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>

#include "imaging/codecreport.h"
#include "imaging/dibaccess.h"
#include "imaging/dibconvert.h"
#include "imaging/exif.h"
#include "imaging/jpeg.h"
#include "imaging/jpegerror.h"
#include <jerror.h>
#include "imaging/jpegmarkers.h"
#include "imaging/openfile.h"
#include "imaging/orientation.h"
#include "imaging/readcancel.h"
#include "imaging/readerkit.h"
#include "platform/progress.h"

namespace {

constexpr int kProgressMinRows = 800;   // taller pictures show progress
constexpr int kProgressStep = 10;
constexpr int kMaxZeroWords = 500;      // zero words skipped before the start of image
constexpr int kRowsPerCall = 16;
constexpr std::size_t kJpegStreamBuffer = 32 * 1024;

enum class Output { Grey, Bgr, Cmyk };

// One read: extends the library's decompression object so that the marker routines, which get
// only that object, reach the rest. Plain data only: the library may jump out of any call.
struct ReadContext {
  jpeg_decompress_struct cinfo;  // first member
  JpegErrorManager err;
  jpeg_progress_mgr progress;
  // Inputs.
  std::FILE *file;
  const unsigned char *data;
  std::size_t size;
  std::uint64_t inputBytes;  // from the start of image to the end of the file or data
  const JpegReadOptions *options;
  // Markers.
  unsigned char *markerBuffer;   // kMaxJpegMarkerData bytes, made for the first marker read
  App2Collector *app2;
  std::vector<JpegMarker> *kept;
  std::size_t keptBytes;
  bool headerRead;
  int orientation;  // of the first Exif segment; 0 when there is none
  // Output.
  HDIB dib;
  unsigned char *bits;
  std::size_t rowBytes;
  int width;
  int height;
  int rowsDone;
  bool progressShown;
  Output output;
  bool adobeInverted;
};

ReadContext *contextOf(j_decompress_ptr cinfo) { return reinterpret_cast<ReadContext *>(cinfo); }

int nextByte(j_decompress_ptr cinfo) {
  jpeg_source_mgr *src = cinfo->src;
  if (src->bytes_in_buffer == 0 && !(*src->fill_input_buffer)(cinfo)) return -1;
  src->bytes_in_buffer--;
  return *src->next_input_byte++;
}

// Reads one marker segment's data into the context's buffer; the length, or -1 when the input is
// suspended (never with the file and memory sources used here).
long readMarkerData(j_decompress_ptr cinfo) {
  const int hi = nextByte(cinfo);
  const int lo = hi < 0 ? -1 : nextByte(cinfo);
  if (lo < 0) return -1;
  const long n = ((long(hi) << 8) | lo) - 2;
  if (n <= 0) return 0;
  ReadContext *ctx = contextOf(cinfo);
  // Most files bring no marker that is read: the buffer is made when one is.
  if (!ctx->markerBuffer) ctx->markerBuffer = new (std::nothrow) unsigned char[kMaxJpegMarkerData];
  if (!ctx->markerBuffer)
    FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), "There is not enough memory to load the JPEG picture.", FileError::TooLarge);
  jpeg_source_mgr *src = cinfo->src;
  long done = 0;
  while (done < n) {
    if (src->bytes_in_buffer == 0 && !(*src->fill_input_buffer)(cinfo)) return -1;
    const long take = std::min<long>(n - done, long(src->bytes_in_buffer));
    std::memcpy(ctx->markerBuffer + done, src->next_input_byte, std::size_t(take));
    src->next_input_byte += take;
    src->bytes_in_buffer -= std::size_t(take);
    done += take;
  }
  return n;
}

void keepMarker(ReadContext *ctx, int code, long n) {
  if (!ctx->kept || ctx->keptBytes + std::size_t(n) > kMaxKeptMarkerBytes) return;
  try {
    ctx->kept->push_back({code, QByteArray(reinterpret_cast<const char *>(ctx->markerBuffer), qsizetype(n))});
    ctx->keptBytes += std::size_t(n);
  } catch (...) {
    // Out of memory: the marker is not kept, the picture still loads.
  }
}

boolean processApp2Marker(j_decompress_ptr cinfo) {
  const long n = readMarkerData(cinfo);
  if (n < 0) return FALSE;
  TRACEMS2(cinfo, 1, JTRC_MISC_MARKER, cinfo->unread_marker, int(n));
  ReadContext *ctx = contextOf(cinfo);
  if (n > 0) {
    try {
      ctx->app2->addSegment(ctx->markerBuffer, std::size_t(n));
    } catch (...) {
    }
    if (ctx->options->keepMarkers) keepMarker(ctx, cinfo->unread_marker, n);
  }
  return TRUE;
}

// APP1: the first Exif segment gives the picture's orientation.
boolean processApp1Marker(j_decompress_ptr cinfo) {
  const long n = readMarkerData(cinfo);
  if (n < 0) return FALSE;
  ReadContext *ctx = contextOf(cinfo);
  if (ctx->orientation == 0 && IsExifSegment(ctx->markerBuffer, std::size_t(n)))
    ctx->orientation = ExifOrientation(ctx->markerBuffer, std::size_t(n));
  if (n > 0 && ctx->options->keepMarkers) keepMarker(ctx, cinfo->unread_marker, n);
  return TRUE;
}

boolean processKeptMarker(j_decompress_ptr cinfo) {
  const long n = readMarkerData(cinfo);
  if (n < 0) return FALSE;
  if (n > 0) keepMarker(contextOf(cinfo), cinfo->unread_marker, n);
  return TRUE;
}

// Refuses files with an absurd number of scans, which would decode for minutes, and stops a read
// that is no longer wanted.
void progressMonitor(j_common_ptr cinfo) {
  auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxJpegScans) FailJpeg(cinfo, "The JPEG picture has too many scans to be decoded.");
  if (ReadCancelled())
    FailJpeg(cinfo, "The JPEG picture was not read to its end: it is no longer wanted.", FileError::Cancelled);
}

// CMYK samples (ink amounts, or their inverse when an Adobe marker says so) to blue, green, red
// and a zero byte, in place.
void cmykRowToBgr0(unsigned char *row, int width, bool inverted) {
  for (int x = 0; x < width; ++x) {
    unsigned char *p = row + 4 * std::size_t(x);
    int c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    p[0] = static_cast<unsigned char>(y * k / 255);
    p[1] = static_cast<unsigned char>(m * k / 255);
    p[2] = static_cast<unsigned char>(c * k / 255);
    p[3] = 0;
  }
}

void storeRows(ReadContext *ctx, int count) {
  for (int i = 0; i < count; ++i) {
    const int y = ctx->rowsDone + i;
    if (ctx->output == Output::Cmyk)
      cmykRowToBgr0(ctx->bits + std::size_t(ctx->height - 1 - y) * ctx->rowBytes, ctx->width, ctx->adobeInverted);
  }
  const int before = ctx->rowsDone / kProgressStep;
  ctx->rowsDone += count;
  if (ctx->progressShown && ctx->rowsDone / kProgressStep > before)
    StepStatusProgress((ctx->rowsDone / kProgressStep - before) * kProgressStep);
}

// The fewest bytes of coded data that describe every block of every component. A sequential
// Huffman-coded picture spends at least two codes on a block (its DC difference and the end of
// block), a progressive one at least one (its first DC scan; the AC bands may be left out); an
// arithmetic coder at its most confident needs one bit for 32768 such decisions.
std::uint64_t fewestCodedBytes(j_decompress_ptr cinfo) {
  std::uint64_t blocks = 0;
  for (int c = 0; c < cinfo->num_components; ++c)
    blocks += std::uint64_t(cinfo->comp_info[c].width_in_blocks) * cinfo->comp_info[c].height_in_blocks;
  const std::uint64_t decisions = blocks * (cinfo->progressive_mode ? 1 : 2);
  const std::uint64_t bits = cinfo->arith_code ? decisions / 32768 : decisions;
  return bits / 8;
}

// Skips up to 500 zero words in front of the start of image; returns where the JPEG begins.
std::size_t findStartOfImage(const unsigned char *data, std::size_t size) {
  if (size >= 2 && data[0] == 0 && data[1] == 0) {
    for (std::size_t i = 2, words = 0; words < kMaxZeroWords && i + 1 < size; i += 2, ++words)
      if (data[i] == 0xFF && data[i + 1] == 0xD8) return i;
  }
  return 0;
}

// The decode itself. Returns false when the library (or a limit) ended it; the message is then in
// ctx->err.lastMessage.
bool decode(ReadContext *ctx) {
  j_decompress_ptr cinfo = &ctx->cinfo;
  if (setjmp(ctx->err.jump)) return false;
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = kMaxJpegWorkMemory;
  jpeg_set_marker_processor(cinfo, JPEG_APP0 + 1, processApp1Marker);
  jpeg_set_marker_processor(cinfo, JPEG_APP0 + 2, processApp2Marker);
  if (ctx->options->keepMarkers) {
    for (int n = 3; n <= 15; ++n)
      if (n != 14) jpeg_set_marker_processor(cinfo, JPEG_APP0 + n, processKeptMarker);
    jpeg_set_marker_processor(cinfo, JPEG_COM, processKeptMarker);
  }
  if (ctx->file)
    jpeg_stdio_src(cinfo, ctx->file);
  else
    jpeg_mem_src(cinfo, ctx->data, static_cast<unsigned long>(ctx->size));
  jpeg_read_header(cinfo, TRUE);
  ctx->headerRead = true;

  if (cinfo->image_width > kMaxDibDimension || cinfo->image_height > kMaxDibDimension)
    FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), "The JPEG picture is too large to be loaded.", FileError::TooLarge);
  int bitCount = 24;
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
      cinfo->out_color_space = JCS_GRAYSCALE;
      ctx->output = Output::Grey;
      bitCount = 8;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo->out_color_space = JCS_CMYK;
      ctx->output = Output::Cmyk;
      ctx->adobeInverted = cinfo->saw_Adobe_marker;
      bitCount = 32;
      break;
    default:
      if (cinfo->num_components != 3)
        FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), "The JPEG picture has an unsupported number of colour components.");
      cinfo->out_color_space = JCS_EXT_BGR;
      ctx->output = Output::Bgr;
      break;
  }
  int minWidth = ctx->options->minWidth, minHeight = ctx->options->minHeight;
  if (ctx->options->sizeWanted)
    ctx->options->sizeWanted(int(cinfo->image_width), int(cinfo->image_height),
                             ctx->orientation ? ctx->orientation : kOrientNormal, &minWidth, &minHeight);
  if (minWidth > 0 && minHeight > 0) {
    cinfo->scale_num = unsigned(JpegScaleNumerator(int(cinfo->image_width), int(cinfo->image_height), minWidth, minHeight));
    cinfo->scale_denom = 8;
  }
  jpeg_calc_output_dimensions(cinfo);
  std::uint64_t rowBytes = 0, pixelBytes = 0;
  const std::uint64_t limit = ctx->options->maxPixelBytes ? ctx->options->maxPixelBytes : kMaxDibPixelBytes;
  if (!DIBSizeIsSane(cinfo->output_width, cinfo->output_height, bitCount, &rowBytes, &pixelBytes) || pixelBytes > limit)
    FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), "The JPEG picture is too large to be loaded.", FileError::TooLarge);
  // A large picture must be backed by the bytes present: a file cut short (whose missing rows the
  // library would fill) cannot claim gigabytes.
  const std::uint64_t fewest = fewestCodedBytes(cinfo);
  if (!DIBPixelBytesBacked(pixelBytes, ctx->inputBytes, DIBExpansionOver(pixelBytes, fewest)))
    FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), "The JPEG picture is too large to be loaded.", FileError::TooLarge);

  // The library writes every row; a decode that fails part-way zeroes the rows it did not reach.
  ctx->dib = AllocateDIB(cinfo->output_width, cinfo->output_height, bitCount, DIBRows::Written);
  if (!ctx->dib) FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), "There is not enough memory to load the JPEG picture.", FileError::TooLarge);
  auto *header = static_cast<BITMAPINFOHEADER *>(GlobalLock(ctx->dib));
  if (bitCount == 8) FillGreyRamp(reinterpret_cast<RGBQUAD *>(header + 1), 256, false);
  ctx->bits = DIBBitsPointer(header);
  codec::AdviseLargeWrite(ctx->bits, std::size_t(pixelBytes));
  ctx->rowBytes = std::size_t(rowBytes);
  ctx->width = int(cinfo->output_width);
  ctx->height = int(cinfo->output_height);

  ctx->progress.progress_monitor = progressMonitor;
  cinfo->progress = &ctx->progress;
  jpeg_start_decompress(cinfo);
  if (ctx->height > kProgressMinRows) {
    BeginStatusProgress(ctx->height);
    ctx->progressShown = true;
  }
  JSAMPROW rows[kRowsPerCall];
  while (cinfo->output_scanline < cinfo->output_height) {
    const int first = int(cinfo->output_scanline);
    const int want = std::min(kRowsPerCall, ctx->height - first);
    for (int i = 0; i < want; ++i) rows[i] = ctx->bits + std::size_t(ctx->height - 1 - first - i) * ctx->rowBytes;
    const int got = int(jpeg_read_scanlines(cinfo, rows, JDIMENSION(want)));
    storeRows(ctx, got);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

// path names the file in the reports (empty for bytes in memory).
// inputBytes: what the file or data holds from the start of image on.
HDIB readJpeg(std::FILE *file, const unsigned char *data, std::size_t size, std::uint64_t inputBytes,
              const JpegReadOptions &options, PictureExtras *extras, const QString &path) {
  App2Collector app2;
  std::vector<JpegMarker> kept;
  auto ctx = std::make_unique<ReadContext>();
  std::memset(static_cast<void *>(ctx.get()), 0, sizeof(ReadContext));
  ctx->cinfo.err = InitJpegErrorManager(&ctx->err);
  ctx->file = file;
  ctx->data = data;
  ctx->size = size;
  ctx->inputBytes = inputBytes;
  ctx->options = &options;
  ctx->app2 = &app2;
  ctx->kept = options.keepMarkers ? &kept : nullptr;

  const bool ok = decode(ctx.get());
  jpeg_destroy_decompress(&ctx->cinfo);
  delete[] ctx->markerBuffer;
  if (ctx->progressShown) EndStatusProgress();
  HDIB dib = ctx->dib;
  // Rows come top row first: those not decoded are the bottom ones, first in the block.
  if (!ok && ctx->bits) std::memset(ctx->bits, 0, std::size_t(ctx->height - ctx->rowsDone) * ctx->rowBytes);
  if (dib) GlobalUnlock(dib);
  if (!ok) {
    ReportReaderError(path, ctx->err.failure == FileError::None ? FileError::Corrupt : ctx->err.failure,
                      QString::fromLocal8Bit(ctx->err.lastMessage));
    // A partly decoded picture is kept only when the settings ask for it (rows not decoded are 0),
    // and never when nobody wants it any more.
    if (dib && (!options.keepPartial || ctx->err.failure == FileError::Cancelled)) {
      GlobalFree(dib);
      dib = nullptr;
    }
  } else if (ctx->err.warnings > 0) {
    ReportReaderWarning(path, QString::fromLocal8Bit(ctx->err.firstWarning));
  }
  if (dib && extras && ctx->headerRead) {
    extras->orientation = ctx->orientation ? ctx->orientation : 1;
    app2.assembleIccProfile(&extras->iccProfile);
    extras->sound = app2.sound();
    extras->markers = std::move(kept);
  }
  return dib;
}

}  // namespace

bool LooksLikeJpeg(const unsigned char *head, std::size_t size) {
  return size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

int JpegScaleNumerator(int width, int height, int minWidth, int minHeight) {
  for (int n = 1; n < 8; ++n) {
    const std::int64_t w = (std::int64_t(width) * n + 7) / 8;
    const std::int64_t h = (std::int64_t(height) * n + 7) / 8;
    if (w >= minWidth && h >= minHeight) return n;
  }
  return 8;
}

HDIB ReadJpegMemory(const unsigned char *data, std::size_t size, const JpegReadOptions &options,
                    PictureExtras *extras) {
  if (extras) extras->clear();
  if (!data || options.offset < 0 || std::uint64_t(options.offset) >= size) {
    ReportCodecError(nullptr, QStringLiteral("The JPEG data is empty."));
    return nullptr;
  }
  data += options.offset;
  size -= std::size_t(options.offset);
  const std::size_t start = findStartOfImage(data, size);
  return readJpeg(nullptr, data + start, size - start, size - start, options, extras, QString());
}

HDIB ReadJpegFile(const QString &path, const JpegReadOptions &options, PictureExtras *extras) {
  if (extras) extras->clear();
  QString error;
  std::FILE *file = OpenPictureStream(path, &error);
  if (!file) {
    ReportCodecError(nullptr, error);
    return nullptr;
  }
  // The library asks for 4 KB at a time: through this buffer, one call to the system per 32 KB.
  char streamBuffer[kJpegStreamBuffer];
  std::setvbuf(file, streamBuffer, _IOFBF, sizeof streamBuffer);
  // Find the start of image: at the offset, or behind up to 500 zero words there. Anything else
  // is left to the library, which reports a file that does not start with one.
  off_t start = off_t(options.offset);
  unsigned char word[2];
  if (::fseeko(file, start, SEEK_SET) == 0 && std::fread(word, 1, 2, file) == 2 && word[0] == 0 && word[1] == 0) {
    for (int i = 0; i < kMaxZeroWords && std::fread(word, 1, 2, file) == 2; ++i) {
      if (word[0] == 0xFF && word[1] == 0xD8) {
        start = ::ftello(file) - 2;
        break;
      }
    }
  }
  ::fseeko(file, start, SEEK_SET);
  struct stat st;
  const std::uint64_t inputBytes =
      ::fstat(::fileno(file), &st) == 0 && st.st_size > start ? std::uint64_t(st.st_size - start) : 0;
  HDIB dib = readJpeg(file, nullptr, 0, inputBytes, options, extras, path);
  std::fclose(file);
  return dib;
}

HDIB ReadJpegFile(const QString &path, qint64 offset, PictureExtras *extras) {
  JpegReadOptions options;
  options.offset = offset;
  return ReadJpegFile(path, options, extras);
}

HDIB ReadJpegFileScaled(const QString &path, qint64 offset, int minWidth, int minHeight, PictureExtras *extras) {
  JpegReadOptions options;
  options.offset = offset;
  options.minWidth = minWidth;
  options.minHeight = minHeight;
  return ReadJpegFile(path, options, extras);
}
