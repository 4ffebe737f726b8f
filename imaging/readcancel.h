// Stopping a picture read that is no longer wanted. A read on a worker thread runs inside a
// cancel scope holding a flag that another thread may set; the readers of large pictures look at
// it between rows and stop with the error kind Cancelled, freeing what they allocated. Reads
// outside a scope never stop.
#pragma once

#include <atomic>

class ScopedReadCancel {
 public:
  explicit ScopedReadCancel(const std::atomic_bool *flag);
  ~ScopedReadCancel();
  ScopedReadCancel(const ScopedReadCancel &) = delete;
  ScopedReadCancel &operator=(const ScopedReadCancel &) = delete;

 private:
  const std::atomic_bool *m_previous;
};

// Whether the read running on the calling thread has been asked to stop.
bool ReadCancelled();
