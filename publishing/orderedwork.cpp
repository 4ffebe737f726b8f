// Worker threads with results in order. The workers take the prepared items in order from a shared
// counter and mark each done; the calling thread prepares items in batches well ahead of its turns,
// does items itself rather than wait for its turn, and sleeps only when none is left to do, so that
// neither side waits on the other item by item. With one thread everything runs on the caller.
#include "publishing/orderedwork.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

OrderedWork::OrderedWork(int threads, int ahead)
    : m_threads(threads > 0 ? threads : std::max(1, QThread::idealThreadCount())),
      m_ahead(ahead > 0 ? std::max(2, ahead) : std::max(16, 8 * m_threads)) {}

namespace {

struct Shared {
  explicit Shared(int count)
      : work(std::size_t(count)), doneFlags(std::make_unique<std::atomic<bool>[]>(std::size_t(count))) {
    for (int i = 0; i < count; ++i) doneFlags[std::size_t(i)] = false;
  }
  std::vector<OrderedWork::Work> work;
  std::unique_ptr<std::atomic<bool>[]> doneFlags;
  std::mutex lock;
  std::condition_variable moreWork;  // workers wait for prepared items
  std::condition_variable turnDone;  // the caller waits for the item of its turn
  std::atomic<int> prepared{0};      // items 0 .. prepared-1 may run
  std::atomic<int> next{0};          // the next item a worker takes
  std::atomic<int> waitingFor{-1};   // the item the caller sleeps on, -1 none
  std::atomic<bool> stop{false};
};

}  // namespace

int OrderedWork::Run(int count, const std::function<Work(int)> &prepare, const std::function<bool(int)> &finish,
                     const std::function<void()> &pump) {
  if (count <= 0) return 0;
  if (m_threads == 1) {
    // One thread: the calling one, item after item, with nothing to hand over.
    for (int i = 0; i < count; ++i) {
      if (Work work = prepare(i)) work();
      if (!finish(i)) return i;
    }
    return count;
  }
  Shared shared(count);

  auto markDone = [&shared](int i) {
    shared.doneFlags[std::size_t(i)].store(true, std::memory_order_release);
    if (shared.waitingFor.load(std::memory_order_acquire) == i) {
      std::lock_guard hold(shared.lock);
      shared.turnDone.notify_one();
    }
  };
  // Takes the next prepared item and does its work; false when none is waiting.
  auto takeOne = [&shared, &markDone] {
    int i = shared.next.load(std::memory_order_acquire);
    while (i < shared.prepared.load(std::memory_order_acquire)) {
      if (shared.next.compare_exchange_weak(i, i + 1, std::memory_order_acq_rel)) {
        if (OrderedWork::Work &work = shared.work[std::size_t(i)]; work && !shared.stop.load(std::memory_order_acquire))
          work();
        shared.work[std::size_t(i)] = nullptr;
        markDone(i);
        return true;
      }
    }
    return false;
  };
  auto worker = [&shared, &markDone] {
    for (;;) {
      int i = shared.next.load(std::memory_order_acquire);
      if (shared.stop.load(std::memory_order_acquire)) return;
      if (i >= shared.prepared.load(std::memory_order_acquire)) {
        std::unique_lock hold(shared.lock);
        shared.moreWork.wait(hold, [&] {
          return shared.stop.load() || shared.next.load() < shared.prepared.load();
        });
        continue;
      }
      if (!shared.next.compare_exchange_weak(i, i + 1, std::memory_order_acq_rel)) continue;
      if (OrderedWork::Work &work = shared.work[std::size_t(i)]; work && !shared.stop.load(std::memory_order_acquire))
        work();
      shared.work[std::size_t(i)] = nullptr;
      markDone(i);
    }
  };
  // The calling thread is one of the threads: it works too while its turn is not done.
  std::vector<std::thread> workers;
  workers.reserve(std::size_t(m_threads - 1));
  for (int t = 0; t < m_threads - 1; ++t) workers.emplace_back(worker);

  const int ahead = m_ahead;
  int preparedCount = 0, finishedCount = 0;
  // Keeps the prepared items well ahead of the turn.
  auto topUp = [&](int turn) {
    if (preparedCount >= count || preparedCount >= turn + ahead / 2 + 1) return;
    const int upTo = std::min(count, turn + ahead);
    // Handed over a few at a time: the workers start on the first while the rest are prepared.
    const int step = std::max(16, 2 * m_threads);
    while (preparedCount < upTo) {
      const int end = std::min(upTo, preparedCount + step);
      for (int i = preparedCount; i < end; ++i) {
        // Work is published before its item may be taken: the counter's release covers it.
        shared.work[std::size_t(i)] = prepare(i);
      }
      preparedCount = end;
      {
        std::lock_guard hold(shared.lock);
        shared.prepared.store(preparedCount, std::memory_order_release);
      }
      shared.moreWork.notify_all();
    }
  };
  for (int turn = 0; turn < count; ++turn) {
    topUp(turn);
    while (!shared.doneFlags[std::size_t(turn)].load(std::memory_order_acquire)) {
      // Rather than wait, the caller does an item itself, once the workers have enough ahead.
      if (takeOne()) {
        topUp(turn);
        continue;
      }
      // Woken once for a run of items rather than for each: the caller sleeps until a few more
      // than its turn are done (or a moment passed).
      int target = std::min(preparedCount - 1, turn + std::max(8, 2 * m_threads));
      // The turn lags behind items already done (its worker waits for a core): woken for the turn
      // itself, rather than again and again for what is done.
      if (shared.doneFlags[std::size_t(target)].load(std::memory_order_acquire)) target = turn;
      {
        std::unique_lock hold(shared.lock);
        shared.waitingFor.store(target, std::memory_order_release);
        shared.turnDone.wait_for(hold, std::chrono::milliseconds(20), [&] {
          return shared.doneFlags[std::size_t(target)].load(std::memory_order_acquire);
        });
        shared.waitingFor.store(-1, std::memory_order_release);
      }
      if (shared.doneFlags[std::size_t(turn)].load(std::memory_order_acquire)) break;
      // The windows keep painting while the workers work.
      if (pump) pump();
      else QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    if (!finish(turn)) break;
    ++finishedCount;
  }
  {
    std::lock_guard hold(shared.lock);
    shared.stop.store(true, std::memory_order_release);
  }
  shared.moreWork.notify_all();
  for (std::thread &t : workers) t.join();
  return finishedCount;
}
