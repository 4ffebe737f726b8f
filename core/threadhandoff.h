// Work handed to a thread pool of Qt's. Qt is not built with the thread sanitizer, which therefore
// cannot see that the pool's locks order what the sender did before it queued the work before what
// the worker does with it, nor that the worker has finished with the task object when the pool
// deletes it. StartInPool tells the sanitizer so: the task object is built first, then handed over
// on a fixed token (the worker reads nothing of the task to find it), and the worker takes it over
// first thing. Outside a sanitized build it only starts the work.
#pragma once

#include <QtCore/QRunnable>
#include <QtCore/QThreadPool>
#include <functional>
#include <utility>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *address);
extern "C" void __tsan_release(void *address);
#endif

namespace thread_handoff {

inline char token = 0;

inline void handOver() {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(&token);
#endif
}

inline void takeOver() {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(&token);
#endif
}

}  // namespace thread_handoff

inline void StartInPool(QThreadPool &pool, std::function<void()> work, int priority = 0) {
  QRunnable *task = QRunnable::create([work = std::move(work)] {
    thread_handoff::takeOver();
    work();
  });
  thread_handoff::handOver();
  pool.start(task, priority);
}
