// JPEG fixtures written with libjpeg directly.
#include "tests/imaging/jpegfixture.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace codectest {

// Splits the darkness between black and the colour inks so that r = 255 - k - c holds, and
// likewise for g and b. For (200, 100, 50) the darkness is 55: black takes 27, white is 228, and
// the inks are 28, 128 and 178.
void InksOf(QRgb rgb, int ink[4]) {
  const int r = qRed(rgb), g = qGreen(rgb), b = qBlue(rgb);
  const int k = 255 - std::max({r, g, b});
  ink[3] = k / 2;  // leave part of the darkness in the colour inks, so both paths matter
  const int white = 255 - ink[3];
  ink[0] = white - std::min(white, r);
  ink[1] = white - std::min(white, g);
  ink[2] = white - std::min(white, b);
}

QByteArray EncodeJpeg(const QImage &source, const JpegFixture &f) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer the library allocates the output itself and stores its address and length
  // here; the caller must release it with free().
  jpeg_mem_dest(&cinfo, &buffer, &size);
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  cinfo.image_width = image.width();
  cinfo.image_height = image.height();
  cinfo.input_components = f.kind == JpegFixture::Grey ? 1 : f.kind == JpegFixture::Cmyk ? 4 : 3;
  cinfo.in_color_space = f.kind == JpegFixture::Grey ? JCS_GRAYSCALE : f.kind == JpegFixture::Cmyk ? JCS_CMYK : JCS_RGB;
  // Resets the parameters from in_color_space, so the fixture's own choices must follow it or be
  // lost.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, f.quality, TRUE);
  if (f.kind == JpegFixture::Cmyk) cinfo.write_Adobe_marker = f.adobeMarker;
  if (f.kind == JpegFixture::Colour) {
    cinfo.comp_info[0].h_samp_factor = f.hSampling;
    cinfo.comp_info[0].v_samp_factor = f.vSampling;
  }
  cinfo.restart_in_rows = f.restartRows;
  cinfo.arith_code = f.arithmetic;
  cinfo.optimize_coding = f.optimize && !f.arithmetic;
  if (f.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // The library accepts markers only between jpeg_start_compress and the first scanline.
  for (const auto &m : f.markers)
    jpeg_write_marker(&cinfo, m.first, reinterpret_cast<const JOCTET *>(m.second.constData()), unsigned(m.second.size()));
  // Four bytes a pixel fit the widest kind, CMYK; grey and colour fill just the front.
  std::vector<unsigned char> row(std::size_t(image.width()) * 4);
  for (int y = 0; y < image.height(); ++y) {
    const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = line[x];
      switch (f.kind) {
        case JpegFixture::Grey: row[x] = static_cast<unsigned char>(qGray(c)); break;
        case JpegFixture::Colour:
          row[3 * x] = qRed(c); row[3 * x + 1] = qGreen(c); row[3 * x + 2] = qBlue(c);
          break;
        case JpegFixture::Cmyk: {
          int ink[4];
          InksOf(c, ink);
          for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<unsigned char>(f.adobeMarker ? 255 - ink[i] : ink[i]);
          break;
        }
      }
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The length is final once jpeg_finish_compress has run. The bytes are copied before free(),
  // which is needed because jpeg_destroy_compress leaves this buffer alone.
  QByteArray out(reinterpret_cast<const char *>(buffer), qsizetype(size));
  jpeg_destroy_compress(&cinfo);
  free(buffer);
  return out;
}

}  // namespace codectest
