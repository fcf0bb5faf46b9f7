// engine_bench: the fast engine beside the plain reference, in one binary.
//   BM_permtest/<engine>/<kernel>/N   a whole test, B = 100, M = 3, L = 1, Nh = 5
//   BM_statistic/<engine>/<kernel>/N  one statistic of a series
//   BM_replicate/<kernel>/N           one replicate of the fast engine (the
//                                     sums of a permuted series, its plan made
//                                     once), the part of a test that grows
//                                     with B: for comparing versions of its loops
// The fast engine runs on one thread here (EngineOptions.threads = 1), so
// that the ratios are single-thread ones; bench/compare.py times whole
// program runs, on one thread and on all.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "testcore/engine.h"
#include "testcore/fast_statistic.h"
#include "testcore/rng.h"
#include "testcore/settings.h"
#include "testcore/statistic.h"

namespace {

constexpr int kB = 100;

struct Setup {
  std::vector<double> x, x1, h, Q, pval, T;
  explicit Setup(int n) : x(n), x1(n), h(5), Q(kB * 5), pval(kB * 5), T(kB) {
    testcore::M = 3;
    testcore::L = 1;
    testcore::Nh = 5;
    testcore::Stream rng;
    for (double& v : x) v = testcore::gasdev(rng);
    testcore::makegrid(h.data(), 5, 0.5, 2.0);
  }
};

void BM_permtest(benchmark::State& state, bool reference, char Ker) {
  const int n = static_cast<int>(state.range(0));
  Setup s(n);
  const testcore::EngineOptions opt{reference, 1};
  for (auto _ : state) {
    testcore::Stream rng;
    const double p = testcore::run_permtest(opt, rng, s.x.data(), n, s.x1.data(), s.Q.data(),
                                            s.pval.data(), s.T.data(), s.h.data(), kB, Ker);
    benchmark::DoNotOptimize(p);
  }
}

void BM_statistic(benchmark::State& state, bool reference, char Ker) {
  const int n = static_cast<int>(state.range(0));
  Setup s(n);
  for (auto _ : state) {
    if (reference) {
      testcore::statistic_for(Ker)(s.Q.data(), s.x.data(), n, s.h.data());
    } else {
      testcore::fast::fast_sqdist(Ker, s.Q.data(), s.x.data(), n, s.h.data());
    }
    benchmark::DoNotOptimize(s.Q.data());
  }
}

void BM_replicate(benchmark::State& state, char Ker) {
  const int n = static_cast<int>(state.range(0));
  Setup s(n);
  testcore::fast::Kernel ker;
  testcore::fast::kernel_of(Ker, ker);
  testcore::fast::Plan plan;
  testcore::fast::make_plan(plan, ker, s.x.data(), testcore::current_shape(n), s.h.data(), testcore::fast::Path::automatic, 1);
  // A few dozen permutations in turn, so that no one permutation's offsets
  // and table lines stay in cache from one iteration to the next.
  constexpr int kPerms = 64;
  std::vector<std::int32_t> perms(static_cast<std::size_t>(kPerms) * n);
  testcore::Stream rng;
  for (int r = 0; r < kPerms; ++r) {
    std::int32_t* perm = perms.data() + static_cast<std::size_t>(r) * n;
    std::iota(perm, perm + n, 0);
    for (int i = 0; i + 1 < n; ++i)
      std::swap(perm[i], perm[i + static_cast<int>(testcore::ran1(rng) * (n - i))]);
  }
  testcore::fast::Scratch scratch;
  std::vector<double> sums(2 * static_cast<std::size_t>(plan.nhp));
  int r = 0;
  for (auto _ : state) {
    const std::int32_t* perm = perms.data() + static_cast<std::size_t>(r) * n;
    for (int part = 0; part < plan.parts; ++part)
      testcore::fast::replicate_part(plan, perm, part, scratch, sums.data());
    benchmark::DoNotOptimize(sums.data());
    r = (r + 1) % kPerms;
  }
}

BENCHMARK_CAPTURE(BM_replicate, gauss, 'g')->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_replicate, cauchy, 'c')->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_replicate, doubexp, 'd')->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The reference's whole test at N = 1000 takes seconds: one iteration.
#define ENGINES(fn, name, Ker)                                                                 \
  BENCHMARK_CAPTURE(fn, reference/name, true, Ker)->Arg(100)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(fn, reference/name, true, Ker)                                           \
      ->Arg(1000)                                                                            \
      ->Iterations(1)                                                                        \
      ->Unit(benchmark::kMillisecond);                                                       \
  BENCHMARK_CAPTURE(fn, fast/name, false, Ker)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)

ENGINES(BM_permtest, gauss, 'g');
ENGINES(BM_permtest, cauchy, 'c');
ENGINES(BM_permtest, doubexp, 'd');
ENGINES(BM_statistic, gauss, 'g');
ENGINES(BM_statistic, cauchy, 'c');
ENGINES(BM_statistic, doubexp, 'd');

}  // namespace
