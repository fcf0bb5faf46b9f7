// engine.cpp: see engine.h.
#include "orvith/engine/engine.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "orvith/engine/fast_parallel.h"
#include "orvith/engine/fast_statistic.h"
#include "orvith/plain/kernels.h"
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
      if (opt.progress) opt.progress(b0 + r0);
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

// The plain statistics of the entries, for settle_near_ties, on every
// thread of the test and to the last bit of the reference (statistic.h):
// each bandwidth's C1 is that of the series' own multiset whatever the
// permutation, so it is computed once per test and distinct value, on the
// first call that needs it; each replicate's permutation is replayed from the stream as it
// was before the shuffles; then blocks of rows of every (replicate,
// dimension) are shared among the threads and folded in order.
RecomputeFn plain_recompute(const Stream& before_shuffles, const std::vector<Shape>& shapes, const double* x,
                            const double* h, char Ker, int threads) {
  // C1 depends on a value and the multiset only: one per distinct value,
  // which on a series with many ties is far fewer than N.
  struct Marginals {
    std::vector<double> sorted, distinct;  // x's values ascending, and without repeats
    std::vector<int> slot;                 // x[t] is distinct[slot[t]]
    std::vector<std::vector<double>> c1;   // by bandwidth, of each distinct value; empty until needed
  };
  auto marginals = std::make_shared<Marginals>();
  return [&before_shuffles, &shapes, x, h, Ker, threads, marginals](const std::vector<TableEntry>& entries,
                                                                    std::vector<double>& values) {
    const int N = shapes.front().N, nh = shapes.front().Nh;
    const Kernel ker = kernel_info(Ker)->kernel;
    struct Task {
      std::size_t first, count;  // entries[first .. first + count - 1]: one replicate, one dimension
      std::size_t perm;          // index into perms
      Shape shape;               // the dimension's, with the entries' count of bandwidths
      std::vector<double> v, r;  // the entries' scales; rows of pair sums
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
        tasks.push_back({i, 1, replicates.size() - 1, shapes[static_cast<std::size_t>(e.column / nh)], {}, {}});
      }
    }

    Marginals& m = *marginals;
    if (m.sorted.empty()) {
      m.sorted.assign(x, x + N);
      std::sort(m.sorted.begin(), m.sorted.end());
      m.distinct.assign(m.sorted.begin(), m.sorted.end());
      m.distinct.erase(std::unique(m.distinct.begin(), m.distinct.end()), m.distinct.end());
      m.slot.resize(static_cast<std::size_t>(N));
      for (int t = 0; t < N; ++t)
        m.slot[t] = static_cast<int>(std::lower_bound(m.distinct.begin(), m.distinct.end(), x[t]) - m.distinct.begin());
      m.c1.resize(static_cast<std::size_t>(nh));
    }
    std::vector<int> missing;
    for (const TableEntry& e : entries) {
      const int k = e.column % nh;
      if (m.c1[k].empty() && std::find(missing.begin(), missing.end(), k) == missing.end()) missing.push_back(k);
    }
    const int count = static_cast<int>(m.distinct.size());
    const int rows_per_block = std::max(1, (1 << 16) / std::max(N, 1));
    const long long blocks = (count + rows_per_block - 1) / rows_per_block;
    for (int k : missing) m.c1[k].resize(static_cast<std::size_t>(count));
    fast::parallel_tasks(static_cast<long long>(missing.size()) * blocks, threads, [&](long long t, int) {
      const int k = missing[static_cast<std::size_t>(t / blocks)];
      const int t0 = static_cast<int>(t % blocks) * rows_per_block;
      double v = kernel_scale(ker, h[k]);
      marginal_rows(ker, m.distinct.data(), m.sorted.data(), N, &v, 1, t0, std::min(count, t0 + rows_per_block),
                    m.c1[k].data());
    });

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

    std::vector<double> y(perms.size());
    for (std::size_t i = 0; i < perms.size(); ++i) y[i] = x[perms[i]];
    struct Block {
      std::size_t task;
      int i0, i1;
    };
    std::vector<Block> work;
    for (std::size_t t = 0; t < tasks.size(); ++t) {
      Task& task = tasks[t];
      task.shape.Nh = static_cast<int>(task.count);
      task.v.resize(task.count);
      for (std::size_t i = 0; i < task.count; ++i) task.v[i] = kernel_scale(ker, h[entries[task.first + i].column % nh]);
      const int nvec = used_vectors(task.shape);
      task.r.resize(static_cast<std::size_t>(nvec) * task.count);
      const int rows = std::max(1, static_cast<int>((1 << 16) / (static_cast<std::size_t>(nvec) * task.count + 1)));
      for (int i0 = 0; i0 < nvec; i0 += rows) work.push_back({t, i0, std::min(nvec, i0 + rows)});
    }
    fast::parallel_tasks(static_cast<long long>(work.size()), threads, [&](long long w, int) {
      const Block& b = work[static_cast<std::size_t>(w)];
      Task& task = tasks[b.task];
      pair_rows(ker, y.data() + task.perm * N, task.shape, task.v.data(), b.i0, b.i1,
                task.r.data() + static_cast<std::size_t>(b.i0) * task.count);
    });
    fast::parallel_tasks(static_cast<long long>(tasks.size()), threads, [&](long long t, int) {
      const Task& task = tasks[static_cast<std::size_t>(t)];
      const std::int32_t* perm = perms.data() + task.perm * N;
      std::vector<double> c1(task.count * static_cast<std::size_t>(N));
      for (std::size_t i = 0; i < task.count; ++i) {
        const std::vector<double>& of_x = m.c1[entries[task.first + i].column % nh];
        for (int s = 0; s < N; ++s) c1[i * N + s] = of_x[m.slot[perm[s]]];
      }
      fold_rows(task.r.data(), c1.data(), task.shape, values.data() + task.first);
    });
  };
}

void settle(const EngineOptions& opt, const Stream& before_shuffles, const std::vector<Shape>& shapes,
            const double* x, double* Q, const double* h, int B, char Ker, double tol, int threads) {
  if (!opt.settle_ties) return;
  const int cols = static_cast<int>(shapes.size()) * shapes.front().Nh;
  settle_near_ties(Q, B, cols, tol, fast_spread(shapes.front().N) * tol, plain_recompute(before_shuffles, shapes, x, h, Ker, threads));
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
