// The compressed form of thumbnails in album files: one zlib stream per packed bitmap. Inflating
// gives exactly what every reader of album files has given (a block of the stated size, zero
// where a stream that does not inflate whole produced nothing); deflating writes a zlib stream
// that plain zlib reads. Both run on any thread; each thread keeps and reuses its own compressor
// and decompressor, whose set-up would otherwise cost more than a small thumbnail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// Inflates `length` stream bytes into `out`, which holds `size` bytes (the stated size of the
// bitmap) and is zero-filled here where the stream produces nothing.
void InflateThumbnailStream(const unsigned char *stream, std::size_t length, unsigned char *out, std::size_t size);

// The first `count` bytes the stream inflates to, zero where it produces none; the stream is read
// through `read` (offset into the stream, destination, length; false when it cannot be read) only
// as far as needed. False when the stream cannot be read.
bool InflateThumbnailPrefix(std::size_t length, const std::function<bool(std::size_t, void *, std::size_t)> &read,
                            unsigned char *out, std::size_t count);

// The bytes of one encoded thumbnail in a buffer that is kept for the next: it grows when a larger
// one comes, and growing fills nothing, since every byte used is written.
class ThumbnailBytes {
 public:
  // Room for n bytes; the length is set once they are written.
  unsigned char *reserve(std::size_t n) {
    if (n > m_capacity) {
      m_data.reset(new unsigned char[n]);
      m_capacity = n;
    }
    m_length = 0;
    return m_data.get();
  }
  void setLength(std::size_t n) { m_length = n; }
  void clear() { m_length = 0; }
  const unsigned char *data() const { return m_data.get(); }
  unsigned char *data() { return m_data.get(); }
  std::size_t size() const { return m_length; }

 private:
  std::unique_ptr<unsigned char[]> m_data;
  std::size_t m_capacity = 0;
  std::size_t m_length = 0;
};

// Compresses `size` bytes into `out` (its length the stream's) at zlib's default level. False
// when the stream cannot be made.
bool DeflateThumbnail(const unsigned char *data, std::size_t size, ThumbnailBytes &out);

// Whether a packed bitmap of `size` bytes whose first bytes are `head` (at least the 40 bytes of
// a header, zero-padded) holds what its header describes: a thumbnail that fails is left out.
bool ThumbnailHeaderFits(const unsigned char *head, std::size_t size);
// The bytes ThumbnailHeaderFits looks at.
constexpr std::size_t kThumbnailHeadBytes = 40;
