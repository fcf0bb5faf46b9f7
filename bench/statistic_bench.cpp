// statistic_bench: the plain statistic, one call per iteration.
#include <benchmark/benchmark.h>

#include <vector>

#include "orvith/plain/rng.h"
#include "orvith/plain/settings.h"
#include "orvith/plain/statistic.h"

namespace {

// Times the plain statistic of each kernel on a normal series drawn once, before the timed loop,
// so only the calls to fn are measured. DoNotOptimize keeps the compiler from discarding the
// results. The registrations pass the kernel function in and set the series lengths.
void BM_sqdist(benchmark::State& state, testcore::ShapedStatisticFn fn) {
  const int n = static_cast<int>(state.range(0));
  const testcore::Shape shape{.N = n, .M = 3, .L = 1, .Nh = 5};
  testcore::Stream rng;
  std::vector<double> x(n), h(5), Q(5);
  for (double& v : x) v = testcore::gasdev(rng);
  testcore::makegrid(h.data(), 5, 0.5, 2.0);
  for (auto _ : state) {
    fn(Q.data(), x.data(), shape, h.data());
    benchmark::DoNotOptimize(Q.data());
  }
}

BENCHMARK_CAPTURE(BM_sqdist, gauss, testcore::sqdist_gauss)->Arg(100)->Arg(1000);
BENCHMARK_CAPTURE(BM_sqdist, cauchy, testcore::sqdist_cauchy)->Arg(100)->Arg(1000);
BENCHMARK_CAPTURE(BM_sqdist, doubexp, testcore::sqdist_doubexp)->Arg(100)->Arg(1000);

}  // namespace
