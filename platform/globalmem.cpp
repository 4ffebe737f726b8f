// Movable memory blocks. A handle points at a small header in front of the data; blocks never
// actually move, which every caller must tolerate anyway.
//
// Pictures come and go in the same sizes (a worker making thumbnails reads one file after another,
// a show loads picture after picture), and memory fresh from the system costs a page fault for
// every 4 KB written. So freed blocks are kept for the next ones of about their size: the last
// two of picture size freed on each thread, for that thread (the C library would give the top of
// a thread's heap back to the system on free, and fault it in again for the next picture); and
// the last two of the blocks larger than the C library ever keeps for reuse (a 12-megapixel photo
// is 36 MB), which are mapped here, aligned for huge pages, their pages left for the system to
// take back under memory pressure while they wait. Thumbnail-sized blocks freed on any thread
// serve the next ones on any thread.
#include "platform/globalmem.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <new>
#include <sys/mman.h>

struct QuirvelGlobalBlock {
  static constexpr std::uint32_t kMagic = 0x51474d42;  // "QGMB"
  std::uint32_t magic;
  std::atomic<int> locks;
  std::size_t size;
  std::size_t mapped;  // bytes of the mapping the block lies at the start of; 0 for malloc's
  alignas(16) unsigned char data[1];
};

namespace {

constexpr std::size_t kHeader = offsetof(QuirvelGlobalBlock, data);
// Above this the C library maps every block afresh (its largest threshold on 64-bit systems).
constexpr std::size_t kMappedBlock = std::size_t(32) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
// Freed mappings kept for reuse, at most this many and this many bytes together.
constexpr int kKeptMappings = 2;
constexpr std::size_t kKeptBytes = std::size_t(256) << 20;

bool valid(HGLOBAL b) { return b && b->magic == QuirvelGlobalBlock::kMagic; }

// Blocks from malloc kept on each thread: picture-sized ones (smaller blocks malloc serves well).
constexpr std::size_t kKeptMin = std::size_t(32) << 10;
constexpr std::size_t kKeptMax = std::size_t(8) << 20;
constexpr int kKeptPerThread = 2;

// Trivially destructible, so that a block freed while the thread ends (by another object's
// destructor) still finds it; the closer below empties it when the thread ends.
struct ThreadKept {
  void *block[kKeptPerThread];
  std::size_t bytes[kKeptPerThread];  // usable bytes
  bool closed;
};
thread_local ThreadKept t_kept;

struct ThreadKeptCloser {
  ~ThreadKeptCloser() {
    t_kept.closed = true;
    for (int i = 0; i < kKeptPerThread; ++i) {
      std::free(t_kept.block[i]);
      t_kept.block[i] = nullptr;
    }
  }
};
thread_local ThreadKeptCloser t_keptCloser;

// A kept block of this thread that holds `total` bytes and is not more than twice that; null
// when there is none.
void *takeKept(std::size_t total) {
  if (total < kKeptMin || total > kKeptMax) return nullptr;
  int best = -1;
  for (int i = 0; i < kKeptPerThread; ++i)
    if (t_kept.block[i] && t_kept.bytes[i] >= total && t_kept.bytes[i] / 2 <= total &&
        (best < 0 || t_kept.bytes[i] < t_kept.bytes[best]))
      best = i;
  if (best < 0) return nullptr;
  void *block = t_kept.block[best];
  t_kept.block[best] = nullptr;
  return block;
}

// Keeps a freed malloc block for this thread's next blocks (the older one kept goes); false when
// it is not of picture size or the thread is ending.
bool keep(void *block) {
  const std::size_t bytes = malloc_usable_size(block);
  if (bytes < kKeptMin || bytes > kKeptMax || t_kept.closed) return false;
  (void)&t_keptCloser;  // the thread's end empties what is kept
  // Newest first; the oldest goes when all places are taken.
  std::free(t_kept.block[kKeptPerThread - 1]);
  for (int i = kKeptPerThread - 1; i > 0; --i) {
    t_kept.block[i] = t_kept.block[i - 1];
    t_kept.bytes[i] = t_kept.bytes[i - 1];
  }
  t_kept.block[0] = block;
  t_kept.bytes[0] = bytes;
  return true;
}

// Blocks of thumbnail size, freed on any thread, kept for the next block of about their size on
// any thread. The thumbnail cache makes them on several worker threads and frees them wherever
// the last holder lets go; the C library keeps a freed block in the heap of the thread that made
// it, so that each worker's heap would grow to its own share of the cache, and the cache's memory
// would grow with the number of workers.
constexpr std::size_t kSharedMin = std::size_t(4) << 10;
constexpr int kSharedCount = 64;

struct SharedKept {
  std::mutex lock;
  void *block[kSharedCount] = {};
  std::size_t bytes[kSharedCount] = {};
  int count = 0;
};

SharedKept &sharedKept() {
  static SharedKept *k = new SharedKept;  // never destroyed: blocks are freed during exit too
  return *k;
}

void *takeShared(std::size_t total) {
  if (total < kSharedMin || total >= kKeptMin) return nullptr;
  SharedKept &k = sharedKept();
  std::lock_guard<std::mutex> hold(k.lock);
  for (int i = 0; i < k.count; ++i)
    if (k.bytes[i] >= total && k.bytes[i] / 2 <= total) {
      void *block = k.block[i];
      --k.count;
      k.block[i] = k.block[k.count];
      k.bytes[i] = k.bytes[k.count];
      return block;
    }
  return nullptr;
}

bool keepShared(void *block) {
  const std::size_t bytes = malloc_usable_size(block);
  if (bytes < kSharedMin || bytes >= kKeptMin) return false;
  SharedKept &k = sharedKept();
  std::lock_guard<std::mutex> hold(k.lock);
  if (k.count == kSharedCount) return false;
  k.block[k.count] = block;
  k.bytes[k.count++] = bytes;
  return true;
}

std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

struct KeptMappings {
  std::mutex lock;
  void *base[kKeptMappings] = {};
  std::size_t bytes[kKeptMappings] = {};
};

KeptMappings &kept() {
  static KeptMappings k;
  return k;
}

// A mapping of `bytes` (a multiple of kHugePage) at a huge-page boundary; null when none is had.
void *mapAligned(std::size_t bytes) {
  void *raw = ::mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = roundUp(start, kHugePage);
  if (aligned > start) ::munmap(raw, aligned - start);
  const std::uintptr_t end = aligned + bytes, rawEnd = start + bytes + kHugePage;
  if (rawEnd > end) ::munmap(reinterpret_cast<void *>(end), rawEnd - end);
  ::madvise(reinterpret_cast<void *>(aligned), bytes, MADV_HUGEPAGE);
  return reinterpret_cast<void *>(aligned);
}

// A kept mapping of at least `bytes` and not more than twice that, or a new one. *fresh tells
// whether its pages are new (and so zero).
void *takeMapping(std::size_t bytes, bool *fresh) {
  {
    KeptMappings &k = kept();
    std::lock_guard<std::mutex> hold(k.lock);
    int best = -1;
    for (int i = 0; i < kKeptMappings; ++i)
      if (k.base[i] && k.bytes[i] >= bytes && k.bytes[i] / 2 <= bytes && (best < 0 || k.bytes[i] < k.bytes[best]))
        best = i;
    if (best >= 0) {
      void *base = k.base[best];
      k.base[best] = nullptr;
      k.bytes[best] = 0;
      *fresh = false;
      return base;
    }
  }
  *fresh = true;
  return mapAligned(bytes);
}

// Keeps a freed mapping for the next large block, giving back the oldest kept beyond the limits.
void keepMapping(void *base, std::size_t bytes) {
  // The system may take the pages back when it needs memory; until then they stay in place.
  ::madvise(base, bytes, MADV_FREE);
  void *drop[kKeptMappings + 1] = {};
  std::size_t dropBytes[kKeptMappings + 1] = {};
  int dropped = 0;
  {
    KeptMappings &k = kept();
    std::lock_guard<std::mutex> hold(k.lock);
    // Newest first.
    void *bases[kKeptMappings + 1] = {base};
    std::size_t sizes[kKeptMappings + 1] = {bytes};
    int n = 1;
    for (int i = 0; i < kKeptMappings; ++i)
      if (k.base[i]) {
        bases[n] = k.base[i];
        sizes[n++] = k.bytes[i];
      }
    std::size_t total = 0;
    int keptCount = 0;
    for (int i = 0; i < n; ++i) {
      if (keptCount < kKeptMappings && total + sizes[i] <= kKeptBytes) {
        k.base[keptCount] = bases[i];
        k.bytes[keptCount++] = sizes[i];
        total += sizes[i];
      } else {
        drop[dropped] = bases[i];
        dropBytes[dropped++] = sizes[i];
      }
    }
    for (int i = keptCount; i < kKeptMappings; ++i) {
      k.base[i] = nullptr;
      k.bytes[i] = 0;
    }
  }
  for (int i = 0; i < dropped; ++i) ::munmap(drop[i], dropBytes[i]);
}

}  // namespace

extern "C" {

HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes) {
  if (bytes > kGlobalMaxBlock) return nullptr;
  const bool zero = (flags & GMEM_ZEROINIT) != 0;
  // A zero-byte block is legal; it still gets a header and a distinct handle.
  const std::size_t total = kHeader + bytes + 1;
  void *mem = nullptr;
  std::size_t mapped = 0;
  if (total > kMappedBlock) {
    mapped = roundUp(total, kHugePage);
    bool fresh = true;
    mem = takeMapping(mapped, &fresh);
    if (!mem) return nullptr;
    if (zero && !fresh) std::memset(static_cast<unsigned char *>(mem) + kHeader, 0, bytes);
  } else if ((mem = takeKept(total)) || (mem = takeShared(total))) {
    if (zero) std::memset(static_cast<unsigned char *>(mem) + kHeader, 0, bytes);
  } else {
    mem = zero ? std::calloc(1, total) : std::malloc(total);
    if (!mem) return nullptr;
  }
  auto *b = static_cast<QuirvelGlobalBlock *>(mem);
  b->magic = QuirvelGlobalBlock::kMagic;
  new (&b->locks) std::atomic<int>(0);
  b->size = bytes;
  b->mapped = mapped;
  return b;
}

HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, unsigned flags) {
  if (!valid(block) || bytes > kGlobalMaxBlock) return nullptr;
  const std::size_t old = block->size, total = kHeader + bytes + 1;
  if (block->mapped && total <= block->mapped && total > kMappedBlock) {
    // Still a large block, within its mapping: it only changes its size.
    if (bytes > old && (flags & GMEM_ZEROINIT)) std::memset(block->data + old, 0, bytes - old);
    block->size = bytes;
    return block;
  }
  if (block->mapped || total > kMappedBlock) {
    HGLOBAL moved = GlobalAlloc(flags & GMEM_ZEROINIT, bytes);
    if (!moved) return nullptr;
    std::memcpy(moved->data, block->data, std::min(old, bytes));
    GlobalFree(block);
    return moved;
  }
  void *mem = std::realloc(block, total);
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
  if (block->mapped)
    keepMapping(block, block->mapped);
  else if (!keep(block) && !keepShared(block))
    std::free(block);
  return nullptr;
}

}  // extern "C"

void GlobalReleaseKept() {
  void *maps[kKeptMappings] = {};
  std::size_t sizes[kKeptMappings] = {};
  {
    KeptMappings &k = kept();
    std::lock_guard<std::mutex> hold(k.lock);
    for (int i = 0; i < kKeptMappings; ++i) {
      maps[i] = k.base[i];
      sizes[i] = k.bytes[i];
      k.base[i] = nullptr;
      k.bytes[i] = 0;
    }
  }
  for (int i = 0; i < kKeptMappings; ++i)
    if (maps[i]) ::munmap(maps[i], sizes[i]);
  void *blocks[kSharedCount] = {};
  int count = 0;
  {
    SharedKept &k = sharedKept();
    std::lock_guard<std::mutex> hold(k.lock);
    count = k.count;
    for (int i = 0; i < count; ++i) blocks[i] = k.block[i];
    k.count = 0;
  }
  for (int i = 0; i < count; ++i) std::free(blocks[i]);
}
