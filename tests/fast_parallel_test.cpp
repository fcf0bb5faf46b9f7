// parallel_tasks: every task once, on the team's thread indices, and an
// exception from any thread carried out of the parallel region.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <vector>

#include "orvith/engine/fast_parallel.h"

using testcore::fast::parallel_tasks;

TEST(ParallelTasks, EachTaskOnceOnTheTeamsThreads) {
  for (int threads : {1, 4}) {
    std::vector<int> runs(1000, 0);
    std::atomic<bool> bad_index{false};
    parallel_tasks(1000, threads, [&](long long t, int thread) {
      ++runs[t];
      if (thread < 0 || thread >= threads) bad_index = true;
    });
    EXPECT_EQ(runs, std::vector<int>(1000, 1)) << threads;
    EXPECT_FALSE(bad_index) << threads;
  }
}

TEST(ParallelTasks, AFailedAllocationOnAnyThreadIsRethrownAfterTheRegion) {
  for (int threads : {1, 4}) {
    for (long long failing : {0LL, 517LL, 999LL}) {
      std::atomic<int> done{0};
      EXPECT_THROW(parallel_tasks(1000, threads,
                                  [&](long long t, int) {
                                    if (t == failing) throw std::bad_alloc();
                                    ++done;
                                  }),
                   std::bad_alloc)
          << threads << " " << failing;
      EXPECT_LT(done.load(), 1000);
    }
    // Not only bad_alloc: whatever was thrown first comes out as it was.
    EXPECT_THROW(parallel_tasks(10, threads, [](long long t, int) {
                   if (t == 3) throw std::length_error("x");
                 }),
                 std::length_error);
  }
}
