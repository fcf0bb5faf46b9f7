// engine_bench: the fast engine beside the plain reference, in one binary.
//   BM_permtest/<engine>/<kernel>/N   a whole test, B = 100, M = 3, L = 1, Nh = 5
//   BM_statistic/<engine>/<kernel>/N  one statistic of a series
// The fast engine runs on one thread here (EngineOptions.threads = 1), so
// that the ratios are single-thread ones; bench/compare.sh times whole
// program runs, on one thread and on all.
#include <benchmark/benchmark.h>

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
