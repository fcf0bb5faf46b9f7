// engine.cpp: see engine.h.
#include "testcore/engine.h"

#include <omp.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

#include "testcore/fast_statistic.h"
#include "testcore/permtest.h"
#include "testcore/pvalues_fast.h"
#include "testcore/settings.h"
#include "testcore/stream_fast.h"

namespace testcore {
namespace {

// Permutations held at once, in bytes of their indices.
constexpr std::size_t kPermBytes = std::size_t{4} << 20;

// Pairs of delay vectors per thread between two calls of opt.stop: some tens
// of milliseconds of statistics, so that an interrupt is answered promptly
// and the asking costs nothing measurable.
constexpr double kPairsPerStop = 5e7;

// The same forward Fisher-Yates as shuffle(), on positions instead of values,
// with the same draws: afterwards x[perm[t]] is what shuffle() puts in x1[t].
void shuffle_indices(UniformRun& draws, std::int32_t* perm, int n) {
  std::iota(perm, perm + n, 0);
  for (int i = 0; i < n - 1; ++i) {
    const double U = draws.next();
    const int j = i + static_cast<int>(U * (n - i));
    const std::int32_t tmp = perm[i];
    perm[i] = perm[j];
    perm[j] = tmp;
  }
}

// Rows of Q for replicates b0 .. b0 + nb - 1 whose permutations are in perms.
void statistics(const fast::Plan& plan, const std::int32_t* perms, int nb, int b0, int threads,
                std::vector<double>& sums, double* Q) {
  const std::size_t lane_rows = 2 * static_cast<std::size_t>(plan.nhp);
  const long long tasks = static_cast<long long>(nb) * plan.parts;
  sums.resize(static_cast<std::size_t>(tasks) * lane_rows);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads) if (threads > 1 && tasks > 1)
  for (long long t = 0; t < tasks; ++t) {
    thread_local fast::Scratch scratch;  // kept by each thread from test to test
    const std::int32_t* perm = perms + (t / plan.parts) * plan.n;
    fast::replicate_part(plan, perm, static_cast<int>(t % plan.parts), scratch,
                         sums.data() + t * lane_rows);
  }
  std::vector<const double*> parts(plan.parts);
  for (int r = 0; r < nb; ++r) {
    for (int c = 0; c < plan.parts; ++c)
      parts[c] = sums.data() + (static_cast<std::size_t>(r) * plan.parts + c) * lane_rows;
    fast::finish_row(plan, parts.data(), Q + static_cast<std::size_t>(b0 + r) * Nh);
  }
}

}  // namespace

int engine_threads(const EngineOptions& opt) {
  if (opt.reference) return 1;
  const int available = omp_get_max_threads();
  return opt.threads > 0 ? std::min(opt.threads, available) : available;
}

double run_permtest(const EngineOptions& opt, Stream& rng, const double* x, int N, double* x1,
                    double* Q, double* pval, double* T, const double* h, int B, char Ker) {
  fast::Kernel ker;
  if (opt.reference || B < 1 || !fast::kernel_of(Ker, ker) || !fast::usable(x, N, h, Nh, M, L, ker))
    return permtest(rng, x, N, x1, Q, pval, T, h, B, Ker);
  const int threads = engine_threads(opt);
  const std::size_t nh = static_cast<std::size_t>(Nh);
  // Kept by the calling thread from test to test, so that a power study's
  // thousands of tests reuse one table and set of buffers.
  thread_local fast::Plan plan;
  thread_local std::vector<double> sums;
  thread_local std::vector<std::int32_t> perms;
  fast::make_plan(plan, ker, x, N, h, fast::Path::automatic, threads);

  if (M == 1) {
    // Permutation-invariant: the observed row serves every replicate exactly.
    perms.resize(N);
    std::iota(perms.begin(), perms.end(), 0);
    statistics(plan, perms.data(), 1, 0, threads, sums, Q);
    for (int b = 1; b < B; ++b) {
      shuffle(rng, x1, x, N);
      std::copy(Q, Q + nh, Q + b * nh);
    }
    return combine_pvalues_sorted(rng, Q, pval, T, B);
  }

  const std::size_t per_perm = std::max<std::size_t>(1, static_cast<std::size_t>(N)) * sizeof(std::int32_t);
  const int batch = static_cast<int>(std::clamp<std::size_t>(kPermBytes / per_perm, 1, B));
  perms.resize(static_cast<std::size_t>(batch) * N);
  const double pairs = 0.5 * static_cast<double>(N) * static_cast<double>(N) + 1;
  const int chunk = static_cast<int>(std::clamp(kPairsPerStop * threads / pairs, 1.0, static_cast<double>(batch)));
  for (int b0 = 0; b0 < B; b0 += batch) {
    const int nb = std::min(batch, B - b0);
    {
      UniformRun draws(rng);
      for (int r = 0; r < nb; ++r) {
        std::int32_t* perm = perms.data() + static_cast<std::size_t>(r) * N;
        if (b0 + r == 0) {
          std::iota(perm, perm + N, 0);  // the observed series
        } else {
          shuffle_indices(draws, perm, N);
        }
      }
    }
    for (int r0 = 0; r0 < nb; r0 += chunk) {
      if (opt.stop && opt.stop()) return std::numeric_limits<double>::quiet_NaN();
      statistics(plan, perms.data() + static_cast<std::size_t>(r0) * N, std::min(chunk, nb - r0),
                 b0 + r0, threads, sums, Q);
    }
    if (b0 + nb == B && B > 1) {  // x1 ends holding the last permutation, as with shuffle()
      const std::int32_t* last = perms.data() + static_cast<std::size_t>(nb - 1) * N;
      for (int t = 0; t < N; ++t) x1[t] = x[last[t]];
    }
  }
  return combine_pvalues_sorted(rng, Q, pval, T, B);
}

}  // namespace testcore
