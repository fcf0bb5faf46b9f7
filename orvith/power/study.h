// study.h: the Monte Carlo power study over the 14 processes.
//   void run_study(const StudySettings& s, const testcore::EngineOptions& engine,
//                  const StudyHooks& hooks);
// The study is a sequence of blocks, one per chosen process and tested
// length (processes in ascending order, lengths in the order given). For
// each block: reset the counts, re-seed, then Nsim times generate a series,
// transform it, test it and count a rejection at every level for every
// p-value <= alpha; then hand the block's counts to the hooks.
//
// One simulation is three steps, kept apart so that the tests of a block
// can run in parallel: prepare_series() makes every draw of the generator
// (a sequential pass over the stream), test_series() then makes exactly
// test_draws(n, B, columns) uniforms, and count_rejections() draws nothing.
// With the fast engine on more than one thread (testcore::engine_threads),
// or when the simulations are shared among processes, a block generates
// each series in order, snapshots the stream, skips the test's draws, and
// runs its tests in parallel from their snapshots: the counts are those of
// one thread and of the reference engine.
//
// Every block re-seeds by writing -seed into the stream's state and nothing
// else: the shuffle table is refilled on the next draw, but a normal
// deviate that gasdev holds from the previous block survives and is the
// new block's first normal draw. That is intended, not a slip to tidy: it
// shows whenever a block draws an odd number of normal deviates in all
// (for example model 1, 101 per series, with an odd Nsim). So that a block
// gives the same counts whichever blocks are chosen to run, the blocks of
// the full sequence (all 14 processes) before a chosen one are replayed:
// their generators run and their tests' draws are skipped, which costs a
// small fraction of the tests themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "orvith/engine/engine.h"
#include "orvith/plain/rng.h"
#include "orvith/plain/settings.h"

namespace orvith_power {

inline constexpr int kDefaultNsim = 1000;
inline constexpr double kLevel = 0.05;  // the default level; equality rejects

struct StudySettings {
  testcore::TestSettings test;  // M, L, Ker, Trans, B, Nh, hmin, hmax
  int Nsim = kDefaultNsim;
  std::int32_t seed = 1;        // every block starts its stream from the state -seed
  bool tsv = false;             // write the tidy table instead of the report
  std::vector<int> models;      // ascending, distinct, 0..13; empty: all 14
  std::vector<int> lengths;     // tested lengths; empty: each process's own
  std::vector<double> alpha = {kLevel};  // levels, each in (0, 1]
  // Several embedding dimensions in one test (ascending; test.M is then the
  // largest): every (dimension, bandwidth) is a column of the test and of
  // the counts. Empty: the one dimension test.M.
  std::vector<int> dims;
};

// The test's p-value columns: Nh per dimension.
int study_columns(const StudySettings& s);
// The dimension of column k (dimension-major).
int column_dim(const StudySettings& s, int k);

// The processes that run: s.models, or all 14.
std::vector<int> chosen_models(const StudySettings& s);

// Series lengths of a block: what the generator writes, what is tested.
// Each process's own (no --length): 50/50 for model 6; 100/20 for models
// 11..13; 100/100 otherwise. A length n given: n/n for every process.
struct SeriesLength {
  int generated;
  int tested;
};
SeriesLength series_length(int model);
SeriesLength series_length(int model, int n);  // n <= 0: the process's own

// Values the series array must hold for a generated length: the length,
// and room for the burn-ins that run inside the array.
int series_capacity(int generated);

// One block of the study: a process and a tested length.
struct Block {
  int model;
  SeriesLength length;
};
// The blocks of the full study, all 14 processes, in order; those of the
// chosen processes are a subsequence.
std::vector<Block> all_blocks(const StudySettings& s);
// The blocks that run, in order.
std::vector<Block> chosen_blocks(const StudySettings& s);

// One simulation's arrays: the series, its permuted copy, the bandwidth
// grid and the test's tables.
struct Workspace {
  std::vector<double> x, x1;       // capacity each
  std::vector<double> h;           // the bandwidth grid, Nh
  std::vector<double> Q, pval, T;  // B x columns, B x columns, B (study_columns)
  double hmin_shown = 0;           // (hmin / hmax) * hmax, as the report prints it
  Workspace(const StudySettings& s, int capacity);  // also builds the grid
  explicit Workspace(const StudySettings& s) : Workspace(s, series_capacity(100)) {}
};

// Rejection counts of one block, at every level.
struct Counts {
  std::vector<int> overall;        // per level
  std::vector<int> per_bandwidth;  // level-major: level a, column k at a * columns + k
  int not_a_number = 0;            // series whose observed statistic was not a number
  Counts() = default;
  Counts(int levels, int columns);
};

// Generates the model's series into x (series_capacity(len.generated)
// values) and applies the transform to its first len.tested values, the
// length it returns. The generator's draws are the only ones. Nothing
// process-wide is written: the test's shape goes to the engine explicitly,
// so studies with different settings may run at once.
int prepare_series(int model, SeriesLength len, char Trans, testcore::Stream& rng, double* x);
inline int prepare_series(int model, char Trans, testcore::Stream& rng, double* x) {
  return prepare_series(model, series_length(model), Trans, rng, x);
}

// The permutation test of x[0..n-1] with the workspace's arrays; returns
// the overall p-value, leaves the observed statistic in row 0 of ws.Q and
// its per-bandwidth p-values in row 0 of ws.pval.
double test_series(const StudySettings& s, const testcore::EngineOptions& engine,
                   testcore::Stream& rng, const double* x, int n, Workspace& ws);

// Adds the rejections of one test at every level to c. A series whose
// observed statistic (Q0, Nh values) holds a value that is not a number
// is no evidence: it counts as no rejection anywhere, and in not_a_number.
void count_rejections(const std::vector<double>& alpha, double Tpval, const double* pval0,
                      const double* Q0, int Nh, Counts& c);

// The re-seed at the start of a block: the state becomes -seed, and
// nothing else changes (a held normal deviate stays held).
inline void reseed(testcore::Stream& rng, std::int32_t seed) { rng.seed = -seed; }

// What a caller sees of the study as it runs; every member may be empty.
// All are called on the calling thread, in the order of the study.
struct StudyHooks {
  std::function<void(const Block&)> begin_block;
  std::function<void(int nsim)> simulation_done;  // in order, 0 .. Nsim - 1
  std::function<void(const Block&, const Counts&)> end_block;
  std::function<bool()> interrupt;  // true: stop (run_study throws Interrupted)
  int skip_blocks = 0;   // the first chosen blocks are replayed only (resuming a table)
  // Several processes sharing the study: this one tests the simulations i
  // with i % shares == share; combine then sums the counts of all of them.
  int shares = 1, share = 0;
  std::function<void(Counts&)> combine;
};

struct Interrupted {};  // thrown by run_study when hooks.interrupt asked to stop

// The whole study on one stream. Errors from any thread of
// the study's own parallel loop (std::bad_alloc above all) are carried
// back and rethrown on the calling thread.
void run_study(const StudySettings& s, const testcore::EngineOptions& engine,
               const StudyHooks& hooks);

// Bytes the study allocates beyond its settings' test arrays, on the given
// number of threads, for the longest tested length: the per-thread
// workspaces, the held series and snapshots, and the fast engine's
// per-thread buffers (an estimate from above).
std::uint64_t study_bytes(const StudySettings& s, int threads, int shares);
// The error phrase when study_bytes does not fit.
std::string study_storage_phrase(const StudySettings& s, int threads, int shares);

}  // namespace orvith_power
