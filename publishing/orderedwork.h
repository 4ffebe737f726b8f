// Work of many items on worker threads whose results are taken in order on the calling thread, a
// bounded number ahead: the exports write thumbnails and convert pictures this way, so that every
// core works while the status, the progress, the counts and a stop by the user follow the album's
// order. An item that must be done in its turn (a picture of the user-interface thread, or one
// whose file another item also writes or reads) gets no worker work and is done by its finish call.
#pragma once

#include <functional>

class OrderedWork {
 public:
  // threads 0: as many as the machine has cores; 1: all on the calling thread. ahead: how many
  // items may be prepared beyond the turn, 0 for a few per thread. Small items want many: the
  // others go on while the worker of the turn waits for a core on a busy machine, as long as the
  // items prepared last them; what a prepared item holds sets the bound.
  explicit OrderedWork(int threads = 0, int ahead = 0);

  // The work of one item, run on a worker; empty for an item done in its turn.
  using Work = std::function<void()>;
  // Runs items 0 .. count-1: prepare(i) on the calling thread, in order, a few items ahead of the
  // turns; the work on a worker (or on the calling thread, which is one of the threads and works
  // while its turn is not done); finish(i) on the calling thread in order once its work is done.
  // While it waits for a worker the calling thread keeps handling events (pump; without one,
  // every event but the user's input, which the long loop of the caller takes between items). A finish that
  // returns false stops the run: the work of the items after it is dropped or waited for, and
  // their finish is not called. Returns the number of items finished.
  int Run(int count, const std::function<Work(int)> &prepare, const std::function<bool(int)> &finish,
          const std::function<void()> &pump = {});

  int Threads() const { return m_threads; }
  int Ahead() const { return m_ahead; }

 private:
  int m_threads;
  int m_ahead;
};
