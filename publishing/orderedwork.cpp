// Worker threads with results in order.
#include "publishing/orderedwork.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtCore/QWaitCondition>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

OrderedWork::OrderedWork(int threads) : m_threads(threads > 0 ? threads : std::max(1, QThread::idealThreadCount())) {}

int OrderedWork::Run(int count, const std::function<Work(int)> &prepare, const std::function<bool(int)> &finish,
                     const std::function<void()> &pump) {
  if (count <= 0) return 0;
  struct Shared {
    QMutex lock;
    QWaitCondition done;
    std::vector<char> finished;
    std::atomic_bool cancelled{false};
  };
  auto shared = std::make_shared<Shared>();
  shared->finished.assign(std::size_t(count), 0);
  QThreadPool pool;
  pool.setMaxThreadCount(m_threads);
  // Enough ahead that no worker waits for the turns, few enough that what the items hold stays small.
  const int ahead = std::max(4, 3 * m_threads);
  std::vector<char> hasWork(std::size_t(count), 0);
  int prepared = 0, finishedCount = 0;
  for (int turn = 0; turn < count; ++turn) {
    while (prepared < count && prepared < turn + ahead) {
      const int i = prepared++;
      Work work = prepare(i);
      if (!work) continue;
      hasWork[std::size_t(i)] = 1;
      pool.start([shared, i, work = std::move(work)] {
        if (!shared->cancelled) work();
        QMutexLocker hold(&shared->lock);
        shared->finished[std::size_t(i)] = 1;
        shared->done.wakeAll();
      });
    }
    if (hasWork[std::size_t(turn)]) {
      for (;;) {
        {
          QMutexLocker hold(&shared->lock);
          if (!shared->finished[std::size_t(turn)]) shared->done.wait(&shared->lock, 20);
          if (shared->finished[std::size_t(turn)]) break;
        }
        // The windows keep painting while the workers work.
        if (pump) pump();
        else QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
      }
    }
    if (!finish(turn)) {
      shared->cancelled = true;
      break;
    }
    ++finishedCount;
  }
  shared->cancelled = true;
  pool.waitForDone();
  return finishedCount;
}
