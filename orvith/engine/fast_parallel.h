// fast_parallel.h: the fast engine's parallel loops.
//   void parallel_tasks(long long n, int threads, F f);   f(task, thread) for task < n
// Tasks are handed out one at a time (dynamic schedule) to up to `threads`
// threads of the pool (thread_pool.h); thread is the caller's index among
// them, 0 .. threads-1, so that per-thread storage can be an array the
// caller owns. Fewer threads run when no more could be started. The first
// exception thrown by f, typically std::bad_alloc, skips the tasks not yet
// started and is rethrown once every thread has finished.
#pragma once

#include <algorithm>
#include <atomic>

#include "orvith/support/thread_pool.h"

namespace testcore::fast {

template <class F>
void parallel_tasks(long long n, int threads, F&& f) {
  if (threads <= 1 || n <= 1) {
    for (long long t = 0; t < n; ++t) f(t, 0);
    return;
  }
  std::atomic<long long> next{0};
  std::atomic<bool> failed{false};
  run_on_threads(static_cast<int>(std::min<long long>(threads, n)), [&](int thread) {
    try {
      for (long long t; !failed.load(std::memory_order_relaxed) && (t = next.fetch_add(1)) < n;) f(t, thread);
    } catch (...) {
      failed.store(true, std::memory_order_relaxed);
      throw;
    }
  });
}

}  // namespace testcore::fast
