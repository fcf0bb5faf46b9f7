// thread_pool.cpp: see thread_pool.h.
#include "orvith/support/thread_pool.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>  // hardware_concurrency
#include <utility>
#include <vector>

namespace testcore {
namespace {

// Workers sleep on a condition variable between regions, and a caller
// waiting for its workers sleeps too: a spin before sleeping (50 us) made
// no whole run measurably faster.

// A worker's stack, below a guard page. The engine keeps its arrays on the
// heap and recurses nowhere deep; the system's default (often 8 MiB) would
// only make the address space of a process under a limit run out sooner.
// The pool maps them itself so that a worker's end returns its stack:
// the C library keeps the stacks it made for threads that have ended.
constexpr std::size_t kStackBytes = std::size_t{1} << 20;
constexpr std::size_t kGuardBytes = std::size_t{64} << 10;

// Forks seen by this process: a pool from before the last one belongs to
// the parent, whose workers the child does not have.
std::atomic<unsigned> forks{0};
void count_fork() { forks.fetch_add(1, std::memory_order_relaxed); }

struct Pool;

struct Worker {
  std::atomic<unsigned> round{0};  // bumped by the caller for each region this worker joins
  std::atomic<bool> sleeping{false};
  std::atomic<bool> leave{false};
  std::mutex m;
  std::condition_variable wake;
  pthread_t thread{};
  void* stack = nullptr;  // kGuardBytes + kStackBytes
  Pool* pool = nullptr;
  int index = 0;  // its thread number in a region
};

struct Pool {
  std::vector<std::unique_ptr<Worker>> workers;
  bool full = false;  // a worker could not be started: do not try again
  std::string shortfall;
  unsigned fork_count = 0;  // forks before this pool was made

  // The region running: its body and the threads still in it.
  void (*body)(void*, int) = nullptr;
  void* context = nullptr;
  std::atomic<int> running{0};
  std::atomic<bool> caller_sleeping{false};
  std::mutex m;
  std::condition_variable done;
  std::mutex error_m;
  std::exception_ptr error;

  void call(int thread) {
    try {
      body(context, thread);
    } catch (...) {
      std::lock_guard lock(error_m);
      if (!error) error = std::current_exception();
    }
  }

  void work(Worker& w, int thread) {
    unsigned seen = 0;
    for (;;) {
      const auto called = [&] { return w.round.load() != seen || w.leave.load(); };
      if (!called()) {
        std::unique_lock lock(w.m);
        w.sleeping = true;
        w.wake.wait(lock, called);
        w.sleeping = false;
      }
      if (w.leave.load()) return;
      seen = w.round.load();
      call(thread);
      if (running.fetch_sub(1) == 1 && caller_sleeping.load()) {
        std::lock_guard lock(m);
        done.notify_one();
      }
    }
  }

  static void signal(Worker& w) {
    if (w.sleeping.load()) {
      std::lock_guard lock(w.m);
      w.wake.notify_one();
    }
  }

  // Starts workers until there are `wanted`, or one cannot be started.
  void grow(int wanted, int asked) {
    if (full || static_cast<int>(workers.size()) >= wanted) return;
    // Workers take no signals: a handler runs on a thread that waits for them.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    while (!full && static_cast<int>(workers.size()) < wanted) {
      try {
        workers.reserve(static_cast<std::size_t>(wanted));
        auto w = std::make_unique<Worker>();
        w->pool = this;
        w->index = static_cast<int>(workers.size()) + 1;
        if (const int error = start_thread(*w); error != 0) {
          stop_growing(asked, std::system_category().message(error));
        } else {
          workers.push_back(std::move(w));
        }
      } catch (const std::bad_alloc&) {
        stop_growing(asked, "out of memory");
      }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }

  // 0, or the error that kept w's thread from starting.
  static int start_thread(Worker& w) {
    void* stack = mmap(nullptr, kGuardBytes + kStackBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return EAGAIN;  // as pthread_create says it
    pthread_attr_t attr;
    int error = mprotect(stack, kGuardBytes, PROT_NONE) == 0 ? 0 : errno;
    if (error == 0) error = pthread_attr_init(&attr);
    if (error == 0) {
      error = pthread_attr_setstack(&attr, static_cast<char*>(stack) + kGuardBytes, kStackBytes);
      if (error == 0) error = pthread_create(&w.thread, &attr, &start, &w);
      pthread_attr_destroy(&attr);
    }
    if (error != 0) {
      munmap(stack, kGuardBytes + kStackBytes);
    } else {
      w.stack = stack;
    }
    return error;
  }

  static void* start(void* worker) {
    Worker& w = *static_cast<Worker*>(worker);
    w.pool->work(w, w.index);
    return nullptr;
  }

  // A worker that cannot be started means that the address space or the
  // process's threads are nearly used up, and the regions need memory too:
  // a quarter of the workers started end again to leave them room.
  void stop_growing(int asked, const std::string& reason) {
    full = true;
    for (std::size_t keep = workers.size() - workers.size() / 4; workers.size() > keep;) {
      end(*workers.back());
      workers.pop_back();
    }
    shortfall = "asked for " + std::to_string(asked) + " threads, running on " +
                std::to_string(workers.size() + 1) + ": " + reason;
  }

  static void end(Worker& w) {
    w.leave.store(true);
    {
      std::lock_guard lock(w.m);
      w.wake.notify_one();
    }
    pthread_join(w.thread, nullptr);
    munmap(w.stack, kGuardBytes + kStackBytes);
  }

  int run(int threads, void (*f)(void*, int), void* ctx) {
    grow(threads - 1, threads);
    const int k = std::min(threads, static_cast<int>(workers.size()) + 1);
    body = f;
    context = ctx;
    error = nullptr;
    running.store(k - 1);
    for (int i = 0; i < k - 1; ++i) {
      workers[i]->round.fetch_add(1);
      signal(*workers[i]);
    }
    call(0);
    const auto finished = [&] { return running.load() == 0; };
    if (!finished()) {
      std::unique_lock lock(m);
      caller_sleeping = true;
      done.wait(lock, finished);
      caller_sleeping = false;
    }
    if (error) std::rethrow_exception(std::exchange(error, nullptr));
    return k;
  }

  ~Pool() {
    for (auto& w : workers) end(*w);
  }
};

// The calling thread's pool. One left by a fork is abandoned, never
// touched: its workers and whatever locks they held stay in the parent.
// A pthread key ends the pool with its thread (a thread_local destructor
// would be registered on first use, and a registration without memory
// ends the process); the main thread's workers end with the process.
struct PoolHandle {
  Pool* pool = nullptr;
  unsigned fork_count = 0;

  static void end(void* pool) {
    if (static_cast<Pool*>(pool)->fork_count == forks.load(std::memory_order_relaxed))
      delete static_cast<Pool*>(pool);
  }

  Pool* get() {
    static const bool counted = pthread_atfork(nullptr, nullptr, &count_fork) == 0;
    static pthread_key_t key;
    static const bool keyed = pthread_key_create(&key, &end) == 0;
    if (!counted || !keyed) return nullptr;  // run on the caller alone
    const unsigned now = forks.load(std::memory_order_relaxed);
    if (pool && fork_count != now) pool = nullptr;
    if (!pool) {
      Pool* made = new (std::nothrow) Pool;
      if (!made) return nullptr;
      made->fork_count = now;
      if (pthread_setspecific(key, made) != 0) {
        delete made;
        return nullptr;
      }
      pool = made;
      fork_count = now;
    }
    return pool;
  }
};

thread_local PoolHandle handle;  // trivially destructible

}  // namespace

int run_on_threads(int threads, void (*body)(void* context, int thread), void* context) {
  Pool* pool = threads > 1 ? handle.get() : nullptr;
  if (!pool) {
    body(context, 0);
    return 1;
  }
  return pool->run(threads, body, context);
}

namespace {
std::mutex noted_mutex;
std::string noted;  // a shortfall decided before any worker was asked for
}  // namespace

void note_thread_shortfall(const std::string& why) {
  const std::lock_guard<std::mutex> lock(noted_mutex);
  if (noted.empty()) noted = why;
}

std::string thread_shortfall() {
  if (handle.pool && handle.fork_count == forks.load(std::memory_order_relaxed) && !handle.pool->shortfall.empty())
    return handle.pool->shortfall;
  const std::lock_guard<std::mutex> lock(noted_mutex);
  return noted;
}

int available_threads() {
  if (const char* env = std::getenv("OMP_NUM_THREADS")) {
    char* end = nullptr;
    const long n = std::strtol(env, &end, 10);
    if (end != env && (*end == '\0' || *end == ',') && n > 0 && n <= 1 << 16) return static_cast<int>(n);
  }
  for (int cpus = CPU_SETSIZE; cpus <= 1 << 16; cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (!set) break;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    const bool got = sched_getaffinity(0, size, set) == 0;
    const int count = got ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    if (got) return std::max(1, count);
    if (errno != EINVAL) break;  // EINVAL: more processors than the set holds
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace testcore
