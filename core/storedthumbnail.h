// A thumbnail as it lies in an album file (its stored form: a zlib stream or the raw packed
// bitmap, where in the file, how long, the size it stands for), the pixels made from it, and the
// shared handle through which readers hold thumbnail pixels. Making pixels from a stored form runs
// on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/archivebytes.h"
#include "platform/dibtypes.h"
#include "platform/globalmem.h"

using HDIB = HGLOBAL;

// One thumbnail's pixels: a packed bitmap freed with its last holder. Never written to once made:
// a changed thumbnail is a new block.
class ThumbnailBlock {
 public:
  explicit ThumbnailBlock(HDIB block) : m_block(block) {}
  ~ThumbnailBlock() {
    if (m_block) GlobalFree(m_block);
  }
  ThumbnailBlock(const ThumbnailBlock &) = delete;
  ThumbnailBlock &operator=(const ThumbnailBlock &) = delete;
  HDIB get() const { return m_block; }
  std::size_t size() const { return GlobalSize(m_block); }
  HDIB release() {
    HDIB b = m_block;
    m_block = nullptr;
    return b;
  }

 private:
  HDIB m_block;
};

// What a reader of a thumbnail holds: the block stays valid while the reference lives, even when
// the cache lets go of it meanwhile.
class ThumbnailRef {
 public:
  ThumbnailRef() = default;
  explicit ThumbnailRef(std::shared_ptr<ThumbnailBlock> block) : m_block(std::move(block)) {}
  HDIB get() const { return m_block ? m_block->get() : nullptr; }
  std::size_t size() const { return m_block ? m_block->size() : 0; }
  explicit operator bool() const { return get() != nullptr; }

 private:
  std::shared_ptr<ThumbnailBlock> m_block;
};

struct StoredThumbnail {
  std::shared_ptr<ArchiveBytes> bytes;  // null: nothing stored
  std::int64_t offset = 0;              // of the stream (or the raw bitmap) in the file
  std::uint32_t length = 0;             // its bytes in the file
  std::uint32_t size = 0;               // the packed bitmap's bytes
  bool compressed = false;

  explicit operator bool() const { return bytes != nullptr; }
};

enum class StoredThumbnailState {
  Sound,        // its pixels are made (or its header fits)
  Damaged,      // it holds no thumbnail: left out, as the album reader leaves such thumbnails out
  Unavailable,  // its bytes cannot be read now (the file was changed elsewhere): nothing is decided
};

// The thumbnail's pixels made from its stored form: the block of its size, inflated as every
// reader of album files has inflated it. Null unless the state is Sound.
HDIB ReadStoredThumbnail(const StoredThumbnail &stored, StoredThumbnailState *state);
// Reads and inflates only as far as the header and checks it (what ReadStoredThumbnail checks);
// the header is copied out when it fits.
StoredThumbnailState CheckStoredThumbnail(const StoredThumbnail &stored, BITMAPINFOHEADER *header);
// The bytes of the stored form as they lie in the file, into `out` (stored.length bytes).
bool ReadStoredThumbnailBytes(const StoredThumbnail &stored, void *out);
