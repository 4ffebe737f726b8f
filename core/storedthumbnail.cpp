// Making a thumbnail's pixels from the form it has in the album file.
#include "core/storedthumbnail.h"

#include <cstring>
#include <vector>

#include "core/thumbnailcodec.h"

// The buffer must hold stored.length bytes, the length in the file, which for a compressed
// thumbnail differs from stored.size.
bool ReadStoredThumbnailBytes(const StoredThumbnail &stored, void *out) {
  return stored.bytes && stored.bytes->read(stored.offset, out, stored.length);
}

// The state starts as Unavailable, so each early return before the header check reports that
// without setting it.
HDIB ReadStoredThumbnail(const StoredThumbnail &stored, StoredThumbnailState *state) {
  *state = StoredThumbnailState::Unavailable;
  if (!stored.bytes) return nullptr;
  // The owner frees the block on every failing return; release() at the end passes it to the
  // caller.
  GlobalBlockOwner block(GlobalAlloc(GMEM_MOVEABLE, stored.size));
  if (!block) return nullptr;
  {
    GlobalLocker<unsigned char> out(block.get());
    if (!stored.compressed) {
      if (!ReadStoredThumbnailBytes(stored, out.get())) return nullptr;
    } else {
      // One buffer per thread for the stream, reused from thumbnail to thumbnail.
      thread_local std::vector<unsigned char> stream;
      // The buffer only grows and may be longer than this stream, so stored.length is passed on,
      // not the vector's size.
      if (stream.size() < stored.length) stream.resize(stored.length);
      if (!ReadStoredThumbnailBytes(stored, stream.data())) return nullptr;
      // No verdict is taken from the inflation itself; the header check below decides between
      // Sound and Damaged.
      InflateThumbnailStream(stream.data(), stored.length, out.get(), stored.size);
    }
    if (!ThumbnailHeaderFits(out.get(), stored.size)) {
      *state = StoredThumbnailState::Damaged;
      return nullptr;
    }
  }
  *state = StoredThumbnailState::Sound;
  return block.release();
}

StoredThumbnailState CheckStoredThumbnail(const StoredThumbnail &stored, BITMAPINFOHEADER *header) {
  if (!stored.bytes) return StoredThumbnailState::Unavailable;
  unsigned char head[kThumbnailHeadBytes] = {};
  const std::size_t want = std::min<std::size_t>(sizeof head, stored.size);
  bool read;
  if (!stored.compressed) {
    // A raw bitmap is also bounded by its stored length, so the read stays within this thumbnail's
    // bytes.
    read = stored.bytes->read(stored.offset, head, std::min<std::size_t>(want, stored.length));
  } else {
    // The callback gets positions counted from the start of the stream and adds the stream's place
    // in the file.
    read = InflateThumbnailPrefix(
        stored.length,
        [&](std::size_t at, void *to, std::size_t n) { return stored.bytes->read(stored.offset + std::int64_t(at), to, n); },
        head, want);
  }
  if (!read) return StoredThumbnailState::Unavailable;
  if (!ThumbnailHeaderFits(head, stored.size)) return StoredThumbnailState::Damaged;
  if (header) std::memcpy(header, head, sizeof *header);
  return StoredThumbnailState::Sound;
}
