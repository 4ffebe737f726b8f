// Thumbnail streams: libdeflate for the sound streams (several times faster than zlib on small
// blocks, and its zlib-format output is what zlib reads), zlib itself for the damaged ones, whose
// partial output is what albums have always shown for them.
#include "core/thumbnailcodec.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "imaging/dib.h"

namespace {

// The level zlib's compress() uses.
constexpr int kDeflateLevel = 6;
// The first byte of a zlib stream with deflate and a 32 KiB window: what every writer of album
// files produces. A stream that says otherwise is damaged or foreign, and zlib judges it.
constexpr unsigned char kZlibWindow32K = 0x78;

struct CompressorFree {
  void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};
struct DecompressorFree {
  void operator()(libdeflate_decompressor *d) const { libdeflate_free_decompressor(d); }
};

libdeflate_compressor *compressor() {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorFree> c(libdeflate_alloc_compressor(kDeflateLevel));
  return c.get();
}

libdeflate_decompressor *decompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorFree> d(libdeflate_alloc_decompressor());
  return d.get();
}

// One zlib inflater per thread, reset for each stream.
class Inflater {
 public:
  Inflater() { m_ok = inflateInit(&m_z) == Z_OK; }
  ~Inflater() {
    if (m_ok) inflateEnd(&m_z);
  }
  z_stream *get() { return m_ok && inflateReset(&m_z) == Z_OK ? &m_z : nullptr; }

 private:
  z_stream m_z{};
  bool m_ok = false;
};

}  // namespace

void InflateThumbnailStream(const unsigned char *stream, std::size_t length, unsigned char *out, std::size_t size) {
  if (length >= 2 && stream[0] == kZlibWindow32K) {
    if (libdeflate_decompressor *d = decompressor()) {
      std::size_t consumed = 0, produced = 0;
      // Success means a whole stream whose checksum matches: zlib would give the same bytes.
      if (libdeflate_zlib_decompress_ex(d, stream, length, out, size, &consumed, &produced) == LIBDEFLATE_SUCCESS) {
        std::memset(out + produced, 0, size - produced);
        return;
      }
    }
  }
  std::memset(out, 0, size);
  uLongf produced = uLongf(size);
  uncompress(out, &produced, stream, uLong(length));
}

bool InflateThumbnailPrefix(std::size_t length, const std::function<bool(std::size_t, void *, std::size_t)> &read,
                            unsigned char *out, std::size_t count) {
  std::memset(out, 0, count);
  thread_local Inflater inflater;
  z_stream *z = inflater.get();
  if (!z) return false;
  // Inflating is the same byte for byte however the stream is fed: these first bytes are those of
  // the whole stream inflated at once, damage included.
  unsigned char chunk[512];
  std::size_t offset = 0;
  z->next_out = out;
  z->avail_out = uInt(count);
  while (z->avail_out > 0 && offset < length) {
    const std::size_t n = std::min(sizeof chunk, length - offset);
    if (!read(offset, chunk, n)) return false;
    offset += n;
    z->next_in = chunk;
    z->avail_in = uInt(n);
    if (inflate(z, Z_NO_FLUSH) != Z_OK) break;  // the end, damage, or the bytes asked for
  }
  return true;
}

bool DeflateThumbnail(const unsigned char *data, std::size_t size, ThumbnailBytes &out) {
  out.clear();
  libdeflate_compressor *c = compressor();
  if (!c) return false;
  const std::size_t bound = libdeflate_zlib_compress_bound(c, size);
  const std::size_t n = libdeflate_zlib_compress(c, data, size, out.reserve(bound), bound);
  out.setLength(n);
  return n != 0;
}

bool ThumbnailHeaderFits(const unsigned char *head, std::size_t size) {
  if (size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER header;
  std::memcpy(&header, head, sizeof header);
  const std::uint64_t expected = DIBExpectedSize(header);
  return expected != 0 && expected <= size;
}
