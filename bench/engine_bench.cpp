// engine_bench: the fast engine beside the plain reference, in one binary.
//   BM_permtest/<engine>/<kernel>/N:/B:/M:/L:  a whole test, Nh = 5
//   BM_statistic/<engine>/<kernel>/N  one statistic of a series, M = 3, L = 1
//   BM_dims/<one|several>/<kernel>/N  a whole test at M = 4 alone, or over
//                                     the dimensions 2, 3, 4 (fast engine)
//   BM_replicate/<kernel>/N           one replicate of the fast engine (the
//                                     sums of a permuted series, its plan made
//                                     once), the part of a test that grows
//                                     with B: for comparing versions of its loops
// The fast engine runs on one thread here (EngineOptions.threads = 1), so
// that the ratios are single-thread ones; bench/compare.py times whole
// program runs, on one thread and on all. The context of every run names
// the instruction set the kernels use (simd_target, which ORVITH_TARGET
// caps) and those the processor runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "orvith/engine/engine.h"
#include "orvith/engine/fast_kernels.h"
#include "orvith/engine/fast_statistic.h"
#include "orvith/plain/rng.h"
#include "orvith/plain/settings.h"
#include "orvith/plain/statistic.h"

namespace {

constexpr int kB = 100;

const bool kContext = [] {
  std::string runs;
  for (const std::string& t : testcore::fast::runnable_targets()) runs += (runs.empty() ? "" : ",") + t;
  benchmark::AddCustomContext("simd_target", testcore::fast::simd_target());
  benchmark::AddCustomContext("runnable_targets", runs);
  return true;
}();

struct Setup {
  std::vector<double> x, x1, h, Q, pval, T;
  testcore::Shape shape;
  explicit Setup(int n, int B = kB, int m = 3, int l = 1)
      : x(n), x1(n), h(5), Q(static_cast<std::size_t>(B) * 5), pval(static_cast<std::size_t>(B) * 5), T(B),
        shape{.N = n, .M = m, .L = l, .Nh = 5} {
    testcore::Stream rng;
    for (double& v : x) v = testcore::gasdev(rng);
    testcore::makegrid(h.data(), 5, 0.5, 2.0);
  }
};

// Arguments N, B, M, L.
void BM_permtest(benchmark::State& state, bool reference, char Ker) {
  const int n = static_cast<int>(state.range(0));
  const int B = static_cast<int>(state.range(1));
  Setup s(n, B, static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
  const testcore::EngineOptions opt{reference, 1};
  for (auto _ : state) {
    testcore::Stream rng;
    const double p = testcore::run_permtest(opt, s.shape, rng, s.x.data(), s.x1.data(), s.Q.data(),
                                            s.pval.data(), s.T.data(), s.h.data(), B, Ker);
    benchmark::DoNotOptimize(p);
  }
}

void BM_statistic(benchmark::State& state, bool reference, char Ker) {
  const int n = static_cast<int>(state.range(0));
  Setup s(n);
  for (auto _ : state) {
    if (reference) {
      testcore::shaped_statistic_for(Ker)(s.Q.data(), s.x.data(), s.shape, s.h.data());
    } else {
      testcore::fast::fast_sqdist(Ker, s.Q.data(), s.x.data(), s.shape, s.h.data());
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
  testcore::fast::make_plan(plan, ker, s.x.data(), s.shape, s.h.data(), testcore::fast::Path::automatic, 1);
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

// The test over several dimensions against the single test at the largest.
void BM_dims(benchmark::State& state, bool several, char Ker) {
  const int n = static_cast<int>(state.range(0));
  Setup s(n);
  const std::vector<int> dims = several ? std::vector<int>{2, 3, 4} : std::vector<int>{4};
  std::vector<double> Q(kB * 5 * dims.size()), pval(Q.size());
  const testcore::EngineOptions opt{false, 1};
  for (auto _ : state) {
    testcore::Stream rng;
    const double p = testcore::run_permtest_dims(opt, testcore::Shape{n, 4, 1, 5}, dims, rng, s.x.data(),
                                                 s.x1.data(), Q.data(), pval.data(), s.T.data(), s.h.data(), kB, Ker);
    benchmark::DoNotOptimize(p);
  }
}

#define DIMS(name, Ker)                                                                            \
  BENCHMARK_CAPTURE(BM_dims, one/name, false, Ker)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(BM_dims, several/name, true, Ker)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond)
DIMS(gauss, 'g');
DIMS(cauchy, 'c');
DIMS(doubexp, 'd');

BENCHMARK_CAPTURE(BM_replicate, gauss, 'g')->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_replicate, cauchy, 'c')->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_replicate, doubexp, 'd')->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Whole tests: M = 3, L = 1 at N = 100, 1000 and 5000; the reference's
// take seconds from N = 1000 (one iteration), at N = 5000 even with B = 5,
// which compare.py scales to B = 100 by the count of statistics (B).
// The fast engine also at M = 4 and at L = 2, N = 100 and 2000, for the
// cost per pair of delay vectors against M = 3, L = 1.
#define PERMTEST(name, Ker)                                                                    \
  BENCHMARK_CAPTURE(BM_permtest, reference/name, true, Ker)                                    \
      ->ArgNames({"N", "B", "M", "L"})                                                         \
      ->Args({100, kB, 3, 1})                                                                  \
      ->Unit(benchmark::kMillisecond);                                                         \
  BENCHMARK_CAPTURE(BM_permtest, reference/name, true, Ker)                                    \
      ->ArgNames({"N", "B", "M", "L"})                                                         \
      ->Args({1000, kB, 3, 1})                                                                 \
      ->Args({5000, 5, 3, 1})                                                                  \
      ->Iterations(1)                                                                          \
      ->Unit(benchmark::kMillisecond);                                                         \
  BENCHMARK_CAPTURE(BM_permtest, fast/name, false, Ker)                                        \
      ->ArgNames({"N", "B", "M", "L"})                                                         \
      ->ArgsProduct({{100, 1000, 2000, 5000}, {kB}, {3}, {1}})                                 \
      ->ArgsProduct({{100, 2000}, {kB}, {4}, {1}})                                             \
      ->ArgsProduct({{100, 2000}, {kB}, {3}, {2}})                                             \
      ->Unit(benchmark::kMillisecond)

PERMTEST(gauss, 'g');
PERMTEST(cauchy, 'c');
PERMTEST(doubexp, 'd');

// One statistic; the reference's at N = 1000 takes tens of milliseconds.
#define ENGINES(fn, name, Ker)                                                                 \
  BENCHMARK_CAPTURE(fn, reference/name, true, Ker)->Arg(100)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(fn, reference/name, true, Ker)                                           \
      ->Arg(1000)                                                                            \
      ->Iterations(1)                                                                        \
      ->Unit(benchmark::kMillisecond);                                                       \
  BENCHMARK_CAPTURE(fn, fast/name, false, Ker)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)

ENGINES(BM_statistic, gauss, 'g');
ENGINES(BM_statistic, cauchy, 'c');
ENGINES(BM_statistic, doubexp, 'd');

}  // namespace
