// thread_pool.h: the engine's worker threads.
//   int run_on_threads(int threads, F body);   body(thread) for thread 0 .. k-1; returns k
//   int available_threads();                    threads a run uses when not told
// Each calling thread has workers of its own, started when it first asks for
// them and kept for its later calls, so that a power study's thousands of
// regions and a test's repeated ones do not pay for starting threads. Thread
// 0 is the caller. When a worker cannot be started (no memory for its stack,
// a process limit), the call runs on most of the threads that could be (a
// quarter end again to leave the regions room), down to the caller alone,
// and later calls do not try again: k < threads then, and
// thread_shortfall() says why. Callers' results do not depend on k.
// The first exception a body throws, on any thread, is rethrown once every
// thread has finished. A process forked while workers ran has none of them:
// the child's first call starts its own.
#pragma once

#include <string>
#include <type_traits>

namespace testcore {

int run_on_threads(int threads, void (*body)(void* context, int thread), void* context);

template <class F>
int run_on_threads(int threads, F&& body) {
  using Body = std::remove_reference_t<F>;
  return run_on_threads(
      threads, [](void* context, int thread) { (*static_cast<Body*>(context))(thread); },
      const_cast<void*>(static_cast<const void*>(&body)));
}

// Why the calling thread's workers fell short of what it asked for, e.g.
// "asked for 7 threads, running on 3: Resource temporarily unavailable"; empty
// when they never did.
std::string thread_shortfall();

// Records why a run takes fewer threads than asked for before it asks the
// pool (its storage fits on fewer only): thread_shortfall() reports it when
// the pool itself has nothing to say. The first note is kept.
void note_thread_shortfall(const std::string& why);

// The processors this process may run on (its affinity mask), or
// OMP_NUM_THREADS when that is a positive number.
int available_threads();

}  // namespace testcore
