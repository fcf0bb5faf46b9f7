// fast_parallel.h: the fast engine's parallel loops.
//   void parallel_tasks(long long n, int threads, F f);   f(task, thread) for task < n
// Tasks are handed out one at a time (dynamic schedule) to up to `threads`
// OpenMP threads; thread is the caller's index in the team, 0 .. threads-1,
// so that per-thread storage can be an array the caller owns. An exception
// may not leave an OpenMP region (the process would abort), so the first
// one thrown by f, typically std::bad_alloc, is caught there, the tasks not
// yet started are skipped, and it is rethrown once the region has ended.
#pragma once

#include <omp.h>

#include <atomic>
#include <exception>

namespace testcore::fast {

template <class F>
void parallel_tasks(long long n, int threads, F&& f) {
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads) if (threads > 1 && n > 1)
  for (long long t = 0; t < n; ++t) {
    if (failed.load(std::memory_order_relaxed)) continue;
    try {
      f(t, omp_get_thread_num());
    } catch (...) {
#pragma omp critical(testcore_fast_parallel_failure)
      if (!failure) failure = std::current_exception();
      failed.store(true, std::memory_order_relaxed);
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace testcore::fast
