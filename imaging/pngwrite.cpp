// The PNG writer: a palette PNG for pictures of up to 8 bits, an RGB PNG above, written through a
// temporary file that replaces the target when complete.
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/codecreport.h"
#include "imaging/codecsettings.h"
#include "imaging/dibaccess.h"
#include "imaging/png.h"
#include "imaging/pngmessages.h"
#include "imaging/picturefile.h"

namespace {

// One write. Plain data only: libpng may jump out of any call.
struct PngWriteContext {
  PngMessages messages;  // first member: the error pointer libpng passes to the callbacks
  png_structp png;
  png_infop info;
  ReplaceFileWriter *out;
  const codec::DibReader *dib;
  png_bytep *rows;       // top row first
};

void writeCallback(png_structp png, png_bytep data, std::size_t size) {
  auto *ctx = static_cast<PngWriteContext *>(png_get_io_ptr(png));
  // The file's own reason is reported by the caller.
  if (!ctx->out->write(data, size)) png_longjmp(png, 1);
}

void flushCallback(png_structp) {}

bool encode(PngWriteContext *ctx) {
  png_structp png = ctx->png;
  png_infop info = ctx->info;
  if (setjmp(png_jmpbuf(png))) return false;
  const codec::DibReader &dib = *ctx->dib;
  const int bits = dib.bitCount();
  const bool palette = bits <= 8;
  png_set_write_fn(png, ctx, writeCallback, flushCallback);
  png_set_IHDR(png, info, png_uint_32(dib.width()), png_uint_32(dib.height()), palette ? bits : 8,
               palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               codecSettings().pngInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colors[256];
  if (palette) {
    for (int i = 0; i < dib.colorCount(); ++i) {
      const RGBQUAD &q = dib.colorTable()[i];
      colors[i] = png_color{q.rgbRed, q.rgbGreen, q.rgbBlue};
    }
    png_set_PLTE(png, info, colors, dib.colorCount());
  }
  png_write_info(png, info);
  png_set_bgr(png);
  // Plain 32-bit rows go out as they are stored, the library dropping the fourth byte.
  if (bits == 32 && dib.header().biCompression == BI_RGB) png_set_filler(png, 0, PNG_FILLER_AFTER);
  if (codecSettings().pngInterlaced) png_set_interlace_handling(png);
  png_write_image(png, ctx->rows);
  png_write_end(png, info);
  return true;
}

}  // namespace

bool WritePngFile(HDIB dibHandle, const QString &path) {
  codec::DibReader dib;
  QString error;
  if (!dib.open(dibHandle, &error)) {
    ReportCodecError(nullptr, error);
    return false;
  }
  // Rows the library can take as they are stored, or converted blue-green-red rows.
  const bool direct = dib.bitCount() != 16 && !(dib.bitCount() == 32 && dib.header().biCompression != BI_RGB);
  std::vector<png_bytep> rows(std::size_t(dib.height()));
  std::unique_ptr<unsigned char[]> converted;
  if (direct) {
    for (int y = 0; y < dib.height(); ++y) rows[std::size_t(y)] = const_cast<png_bytep>(dib.topRow(y));
  } else {
    const std::size_t rowBytes = std::size_t(dib.width()) * 3;
    converted.reset(new (std::nothrow) unsigned char[rowBytes * std::size_t(dib.height())]);
    if (!converted) {
      ReportCodecError(nullptr, QStringLiteral("There is not enough memory to write the PNG file."));
      return false;
    }
    for (int y = 0; y < dib.height(); ++y) {
      rows[std::size_t(y)] = converted.get() + rowBytes * std::size_t(y);
      dib.rowAsBgr(y, rows[std::size_t(y)]);
    }
  }
  ReplaceFileWriter out(path);
  if (!out.open()) {
    ReportCodecError(nullptr, out.errorString());
    return false;
  }
  auto ctx = std::make_unique<PngWriteContext>();
  std::memset(static_cast<void *>(ctx.get()), 0, sizeof(PngWriteContext));
  ctx->messages.path = &path;
  ctx->out = &out;
  ctx->dib = &dib;
  ctx->rows = rows.data();
  ctx->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &ctx->messages, PngErrorCallback, PngWarningCallback);
  if (ctx->png) ctx->info = png_create_info_struct(ctx->png);
  if (!ctx->png || !ctx->info) {
    if (ctx->png) png_destroy_write_struct(&ctx->png, nullptr);
    ReportCodecError(nullptr, QStringLiteral("Insufficient memory"));
    return false;
  }
  const bool ok = encode(ctx.get());
  png_destroy_write_struct(&ctx->png, &ctx->info);
  // A library error was reported by the callback already.
  return FinishPictureWrite(out, ok);
}
