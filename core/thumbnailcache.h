// The pixels made from thumbnails stored in album files, shared by every open album: kept up to a
// bound in bytes (the ThumbCacheSize setting), the least recently used let go first, so that an
// album of any size costs its stored thumbnails plus this bound. Worker threads make the pixels of
// the page being painted (the painting thread helping) and of the page likely to come next.
//
// A block handed out stays valid for its holder when the cache lets go of it. Keys are never used
// twice, so a key of an entry that went away can never find another entry's pixels.
#pragma once

#include <QtCore/QThreadPool>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/storedthumbnail.h"

class ThumbnailCache {
 public:
  static ThumbnailCache &instance();
  static std::uint64_t newKey();
  // remove() on the cache if it was made.
  static void release(std::uint64_t key);

  ThumbnailCache();
  ~ThumbnailCache();
  ThumbnailCache(const ThumbnailCache &) = delete;
  ThumbnailCache &operator=(const ThumbnailCache &) = delete;

  // The bound in bytes; lowering it lets go of what lies beyond at once.
  void setLimit(std::size_t bytes);
  std::size_t limit() const;
  // The bytes and blocks held now.
  std::size_t bytes() const;
  std::size_t count() const;

  // The block of a key, now the most recently used; null when it is not held.
  std::shared_ptr<ThumbnailBlock> find(std::uint64_t key);
  void insert(std::uint64_t key, std::shared_ptr<ThumbnailBlock> block);
  void remove(std::uint64_t key);
  void clear();

  struct Job {
    std::uint64_t key = 0;
    StoredThumbnail stored;
  };
  // Makes the pixels of these stored thumbnails on the workers, the calling thread helping, and
  // returns once none of them is being made: the page to paint now. A damaged thumbnail yields no
  // pixels here; whoever asks for it next finds that out.
  void makeNow(std::vector<Job> jobs);
  // Queues them for the workers without waiting, in place of what was queued by the last call
  // and not yet started: the page likely to come next.
  void makeAhead(std::vector<Job> jobs);
  // Returns once no worker runs and nothing is queued (tests, benchmarks).
  void waitForWorkers();

 private:
  struct Entry {
    std::uint64_t key;
    std::shared_ptr<ThumbnailBlock> block;
    std::size_t bytes;
  };
  void insertLocked(std::uint64_t key, std::shared_ptr<ThumbnailBlock> block, std::vector<std::shared_ptr<ThumbnailBlock>> &freed);
  void evictLocked(std::vector<std::shared_ptr<ThumbnailBlock>> &freed);
  void startWorkersLocked();
  bool takeJobLocked(Job *job);
  // Makes one job's pixels outside the lock and files them under it.
  void runJob(std::unique_lock<std::mutex> &lock, const Job &job);
  void workerLoop();

  static std::atomic<ThumbnailCache *> s_made;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::size_t m_limit;
  std::size_t m_bytes = 0;
  std::list<Entry> m_lru;  // most recently used first
  std::unordered_map<std::uint64_t, std::list<Entry>::iterator> m_index;
  std::deque<Job> m_now, m_ahead;
  std::unordered_set<std::uint64_t> m_pending;  // queued or being made
  std::unordered_set<std::uint64_t> m_dropped;  // removed while being made: not filed
  int m_workers = 0;
  int m_maxWorkers;
  bool m_closing = false;
  QThreadPool m_pool;
};
