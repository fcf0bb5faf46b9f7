// study.h: the Monte Carlo power study over the 14 processes.
//   void run_study(const StudySettings& s, const EngineOptions& engine,
//                  std::FILE* out, std::FILE* progress);
// For each model 0..13: reset the counts, re-seed, then Nsim times
// generate a series, transform it, test it and count a rejection for every
// p-value <= 0.05; then write the model's block of the report to out.
// Progress ("\nModel: %d\n", then "\r nsim = %d" per simulation, no line
// end) goes to progress, which may be null.
//
// One simulation is three steps, kept apart so that the tests of a model
// can run in parallel: prepare_series() makes every draw of the generator
// (a sequential pass over the stream), test_series() then makes exactly
// test_draws(n, B, Nh) uniforms, and count_rejections() draws nothing.
// With the fast engine on more than one thread (testcore::engine_threads),
// run_model generates each series in order, snapshots the stream, skips
// the test's draws, and runs the tests in parallel from their snapshots:
// the report and the progress text are byte for byte those of one thread
// and of the reference engine.
//
// Every model re-seeds by writing -seed into the stream's state and nothing
// else: the shuffle table is refilled on the next draw, but a normal
// deviate that gasdev holds from the previous model survives and is the
// new model's first normal draw. That is intended, not a slip to tidy: it
// shows whenever a model draws an odd number of normal deviates in all
// (for example model 1, 101 per series, with an odd Nsim).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "testcore/engine.h"
#include "testcore/rng.h"
#include "testcore/settings.h"

namespace orvith_power {

inline constexpr int kDefaultNsim = 1000;
inline constexpr double kLevel = 0.05;  // the only significance level; equality rejects

struct StudySettings {
  testcore::TestSettings test;  // M, L, Ker, Trans, B, Nh, hmin, hmax
  int Nsim = kDefaultNsim;
  std::int32_t seed = 1;        // every model starts its stream from the state -seed
  bool tsv = false;             // write the tidy table instead of the report
};

// Series lengths of a model: what the generator writes, what is tested
// (50/50 for model 6; 100/20 for models 11..13; 100/100 otherwise).
struct SeriesLength {
  int generated;
  int tested;
};
SeriesLength series_length(int model);

// The run's storage, obtained once and reused by every simulation.
struct Workspace {
  std::vector<double> x, x1;       // kSeriesCapacity each
  std::vector<double> h;           // the bandwidth grid, Nh
  std::vector<double> Q, pval, T;  // B x Nh, B x Nh, B
  double hmin_shown = 0;           // (hmin / hmax) * hmax, as the report prints it
  explicit Workspace(const StudySettings& s);  // also builds the grid
};

// Rejection counts of one model.
struct Counts {
  int overall = 0;
  std::vector<int> per_bandwidth;  // Nh
};

// Generates the model's series into x (kSeriesCapacity values), sets the
// process-wide N to the tested length and applies the transform to the
// first N values. Returns N. The generator's draws are the only ones.
int prepare_series(int model, char Trans, testcore::Stream& rng, double* x);

// The permutation test of x[0..n-1] with the workspace's arrays; returns
// the overall p-value and leaves the observed per-bandwidth p-values in
// row 0 of ws.pval.
double test_series(const StudySettings& s, const testcore::EngineOptions& engine,
                   testcore::Stream& rng, const double* x, int n, Workspace& ws);

// Adds the rejections at kLevel of one test to c.
void count_rejections(double Tpval, const double* pval0, int Nh, Counts& c);

// One simulation: prepare_series, test_series, count_rejections.
void simulate(int model, const StudySettings& s, const testcore::EngineOptions& engine,
              testcore::Stream& rng, Workspace& ws, Counts& c);

// One model's outcome: rejection frequencies and the tested length.
struct ModelPower {
  double power = 0;
  std::vector<double> powerh;
  int N = 0;
};

// Re-seeds rng (held deviate kept) and runs the model's Nsim simulations.
ModelPower run_model(int model, const StudySettings& s, const testcore::EngineOptions& engine,
                     testcore::Stream& rng, Workspace& ws, std::FILE* progress);

// The whole study on one stream; the process-wide M, L and Nh must already
// hold the settings' values (testcore::apply).
void run_study(const StudySettings& s, const testcore::EngineOptions& engine, std::FILE* out,
               std::FILE* progress);

}  // namespace orvith_power
