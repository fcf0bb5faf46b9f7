// run_on_threads: each thread number once per region, the same workers for
// later regions, fewer threads (never an exit) when no more can be started,
// a fresh pool in a forked child; available_threads follows the affinity mask.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "orvith/support/thread_pool.h"

using testcore::run_on_threads;

namespace {

// The thread ids that ran each thread number of one region of `threads`.
std::vector<std::thread::id> region(int threads, int* k) {
  std::vector<std::thread::id> ids(threads);
  std::vector<std::atomic<int>> runs(threads);
  *k = run_on_threads(threads, [&](int t) {
    ++runs[t];
    ids[t] = std::this_thread::get_id();
  });
  for (int t = 0; t < threads; ++t) EXPECT_EQ(runs[t].load(), t < *k ? 1 : 0) << t;
  ids.resize(*k);
  return ids;
}

TEST(ThreadPool, EachThreadNumberOnceOnDistinctThreadsReusedByLaterRegions) {
  int k = 0;
  const auto first = region(6, &k);
  ASSERT_EQ(k, 6);
  EXPECT_EQ(first[0], std::this_thread::get_id());  // thread 0 is the caller
  EXPECT_EQ(std::set<std::thread::id>(first.begin(), first.end()).size(), 6u);
  for (int threads : {6, 3, 6}) {
    const auto later = region(threads, &k);
    ASSERT_EQ(k, threads);
    for (int t = 0; t < threads; ++t) EXPECT_EQ(later[t], first[t]) << threads << " " << t;
  }
  EXPECT_EQ(region(1, &k).at(0), std::this_thread::get_id());
  EXPECT_EQ(testcore::thread_shortfall(), "");
}

TEST(ThreadPool, AnExceptionOnAnyThreadIsRethrownOnceAllHaveFinished) {
  for (int thrower : {0, 3}) {
    std::atomic<int> finished{0};
    EXPECT_THROW(run_on_threads(4,
                                [&](int t) {
                                  if (t == thrower) throw std::length_error("x");
                                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                  ++finished;
                                }),
                 std::length_error);
    EXPECT_EQ(finished.load(), 3) << thrower;
  }
  int k = 0;
  region(4, &k);  // the pool still works
  EXPECT_EQ(k, 4);
}

// Runs f in a forked child with a minute's alarm; its status, or -1 when a
// signal ended it.
template <class F>
int in_child(F f) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(60);  // a hang ends the child with SIGALRM
    _exit(f());
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

#if defined(__SANITIZE_ADDRESS__)
#define ORVITH_NO_ADDRESS_LIMIT 1  // the sanitizer's shadow memory needs terabytes of address space
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVITH_NO_ADDRESS_LIMIT 1
#endif
#endif

TEST(ThreadPool, WorkersThatCannotBeStartedLeaveTheRegionToThoseThatCould) {
#ifdef ORVITH_NO_ADDRESS_LIMIT
  GTEST_SKIP() << "an address-space limit under AddressSanitizer";
#endif
  // Room for a few worker stacks beyond what the process maps now, not 64.
  const int status = in_child([] {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    if (!(statm >> pages)) return 10;
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t{6} << 20);
    const rlimit cap{limit, limit};
    if (setrlimit(RLIMIT_AS, &cap) != 0) return 11;
    for (int call = 0; call < 3; ++call) {  // later regions as well as the first
      std::vector<int> runs(64, 0);
      const int k = run_on_threads(64, [&](int t) { ++runs[t]; });
      if (k < 1 || k >= 64) return 12;
      for (int t = 0; t < 64; ++t)
        if (runs[t] != (t < k ? 1 : 0)) return 13;
      const std::string why = testcore::thread_shortfall();
      if (why.rfind("asked for 64 threads, running on " + std::to_string(k) + ": ", 0) != 0) return 14;
    }
    return 0;
  });
  EXPECT_EQ(status, 0) << "10-11: no limit set, 12-13: wrong threads, 14: no reason; -1: a signal";
}

TEST(ThreadPool, AChildForkedAfterItsParentsRegionsStartsWorkersOfItsOwn) {
  int k = 0;
  region(4, &k);
  ASSERT_EQ(k, 4);
  const int status = in_child([] {
    std::atomic<int> runs{0};
    const int got = run_on_threads(4, [&](int) { ++runs; });
    return got == 4 && runs == 4 ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << "-1: the child hung or crashed";
  region(4, &k);  // the parent keeps its workers
  EXPECT_EQ(k, 4);
}

TEST(AvailableThreads, TheAffinityMaskOrOmpNumThreads) {
  const char* saved_env = std::getenv("OMP_NUM_THREADS");
  const std::string saved = saved_env ? saved_env : "";
  cpu_set_t mask, two;
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
    if (CPU_ISSET(cpu, &mask)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  const int expected = CPU_COUNT(&two);
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  unsetenv("OMP_NUM_THREADS");
  EXPECT_EQ(testcore::available_threads(), expected);
  for (const auto& [value, threads] : std::vector<std::pair<const char*, int>>{
           {"5", 5}, {"3,2", 3}, {"0", expected}, {"x", expected}, {"-2", expected}, {"4x", expected}}) {
    setenv("OMP_NUM_THREADS", value, 1);
    EXPECT_EQ(testcore::available_threads(), threads) << value;
  }
  sched_setaffinity(0, sizeof mask, &mask);
  if (saved_env) {
    setenv("OMP_NUM_THREADS", saved.c_str(), 1);
  } else {
    unsetenv("OMP_NUM_THREADS");
  }
}

}  // namespace
