// The calling thread's cancel flag for picture reads.
#include "imaging/readcancel.h"

namespace {
thread_local const std::atomic_bool *t_flag = nullptr;
}

ScopedReadCancel::ScopedReadCancel(const std::atomic_bool *flag) : m_previous(t_flag) { t_flag = flag; }

ScopedReadCancel::~ScopedReadCancel() { t_flag = m_previous; }

bool ReadCancelled() { return t_flag && t_flag->load(std::memory_order_relaxed); }
