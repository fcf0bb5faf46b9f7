// engine.h: the permutation test as the programs run it.
//   double run_permtest(const EngineOptions& opt, const Shape& shape, Stream& rng,
//                       const double* x, double* x1, double* Q, double* pval, double* T,
//                       const double* h, int B, char Ker);
//   double run_permtest_dims(const EngineOptions& opt, const Shape& shape, const std::vector<int>& dims,
//                            Stream& rng, ... same as above);
//   int engine_threads(const EngineOptions& opt);
//   int test_threads(const EngineOptions& opt, const Shape& shape, int B);
// Same arguments, draws and results as permtest(): the same p-values,
// overall p-value and final stream state, and the same rows of Q up to
// rounding (fast_statistic.h). opt.reference runs the plain permtest()
// itself, on one thread.
//
// The fast engine draws all B - 1 permutations first, in the reference
// order, computes the replicates' statistics on up to engine_threads(opt)
// threads, then draws the tie-breaks in order (fast_pvalues.h). Nothing
// but the statistics is computed in parallel and each statistic is a
// function of its permutation alone, so results never depend on the
// number of threads. Permutations are held in batches of at most a few
// megabytes (all shuffles still precede all tie-breaks), so memory stays
// bounded for any B, and their statistics are computed in chunks of
// bounded work, before each of which opt.stop is asked. Each calling thread keeps its plan and buffers from
// call to call, so that a power study's thousands of tests reuse them.
//
// Reentrant: the shape comes from the arguments and nothing but the
// calling thread's own storage is written, so tests of different shapes
// may run at once on different threads, each giving what it gives alone.
// A failed allocation on any of the engine's threads comes out of the call
// as std::bad_alloc, once every thread has stopped; the stream has then
// advanced by an unspecified number of draws.
//
// With M = 1 every permutation has the same multiset of delay vectors, so
// the statistic is permutation-invariant: the fast engine gives every
// replicate the observed row, where the reference's rows differ from it by
// rounding; both tie them as one group (ties.h), and the tie-break draws
// decide the p-values in both alike. Where a column's statistics lie near
// the tie tolerance apart, the fast engine settles them with the plain
// statistic (settle.h), on the test's threads.
// Input the fast statistic does not treat as the reference does
// (fast::usable(): non-finite values or scales, a kernel letter other than
// g, c, d) runs the plain permtest().
#pragma once

#include <functional>
#include <vector>

#include "orvith/plain/rng.h"
#include "orvith/plain/settings.h"

namespace testcore {

// Units of work that repay one more thread for a test (test_threads).
inline constexpr double kWorkPerThread = 4e6;

struct EngineOptions {
  bool reference = false;  // the plain statistic, one thread
  int threads = 0;         // at most this many threads; 0 = all available
  double work_per_thread = kWorkPerThread;  // 0: every thread whatever the work (tests)
  // Asked on the calling thread before each chunk of replicates' statistics
  // (never by the reference); true ends the test there and returns NaN,
  // leaving Q, pval, T, x1 and the stream partly written. May be empty.
  std::function<bool()> stop = {};
  // Told, beside each asking of stop, how many of the B replicates'
  // statistics are done (never by the reference). May be empty.
  std::function<void(int done)> progress = {};
  // False skips settling the near-ties (settle.h), which can then differ
  // from the reference's: for timing what the settling costs, never for
  // results.
  bool settle_ties = true;
};

double run_permtest(const EngineOptions& opt, const Shape& shape, Stream& rng, const double* x,
                    double* x1, double* Q, double* pval, double* T, const double* h, int B,
                    char Ker);

// The test over several embedding dimensions (permtest_dims, permtest.h):
// dims ascending without repeats, shape.M ignored, Q and pval B rows of
// dims.size() Nh columns, dimension-major. The permutations are drawn once
// and each dimension's statistics computed from them with a plan of its
// own; the draws and results are permtest_dims's, and one dimension is
// exactly run_permtest() with M = dims[0]. Callers guarantee a non-empty
// list, dimensions >= 1 and at least one delay vector for the largest.
double run_permtest_dims(const EngineOptions& opt, const Shape& shape, const std::vector<int>& dims,
                         Stream& rng, const double* x, double* x1, double* Q, double* pval, double* T,
                         const double* h, int B, char Ker);

// Threads the fast engine uses: all available cores (available_threads()),
// at most opt.threads when that is positive; 1 for the reference, and in a
// process forked from one that used more (fork_safety.h). A run may get
// fewer when no more can be started (thread_pool.h).
int engine_threads(const EngineOptions& opt);

// Threads one test of this shape runs on: engine_threads(opt), fewer when
// the test has too little work to repay starting them. Threads cost tens
// of microseconds each to start and wake, so a test uses one more thread
// for every opt.work_per_thread units of work (a pair of delay vectors at
// one bandwidth is a unit; a fraction of a nanosecond on one thread).
int test_threads(const EngineOptions& opt, const Shape& shape, int B);

}  // namespace testcore
