// path_bench: one replicate of the fast engine on each of its paths, forced,
// and on the path the plan chooses by itself, over the lengths where the
// choice changes (M = 3, L = 1, Nh = 5, one thread):
//   BM_path/<kernel>/<table|root_table|direct|automatic>/N
// A path a kernel does not have (the root table for the Cauchy kernel)
// falls back to the next one, as make_plan does. bench/crossovers.py runs it
// per instruction set and prints, per length, the fastest path beside the
// automatic choice: the crossovers in fast_statistic.h (crossovers()) come
// from these rows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

#include "orvith/engine/fast_kernels.h"
#include "orvith/engine/fast_statistic.h"
#include "orvith/plain/rng.h"
#include "orvith/plain/settings.h"

namespace {

using testcore::fast::Path;

const bool kContext = [] {
  benchmark::AddCustomContext("simd_target", testcore::fast::simd_target());
  return true;
}();

void BM_path(benchmark::State& state, char Ker, Path path) {
  const int n = static_cast<int>(state.range(0));
  const testcore::Shape shape{n, 3, 1, 5};
  testcore::Stream rng;
  std::vector<double> x(n), h(5);
  for (double& v : x) v = testcore::gasdev(rng);
  testcore::makegrid(h.data(), 5, 0.5, 2.0);
  testcore::fast::Kernel ker;
  testcore::fast::kernel_of(Ker, ker);
  testcore::fast::Plan plan;
  testcore::fast::make_plan(plan, ker, x.data(), shape, h.data(), path, 1);
  // Permutations in turn, so that no one permutation's table lines stay in
  // cache from one iteration to the next.
  constexpr int kPerms = 32;
  std::vector<std::int32_t> perms(static_cast<std::size_t>(kPerms) * n);
  for (int r = 0; r < kPerms; ++r) {
    std::int32_t* perm = perms.data() + static_cast<std::size_t>(r) * n;
    std::iota(perm, perm + n, 0);
    for (int i = 0; i + 1 < n; ++i) std::swap(perm[i], perm[i + static_cast<int>(testcore::ran1(rng) * (n - i))]);
  }
  testcore::fast::Scratch scratch;
  std::vector<double> sums(2 * static_cast<std::size_t>(plan.nhp));
  int r = 0;
  for (auto _ : state) {
    const std::int32_t* perm = perms.data() + static_cast<std::size_t>(r) * n;
    for (int part = 0; part < plan.parts; ++part) testcore::fast::replicate_part(plan, perm, part, scratch, sums.data());
    benchmark::DoNotOptimize(sums.data());
    r = (r + 1) % kPerms;
  }
  const double nvec = n - 2;
  state.counters["pairs"] = benchmark::Counter(nvec * nvec / 2, benchmark::Counter::kIsIterationInvariantRate);
  // The path the plan took: 0 the table, 1 the root table, 2 direct.
  state.counters["path"] = plan.loop == testcore::fast::Loop::table        ? 0
                           : plan.loop == testcore::fast::Loop::root_table ? 1
                                                                           : 2;
}

#define PATHS(name, Ker)                                                                        \
  BENCHMARK_CAPTURE(BM_path, name/table, Ker, Path::table)->Apply(Lengths);   \
  BENCHMARK_CAPTURE(BM_path, name/root_table, Ker, Path::root_table)->Apply(Lengths);          \
  BENCHMARK_CAPTURE(BM_path, name/direct, Ker, Path::direct)->Apply(Lengths);                  \
  BENCHMARK_CAPTURE(BM_path, name/automatic, Ker, Path::automatic)->Apply(Lengths)

void Lengths(benchmark::internal::Benchmark* b) {
  for (int n : {100, 150, 200, 250, 300, 360, 500, 700, 1000, 1400, 2000}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
}

PATHS(gauss, 'g');
PATHS(cauchy, 'c');
PATHS(doubexp, 'd');

}  // namespace
