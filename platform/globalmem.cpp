// Movable memory blocks backed by malloc. A handle points at a small header in front of the data;
// blocks never actually move, which every caller must tolerate anyway.
#include "platform/globalmem.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

struct QuirvelGlobalBlock {
  static constexpr std::uint32_t kMagic = 0x51474d42;  // "QGMB"
  std::uint32_t magic;
  std::atomic<int> locks;
  std::size_t size;
  alignas(16) unsigned char data[1];
};

namespace {

constexpr std::size_t kHeader = offsetof(QuirvelGlobalBlock, data);

bool valid(HGLOBAL b) { return b && b->magic == QuirvelGlobalBlock::kMagic; }

}  // namespace

extern "C" {

HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes) {
  if (bytes > kGlobalMaxBlock) return nullptr;
  // A zero-byte block is legal; it still gets a header and a distinct handle.
  void *mem = (flags & GMEM_ZEROINIT) ? std::calloc(1, kHeader + bytes + 1) : std::malloc(kHeader + bytes + 1);
  if (!mem) return nullptr;
  auto *b = static_cast<QuirvelGlobalBlock *>(mem);
  b->magic = QuirvelGlobalBlock::kMagic;
  new (&b->locks) std::atomic<int>(0);
  b->size = bytes;
  return b;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, unsigned flags) {
  if (!valid(block) || bytes > kGlobalMaxBlock) return nullptr;
  const std::size_t old = block->size;
  void *mem = std::realloc(block, kHeader + bytes + 1);
  if (!mem) return nullptr;
  auto *b = static_cast<QuirvelGlobalBlock *>(mem);
  if (bytes > old && (flags & GMEM_ZEROINIT)) std::memset(b->data + old, 0, bytes - old);
  b->size = bytes;
  return b;
}

void *GlobalLock(HGLOBAL block) {
  if (!valid(block)) return nullptr;
  block->locks.fetch_add(1);
  return block->data;
}

int GlobalUnlock(HGLOBAL block) {
  if (!valid(block)) return 0;
  int n = block->locks.load();
  while (n > 0 && !block->locks.compare_exchange_weak(n, n - 1)) {
  }
  return n > 1 ? 1 : 0;
}

std::size_t GlobalSize(HGLOBAL block) { return valid(block) ? block->size : 0; }

HGLOBAL GlobalFree(HGLOBAL block) {
  if (!block) return nullptr;
  if (!valid(block)) return block;
  block->magic = 0;
  std::free(block);
  return nullptr;
}

}  // extern "C"
