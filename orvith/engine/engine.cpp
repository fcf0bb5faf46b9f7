// engine.cpp: see engine.h.
#include "orvith/engine/engine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

#include "orvith/engine/fast_parallel.h"
#include "orvith/engine/fast_statistic.h"
#include "orvith/support/fork_safety.h"
#include "orvith/support/per_thread.h"
#include "orvith/plain/permtest.h"
#include "orvith/engine/fast_pvalues.h"
#include "orvith/plain/statistic.h"
#include "orvith/engine/fast_stream.h"
#include "orvith/engine/settle.h"
#include "orvith/support/thread_pool.h"
#include "orvith/plain/ties.h"

namespace testcore {
namespace {

// Permutations held at once, in bytes of their indices.
constexpr std::size_t kPermBytes = std::size_t{4} << 20;

// Pairs of delay vectors per thread between two calls of opt.stop: some tens
// of milliseconds of statistics, so that an interrupt is answered promptly
// and the asking costs nothing measurable.
constexpr double kPairsPerStop = 5e7;

// Everything one test needs beside the caller's arrays. Each calling thread
// keeps one from test to test (run_permtest), so that a power study's
// thousands of tests reuse one table and set of buffers; make_plan rewrites
// the plan for each test's shape, and every buffer is sized per call.
struct Workspace {
  fast::Plan plan;
  std::vector<double> sums;
  std::vector<std::int32_t> perms;
  std::vector<fast::Scratch> scratch;  // one per thread of the team, by its index
};

// The same Fisher-Yates as shuffle(), on positions instead of values, with
// the same draws: afterwards x[perm[t]] is what shuffle() puts in x1[t].
void shuffle_indices(UniformRun& draws, std::int32_t* perm, int n) {
  std::iota(perm, perm + n, 0);
  fisher_yates(perm, n, draws);
}

// Rows of Q for replicates b0 .. b0 + nb - 1 whose permutations are in
// perms: the plan's ndims() nh statistics of row b at Q + b * stride.
void statistics(Workspace& ws, const fast::Plan& plan, const std::int32_t* perms, int nb, int b0, int threads,
                double* Q, std::size_t stride) {
  const std::size_t lane_rows = plan.sums_size();
  const long long tasks = static_cast<long long>(nb) * plan.parts;
  ws.sums.resize(static_cast<std::size_t>(tasks) * lane_rows);
  if (ws.scratch.size() < static_cast<std::size_t>(threads)) ws.scratch.resize(threads);
  double* sums = ws.sums.data();
  fast::parallel_tasks(tasks, threads, [&](long long t, int thread) {
    const std::int32_t* perm = perms + (t / plan.parts) * plan.n;
    fast::replicate_part(plan, perm, static_cast<int>(t % plan.parts), ws.scratch[thread],
                         sums + t * lane_rows);
  });
  std::vector<const double*> parts(plan.parts);
  for (int r = 0; r < nb; ++r) {
    for (int c = 0; c < plan.parts; ++c)
      parts[c] = sums + (static_cast<std::size_t>(r) * plan.parts + c) * lane_rows;
    fast::finish_row(plan, parts.data(), Q + static_cast<std::size_t>(b0 + r) * stride);
  }
}

// The statistics of the observed series and B - 1 permutations, drawn in
// batches, into rows of the plan's ndims() nh columns. False when opt.stop
// ended the test.
bool all_statistics(const EngineOptions& opt, Workspace& ws, Stream& rng, const double* x, int N, double* x1,
                    double* Q, int B, int threads) {
  const fast::Plan& plan = ws.plan;
  const std::size_t cols = static_cast<std::size_t>(plan.ndims()) * plan.nh;
  std::vector<std::int32_t>& perms = ws.perms;
  const std::size_t per_perm = std::max<std::size_t>(1, static_cast<std::size_t>(N)) * sizeof(std::int32_t);
  const int batch = static_cast<int>(std::clamp<std::size_t>(kPermBytes / per_perm, 1, B));
  perms.resize(static_cast<std::size_t>(batch) * N);
  const double pairs = (0.5 * static_cast<double>(N) * static_cast<double>(N) + 1) * plan.ndims();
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
      if (opt.stop && opt.stop()) return false;
      statistics(ws, plan, perms.data() + static_cast<std::size_t>(r0) * N, std::min(chunk, nb - r0), b0 + r0,
                 threads, Q, cols);
    }
    if (b0 + nb == B && B > 1) {  // x1 ends holding the last permutation, as with shuffle()
      const std::int32_t* last = perms.data() + static_cast<std::size_t>(nb - 1) * N;
      for (int t = 0; t < N; ++t) x1[t] = x[last[t]];
    }
  }
  return true;
}

// The plain statistics of the entries, for settle_near_ties: each
// replicate's permutation replayed from the stream as it was before the
// shuffles, then one task per (replicate, dimension) computing that
// dimension's requested bandwidths of it, on every thread of the test. Each
// bandwidth's plain value is computed apart from the others, so a subset of
// them gives the values the reference gives.
RecomputeFn plain_recompute(const Stream& before_shuffles, const std::vector<Shape>& shapes, const double* x,
                            const double* h, char Ker, int threads) {
  return [&before_shuffles, &shapes, x, h, Ker, threads](const std::vector<TableEntry>& entries,
                                                         std::vector<double>& values) {
    const int N = shapes.front().N, nh = shapes.front().Nh;
    struct Task {
      std::size_t first, count;  // entries[first .. first + count - 1]: one replicate, one dimension
      std::size_t perm;          // index into perms
    };
    std::vector<Task> tasks;
    std::vector<int> replicates;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const TableEntry& e = entries[i];
      if (replicates.empty() || replicates.back() != e.replicate) replicates.push_back(e.replicate);
      if (!tasks.empty() && entries[tasks.back().first].replicate == e.replicate &&
          entries[tasks.back().first].column / nh == e.column / nh) {
        ++tasks.back().count;
      } else {
        tasks.push_back({i, 1, replicates.size() - 1});
      }
    }
    std::vector<std::int32_t> perms(replicates.size() * static_cast<std::size_t>(N));
    {
      Stream replay = before_shuffles;
      UniformRun draws(replay);
      int drawn = 0;  // replicates whose shuffles the stream has passed
      for (std::size_t r = 0; r < replicates.size(); ++r) {
        std::int32_t* perm = perms.data() + r * N;
        for (; drawn + 1 < replicates[r]; ++drawn) shuffle_indices(draws, perm, N);
        if (replicates[r] == 0) {
          std::iota(perm, perm + N, 0);
        } else {
          shuffle_indices(draws, perm, N);
          ++drawn;
        }
      }
    }
    const ShapedStatisticFn plain = shaped_statistic_for(Ker);
    fast::parallel_tasks(static_cast<long long>(tasks.size()), threads, [&](long long t, int) {
      const Task& task = tasks[static_cast<std::size_t>(t)];
      const std::int32_t* perm = perms.data() + task.perm * N;
      std::vector<double> y(static_cast<std::size_t>(N)), hs(task.count), q(task.count);
      for (int i = 0; i < N; ++i) y[i] = x[perm[i]];
      for (std::size_t i = 0; i < task.count; ++i) hs[i] = h[entries[task.first + i].column % nh];
      Shape one = shapes[static_cast<std::size_t>(entries[task.first].column / nh)];
      one.Nh = static_cast<int>(task.count);
      plain(q.data(), y.data(), one, hs.data());
      std::copy(q.begin(), q.end(), values.begin() + static_cast<std::ptrdiff_t>(task.first));
    });
  };
}

void settle(const EngineOptions& opt, const Stream& before_shuffles, const std::vector<Shape>& shapes,
            const double* x, double* Q, const double* h, int B, char Ker, double tol, int threads) {
  if (!opt.settle_ties) return;
  const int cols = static_cast<int>(shapes.size()) * shapes.front().Nh;
  settle_near_ties(Q, B, cols, tol, kFastSpread * tol, plain_recompute(before_shuffles, shapes, x, h, Ker, threads));
}

}  // namespace

int engine_threads(const EngineOptions& opt) {
  if (opt.reference) return 1;
  const int available = available_threads();
  return fork_safe_threads(opt.threads > 0 ? std::min(opt.threads, available) : available);
}

int test_threads(const EngineOptions& opt, const Shape& shape, int B) {
  const int most = engine_threads(opt);
  if (most <= 1) return 1;
  // Pair kernels of the whole test, a lane row of bandwidths each: the
  // statistics' cost, a fraction of a nanosecond per unit.
  const double nvec = std::max(0.0, static_cast<double>(delay_vectors(shape.N, shape.M, shape.L)));
  const double work = static_cast<double>(B) * (nvec * nvec / 2 + shape.N) * std::max(1, shape.Nh);
  const double enough = opt.work_per_thread > 0 ? work / opt.work_per_thread : most;
  return enough >= most ? most : std::max(1, static_cast<int>(enough));
}

double run_permtest(const EngineOptions& opt, const Shape& shape, Stream& rng, const double* x,
                    double* x1, double* Q, double* pval, double* T, const double* h, int B,
                    char Ker) {
  const int N = shape.N;
  fast::Kernel ker;
  if (opt.reference || B < 1 || !fast::kernel_of(Ker, ker) ||
      !fast::usable(x, N, h, shape.Nh, shape.M, shape.L, ker))
    return permtest(rng, shape, x, x1, Q, pval, T, h, B, Ker);
  const int threads = test_threads(opt, shape, B);
  const std::size_t nh = static_cast<std::size_t>(shape.Nh);
  Workspace& ws = per_thread<Workspace>();
  std::vector<std::int32_t>& perms = ws.perms;
  fast::make_plan(ws.plan, ker, x, shape, h, fast::Path::automatic, threads);

  if (shape.M == 1 && used_vectors(shape) == N) {
    // Permutation-invariant: the observed row serves every replicate. The
    // reference's rows differ from it by rounding only and tie as one group
    // (ties.h), so the p-values are the same.
    perms.resize(N);
    std::iota(perms.begin(), perms.end(), 0);
    statistics(ws, ws.plan, perms.data(), 1, 0, threads, Q, nh);
    for (int b = 1; b < B; ++b) {
      shuffle(rng, x1, x, N);
      std::copy(Q, Q + nh, Q + b * nh);
    }
    return combine_pvalues_sorted(rng, Q, pval, T, B, shape.Nh, tie_tolerance(N, shape.M, shape.L));
  }

  const Stream before_shuffles = rng;
  if (!all_statistics(opt, ws, rng, x, N, x1, Q, B, threads))
    return std::numeric_limits<double>::quiet_NaN();
  const double tol = tie_tolerance(N, shape.M, shape.L);
  settle(opt, before_shuffles, {shape}, x, Q, h, B, Ker, tol, threads);
  return combine_pvalues_sorted(rng, Q, pval, T, B, shape.Nh, tol);
}

double run_permtest_dims(const EngineOptions& opt, const Shape& shape, const std::vector<int>& dims,
                         Stream& rng, const double* x, double* x1, double* Q, double* pval, double* T,
                         const double* h, int B, char Ker) {
  if (dims.size() == 1) {
    Shape one = shape;
    one.M = dims[0];
    return run_permtest(opt, one, rng, x, x1, Q, pval, T, h, B, Ker);
  }
  const int N = shape.N;
  fast::Kernel ker;
  if (opt.reference || B < 1 || !fast::kernel_of(Ker, ker) ||
      !fast::usable(x, N, h, shape.Nh, dims.back(), shape.L, ker))
    return permtest_dims(rng, shape, dims, x, x1, Q, pval, T, h, B, Ker);
  Shape work = shape;  // for the thread count: every dimension's pairs at every bandwidth
  work.M = dims.back();
  work.Nh = static_cast<int>(std::min<std::size_t>(dims.size() * shape.Nh, 1u << 30));
  const int threads = test_threads(opt, work, B);
  Workspace& ws = per_thread<Workspace>();
  fast::make_plan(ws.plan, ker, x, shape, dims, h, fast::Path::automatic, threads);
  // No shortcut for M = 1 here: on fewer delay vectors than the series has,
  // its statistic depends on the permutation.
  const std::size_t cols = dims.size() * static_cast<std::size_t>(shape.Nh);
  const Stream before_shuffles = rng;
  if (!all_statistics(opt, ws, rng, x, N, x1, Q, B, threads))
    return std::numeric_limits<double>::quiet_NaN();
  const double tol = dims_tie_tolerance(shape, dims);
  std::vector<Shape> shapes;
  for (std::size_t d = 0; d < dims.size(); ++d) shapes.push_back(dimension_shape(shape, dims, d));
  settle(opt, before_shuffles, shapes, x, Q, h, B, Ker, tol, threads);
  return combine_pvalues_sorted(rng, Q, pval, T, B, static_cast<int>(cols), tol);
}

}  // namespace testcore
