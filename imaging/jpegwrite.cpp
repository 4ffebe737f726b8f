// The JPEG writer: rows go from the packed bitmap into libjpeg top row first, and the compressed
// bytes into a temporary file that replaces the target when complete.
#include <cstring>
#include <memory>

#include "imaging/codecreport.h"
#include "imaging/codecsettings.h"
#include "imaging/dibaccess.h"
#include "imaging/jpeg.h"
#include "imaging/jpegerror.h"
#include "imaging/picturefile.h"
#include "platform/progress.h"

namespace {

constexpr std::size_t kOutputBuffer = 64 * 1024;
constexpr int kProgressMinRows = 800;
constexpr int kProgressStep = 10;

// One write; plain data only, since the library may jump out of any call.
struct WriteContext {
  jpeg_compress_struct cinfo;  // first member
  JpegErrorManager err;
  jpeg_destination_mgr dest;
  ReplaceFileWriter *out;
  unsigned char *buffer;       // kOutputBuffer bytes
  const codec::DibReader *dib;
  unsigned char *rowBuffer;    // width x 3 bytes, for rows that need converting
  const std::vector<JpegMarker> *markers;
  bool progressShown;
};

WriteContext *contextOf(j_compress_ptr cinfo) { return reinterpret_cast<WriteContext *>(cinfo); }

void initDestination(j_compress_ptr cinfo) {
  WriteContext *ctx = contextOf(cinfo);
  ctx->dest.next_output_byte = ctx->buffer;
  ctx->dest.free_in_buffer = kOutputBuffer;
}

boolean emptyOutputBuffer(j_compress_ptr cinfo) {
  WriteContext *ctx = contextOf(cinfo);
  if (!ctx->out->write(ctx->buffer, kOutputBuffer)) FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), "Cannot write the JPEG file.");
  initDestination(cinfo);
  return TRUE;
}

void termDestination(j_compress_ptr cinfo) {
  WriteContext *ctx = contextOf(cinfo);
  const std::size_t used = kOutputBuffer - ctx->dest.free_in_buffer;
  if (!ctx->out->write(ctx->buffer, used)) FailJpeg(reinterpret_cast<j_common_ptr>(cinfo), "Cannot write the JPEG file.");
}

bool writableMarker(const JpegMarker &m) {
  // The library writes its own JFIF (APP0) and Adobe (APP14) markers.
  const bool app = m.code >= JPEG_APP0 + 1 && m.code <= JPEG_APP0 + 15 && m.code != JPEG_APP0 + 14;
  return (app || m.code == JPEG_COM) && !m.data.isEmpty() && m.data.size() <= 65533;
}

bool encode(WriteContext *ctx) {
  j_compress_ptr cinfo = &ctx->cinfo;
  if (setjmp(ctx->err.jump)) return false;
  jpeg_create_compress(cinfo);
  const codec::DibReader &dib = *ctx->dib;
  // 24-bit rows and plain 32-bit rows go to the library as they are stored; the others are
  // turned into blue-green-red rows first.
  const bool direct24 = dib.bitCount() == 24;
  const bool direct32 = dib.bitCount() == 32 && dib.header().biCompression == BI_RGB;
  cinfo->image_width = JDIMENSION(dib.width());
  cinfo->image_height = JDIMENSION(dib.height());
  cinfo->input_components = direct32 ? 4 : 3;
  cinfo->in_color_space = direct32 ? JCS_EXT_BGRX : JCS_EXT_BGR;
  jpeg_set_defaults(cinfo);
  const CodecSettings &settings = codecSettings();
  jpeg_set_quality(cinfo, std::clamp(settings.jpegQuality, 0, 100), FALSE);
  cinfo->dct_method = JDCT_FLOAT;
  if (settings.jpegProgressive) jpeg_simple_progression(cinfo);
  jpeg_default_colorspace(cinfo);
  if (settings.jpegNoChromaSubsampling &&
      (cinfo->jpeg_color_space == JCS_YCbCr || cinfo->jpeg_color_space == JCS_RGB)) {
    cinfo->comp_info[0].h_samp_factor = 1;
    cinfo->comp_info[0].v_samp_factor = 1;
  }
  const BITMAPINFOHEADER &h = dib.header();
  if (h.biXPelsPerMeter > 0 && h.biYPelsPerMeter > 0) {
    cinfo->density_unit = 2;  // dots per centimetre
    cinfo->X_density = UINT16(std::min<LONG>(h.biXPelsPerMeter / 100, 65535));
    cinfo->Y_density = UINT16(std::min<LONG>(h.biYPelsPerMeter / 100, 65535));
  }
  ctx->dest.init_destination = initDestination;
  ctx->dest.empty_output_buffer = emptyOutputBuffer;
  ctx->dest.term_destination = termDestination;
  cinfo->dest = &ctx->dest;
  jpeg_start_compress(cinfo, TRUE);
  if (ctx->markers)
    for (const JpegMarker &m : *ctx->markers)
      if (writableMarker(m))
        jpeg_write_marker(cinfo, m.code, reinterpret_cast<const JOCTET *>(m.data.constData()), unsigned(m.data.size()));
  if (dib.height() > kProgressMinRows) {
    BeginStatusProgress(dib.height());
    ctx->progressShown = true;
  }
  while (cinfo->next_scanline < cinfo->image_height) {
    const int y = int(cinfo->next_scanline);
    JSAMPROW row;
    if (direct24 || direct32) {
      row = const_cast<JSAMPROW>(dib.topRow(y));
    } else {
      dib.rowAsBgr(y, ctx->rowBuffer);
      row = ctx->rowBuffer;
    }
    jpeg_write_scanlines(cinfo, &row, 1);
    if (ctx->progressShown && (y + 1) % kProgressStep == 0) StepStatusProgress(kProgressStep);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

bool WriteJpegFile(HDIB dibHandle, const QString &path, const std::vector<JpegMarker> *markers) {
  codec::DibReader dib;
  QString error;
  if (!dib.open(dibHandle, &error)) {
    ReportCodecError(nullptr, error);
    return false;
  }
  ReplaceFileWriter out(path);
  if (!out.open()) {
    ReportCodecError(nullptr, out.errorString());
    return false;
  }
  // Filled before they are read: not cleared first (a thumbnail export writes thousands).
  auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kOutputBuffer);
  auto rowBuffer = std::make_unique_for_overwrite<unsigned char[]>(std::size_t(dib.width()) * 3);
  auto ctx = std::make_unique<WriteContext>();
  std::memset(static_cast<void *>(ctx.get()), 0, sizeof(WriteContext));
  ctx->cinfo.err = InitJpegErrorManager(&ctx->err);
  ctx->out = &out;
  ctx->buffer = buffer.get();
  ctx->dib = &dib;
  ctx->rowBuffer = rowBuffer.get();
  ctx->markers = markers;

  const bool ok = encode(ctx.get());
  jpeg_destroy_compress(&ctx->cinfo);
  if (ctx->progressShown) EndStatusProgress();
  return FinishPictureWrite(out, ok, QString::fromLocal8Bit(ctx->err.lastMessage));
}
