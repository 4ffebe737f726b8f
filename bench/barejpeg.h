// The bare library's JPEG decode that the benchmarks measure the album's reader against: what
// djpeg does in one process, read through a stream buffer of the size the reader uses, into a row
// buffer the caller keeps from one picture to the next, so that the floor pays for nothing the
// program does not.
#pragma once

#include <csetjmp>
#include <cstdio>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace bench {

struct BareJpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

inline void BareJpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<BareJpegError *>(cinfo->err)->jump, 1);
}

// Decodes the file at the DCT scale scaleFor(width, height) / 8, each row into `row`. False when
// the file cannot be opened or the library fails.
inline bool BareJpegDecode(const char *path, const std::function<int(int width, int height)> &scaleFor,
                           std::vector<unsigned char> &row) {
  std::FILE *file = std::fopen(path, "rb");
  if (!file) return false;
  char buffer[32 * 1024];
  std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
  jpeg_decompress_struct cinfo;
  BareJpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = BareJpegErrorExit;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = unsigned(scaleFor(int(cinfo.image_width), int(cinfo.image_height)));
  cinfo.scale_denom = 8;
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  row.resize(std::size_t(cinfo.output_width) * std::size_t(cinfo.output_components));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW p = row.data();
    jpeg_read_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(file);
  return true;
}

}  // namespace bench
