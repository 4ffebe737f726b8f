// The bounded, least-recently-used cache of thumbnail pixels and its workers.
#include "core/thumbnailcache.h"

#include <QtCore/QThread>
#include <algorithm>
#include <atomic>

#include "core/threadhandoff.h"

namespace {

constexpr std::size_t kDefaultLimit = std::size_t(64) << 20;

}  // namespace

std::atomic<ThumbnailCache *> ThumbnailCache::s_made{nullptr};

ThumbnailCache &ThumbnailCache::instance() {
  // Never destroyed: records freed late in the program's exit still let go of their entries.
  static ThumbnailCache *cache = s_made = new ThumbnailCache;
  return *cache;
}

void ThumbnailCache::release(std::uint64_t key) {
  // Before the cache is made it holds nothing, and it is not made here: records let go of their
  // keys as they are destroyed, where nothing may ask for memory.
  if (ThumbnailCache *cache = s_made.load()) cache->remove(key);
}

std::uint64_t ThumbnailCache::newKey() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

ThumbnailCache::ThumbnailCache() : m_limit(kDefaultLimit), m_maxWorkers(std::max(1, QThread::idealThreadCount())) {
  m_pool.setMaxThreadCount(m_maxWorkers);
}

ThumbnailCache::~ThumbnailCache() {
  {
    std::lock_guard hold(m_mutex);
    m_closing = true;
    m_now.clear();
    m_ahead.clear();
  }
  m_pool.waitForDone();
}

void ThumbnailCache::setLimit(std::size_t bytes) {
  std::vector<std::shared_ptr<ThumbnailBlock>> freed;
  std::lock_guard hold(m_mutex);
  m_limit = bytes;
  evictLocked(freed);
}

std::size_t ThumbnailCache::limit() const {
  std::lock_guard hold(m_mutex);
  return m_limit;
}

std::size_t ThumbnailCache::bytes() const {
  std::lock_guard hold(m_mutex);
  return m_bytes;
}

std::size_t ThumbnailCache::count() const {
  std::lock_guard hold(m_mutex);
  return m_lru.size();
}

std::shared_ptr<ThumbnailBlock> ThumbnailCache::find(std::uint64_t key) {
  std::lock_guard hold(m_mutex);
  const auto it = m_index.find(key);
  if (it == m_index.end()) return nullptr;
  m_lru.splice(m_lru.begin(), m_lru, it->second);
  return it->second->block;
}

void ThumbnailCache::insert(std::uint64_t key, std::shared_ptr<ThumbnailBlock> block) {
  // Blocks let go of are freed outside the lock.
  std::vector<std::shared_ptr<ThumbnailBlock>> freed;
  std::lock_guard hold(m_mutex);
  insertLocked(key, std::move(block), freed);
}

void ThumbnailCache::insertLocked(std::uint64_t key, std::shared_ptr<ThumbnailBlock> block,
                                  std::vector<std::shared_ptr<ThumbnailBlock>> &freed) {
  if (!block || !block->get()) return;
  const std::size_t size = block->size();
  if (const auto it = m_index.find(key); it != m_index.end()) {
    m_bytes -= it->second->bytes;
    freed.push_back(std::move(it->second->block));
    it->second->block = std::move(block);
    it->second->bytes = size;
    m_lru.splice(m_lru.begin(), m_lru, it->second);
  } else {
    m_lru.push_front(Entry{key, std::move(block), size});
    m_index.emplace(key, m_lru.begin());
  }
  m_bytes += size;
  evictLocked(freed);
}

void ThumbnailCache::evictLocked(std::vector<std::shared_ptr<ThumbnailBlock>> &freed) {
  // The block just filed stays even when it alone passes the bound: its reader is waiting for it.
  while (m_bytes > m_limit && m_lru.size() > 1) {
    Entry &last = m_lru.back();
    m_bytes -= last.bytes;
    m_index.erase(last.key);
    freed.push_back(std::move(last.block));
    m_lru.pop_back();
  }
}

void ThumbnailCache::remove(std::uint64_t key) {
  std::shared_ptr<ThumbnailBlock> freed;
  std::lock_guard hold(m_mutex);
  if (const auto it = m_index.find(key); it != m_index.end()) {
    m_bytes -= it->second->bytes;
    freed = std::move(it->second->block);
    m_lru.erase(it->second);
    m_index.erase(it);
  }
  if (m_pending.count(key)) {
    try {
      m_dropped.insert(key);
    } catch (const std::bad_alloc &) {
      // Called as records are destroyed, also when memory ran out: the pixels being made are
      // filed under a key nobody asks for again, and the bound lets go of them in time.
    }
  }
}

void ThumbnailCache::clear() {
  std::list<Entry> freed;
  std::lock_guard hold(m_mutex);
  freed.swap(m_lru);
  m_index.clear();
  m_bytes = 0;
}

bool ThumbnailCache::takeJobLocked(Job *job) {
  std::deque<Job> &queue = !m_now.empty() ? m_now : m_ahead;
  if (queue.empty()) return false;
  *job = std::move(queue.front());
  queue.pop_front();
  return true;
}

void ThumbnailCache::runJob(std::unique_lock<std::mutex> &lock, const Job &job) {
  lock.unlock();
  StoredThumbnailState state;
  HDIB made = ReadStoredThumbnail(job.stored, &state);
  auto block = made ? std::make_shared<ThumbnailBlock>(made) : nullptr;
  std::vector<std::shared_ptr<ThumbnailBlock>> freed;
  lock.lock();
  m_pending.erase(job.key);
  if (m_dropped.erase(job.key) == 0 && block) insertLocked(job.key, std::move(block), freed);
  m_changed.notify_all();
}

void ThumbnailCache::workerLoop() {
  std::unique_lock lock(m_mutex);
  Job job;
  while (!m_closing && takeJobLocked(&job)) runJob(lock, job);
  --m_workers;
  m_changed.notify_all();
}

void ThumbnailCache::startWorkersLocked() {
  const std::size_t queued = m_now.size() + m_ahead.size();
  while (!m_closing && m_workers < m_maxWorkers && std::size_t(m_workers) < queued) {
    ++m_workers;
    StartInPool(m_pool, [this] { workerLoop(); });
  }
}

void ThumbnailCache::makeNow(std::vector<Job> jobs) {
  std::unique_lock lock(m_mutex);
  std::vector<std::uint64_t> waiting;
  for (Job &job : jobs) {
    if (m_index.count(job.key)) continue;
    waiting.push_back(job.key);
    if (m_pending.count(job.key)) {
      // Queued for later: its turn comes now.
      const auto it = std::find_if(m_ahead.begin(), m_ahead.end(), [&](const Job &j) { return j.key == job.key; });
      if (it != m_ahead.end()) {
        m_now.push_back(std::move(*it));
        m_ahead.erase(it);
      }
      continue;
    }
    m_pending.insert(job.key);
    m_now.push_back(std::move(job));
  }
  if (waiting.empty()) return;
  startWorkersLocked();
  auto done = [&] {
    return std::none_of(waiting.begin(), waiting.end(), [&](std::uint64_t key) { return m_pending.count(key) != 0; });
  };
  Job job;
  while (!done()) {
    if (!m_now.empty() && takeJobLocked(&job))
      runJob(lock, job);
    else
      m_changed.wait(lock);
  }
}

void ThumbnailCache::makeAhead(std::vector<Job> jobs) {
  std::lock_guard hold(m_mutex);
  for (const Job &old : m_ahead) {
    m_pending.erase(old.key);
    m_dropped.erase(old.key);
  }
  m_ahead.clear();
  for (Job &job : jobs) {
    if (m_index.count(job.key) || m_pending.count(job.key)) continue;
    m_pending.insert(job.key);
    m_ahead.push_back(std::move(job));
  }
  startWorkersLocked();
}

void ThumbnailCache::waitForWorkers() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [&] { return m_workers == 0 && m_now.empty() && m_ahead.empty(); });
}
