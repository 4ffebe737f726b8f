// Movable memory blocks: the handle-based allocator that packed bitmaps and other blocks passed
// between the program and its plug-ins live in. A block is allocated, locked to get its address,
// unlocked, and freed by whoever owns it. The functions are exported from the programs with C
// linkage so that plug-ins allocate and free blocks with the same allocator.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

typedef struct QuirvelGlobalBlock *HGLOBAL;

enum : unsigned {
  GMEM_FIXED = 0x0000,
  GMEM_MOVEABLE = 0x0002,
  GMEM_ZEROINIT = 0x0040,
  GMEM_DDESHARE = 0x2000,
  GHND = GMEM_MOVEABLE | GMEM_ZEROINIT,
};

// Largest block the allocator hands out; larger requests fail (NULL) instead of exhausting memory.
constexpr std::size_t kGlobalMaxBlock = std::size_t(1) << 34;  // 16 GiB

HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes);
// Grows or shrinks a block, keeping its contents (new bytes are zero with GMEM_ZEROINIT). The
// handle may change; NULL on failure, the old block then stays valid.
HGLOBAL GlobalReAlloc(HGLOBAL block, std::size_t bytes, unsigned flags);
void *GlobalLock(HGLOBAL block);
int GlobalUnlock(HGLOBAL block);  // non-zero while still locked
std::size_t GlobalSize(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // NULL on success, the handle on failure

}  // extern "C"

// Gives the large freed blocks kept for reuse back to the system now, and the thumbnail-sized
// ones to the C library: a very large picture that is no longer shown leaves no memory behind.
void GlobalReleaseKept();

// Owns a block for the length of a scope: frees it unless released.
class GlobalBlockOwner {
 public:
  explicit GlobalBlockOwner(HGLOBAL block = nullptr) : m_block(block) {}
  ~GlobalBlockOwner() { if (m_block) GlobalFree(m_block); }
  GlobalBlockOwner(const GlobalBlockOwner &) = delete;
  GlobalBlockOwner &operator=(const GlobalBlockOwner &) = delete;
  GlobalBlockOwner(GlobalBlockOwner &&o) noexcept : m_block(o.release()) {}
  GlobalBlockOwner &operator=(GlobalBlockOwner &&o) noexcept {
    if (this != &o) { reset(o.release()); }
    return *this;
  }
  HGLOBAL get() const { return m_block; }
  HGLOBAL release() { HGLOBAL b = m_block; m_block = nullptr; return b; }
  void reset(HGLOBAL block = nullptr) { if (m_block && m_block != block) GlobalFree(m_block); m_block = block; }
  explicit operator bool() const { return m_block != nullptr; }

 private:
  HGLOBAL m_block;
};

// Locks a block for the length of a scope.
template <typename T = unsigned char>
class GlobalLocker {
 public:
  explicit GlobalLocker(HGLOBAL block) : m_block(block), m_ptr(block ? static_cast<T *>(GlobalLock(block)) : nullptr) {}
  ~GlobalLocker() { if (m_ptr) GlobalUnlock(m_block); }
  GlobalLocker(const GlobalLocker &) = delete;
  GlobalLocker &operator=(const GlobalLocker &) = delete;
  T *get() const { return m_ptr; }
  T *operator->() const { return m_ptr; }
  explicit operator bool() const { return m_ptr != nullptr; }
  std::size_t size() const { return m_block ? GlobalSize(m_block) : 0; }

 private:
  HGLOBAL m_block;
  T *m_ptr;
};
