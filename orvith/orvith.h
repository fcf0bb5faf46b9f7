// orvith/orvith.h: the permutation test of serial independence as a C++
// library, and the power study of the test over the built-in processes.
//   TestResult  orvith::test(std::span<const double> x, const TestOptions& opt = {});
//   std::vector<PowerRecord> orvith::power(const PowerOptions& opt = {});
// The numbers are those that orvith_data and orvith_power print for the same
// settings and seed: the same stream of draws, the same p-values, the same
// overall p-value, on every build and for any number of threads.
//
// Reentrant: nothing is process-wide, so several tests or studies with
// different settings may run at once on different threads of one process,
// each giving what it gives alone.
//
// Errors are exceptions carrying the programs' one-line messages (without
// the program's name): SettingsError for settings outside their range,
// SeriesError for a series that cannot be tested (too short for the
// embedding, constant, not finite, or not finite after its transform),
// StorageError when the arrays of the run cannot be had, Interrupted when
// the options' interrupt hook asked to stop. message(Face) words the same
// refusal with another face's names of the settings (orvith/settings.h).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvith {

enum class Kernel { gauss, cauchy, doubexp };  // the letters g, c, d

// The marginal transform applied to the series before the test: the
// programs' codes 110 (n), 117 (u), 99 (c), 97 (a); none leaves it as it is.
enum class Transform { normalise, uniform, cauchy, absolute, none };

enum class Engine { fast, reference };  // reference: the plain statistic, one thread

// The faces the library's messages are written for (orvith/settings.h):
// a message names each setting as the face it reaches calls it.
enum class Face { cli, python, r };

// An error whose message names settings by placeholder (orvith/settings.h);
// what() is the message as the programs print it, message(face) as the face
// names its arguments.
template <class Base>
struct NamedError : Base {
  explicit NamedError(const std::string& text);
  std::string message(Face face) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

struct SettingsError : NamedError<std::invalid_argument> {
  using NamedError::NamedError;
};
struct SeriesError : NamedError<std::invalid_argument> {
  using NamedError::NamedError;
};
struct StorageError : NamedError<std::runtime_error> {
  using NamedError::NamedError;
};
struct Interrupted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Called between batches of work on the calling thread; returning true
// stops the computation, which then throws Interrupted. Nothing is left
// half-written: the call either returns its whole result or throws.
using InterruptHook = std::function<bool()>;

struct TestOptions {
  // The embedding dimensions M: ascending, no repeats, each >= 1. Every
  // replicate's statistic is computed at each dimension and bandwidth on the
  // same permutations, all dimensions on the N - (max dims - 1) L delay
  // vectors of the largest, and the overall p-value is the minimum-p
  // combination over every (dimension, bandwidth). One dimension is the
  // plain test at that M.
  std::vector<int> dims = {3};
  int lag = 1;                                // L, >= 1
  Kernel kernel = Kernel::gauss;
  Transform transform = Transform::normalise;
  int reps = 100;                             // B: the series and B - 1 permutations, >= 1
  int nbandwidths = 5;                        // Nh, the size of the grid, >= 1
  double hmin = 0.5;                          // last bandwidth of the grid, > 0
  double hmax = 2.0;                          // first bandwidth of the grid, > 0
  std::int32_t seed = 1;                      // the stream starts from the state -seed, 1..2147483646
  int threads = 0;                            // at most this many threads; 0: all available
  Engine engine = Engine::fast;
  InterruptHook interrupt = {};               // may be empty
};

struct TestResult {
  double pvalue = 1;                 // overall p-value, the minimum-p combination over all entries
  // One entry per (dimension, bandwidth), dimension-major: entry d Nh + k is
  // dimension dims[d Nh + k] at bandwidth bandwidths[k]; Nh entries for one
  // dimension.
  std::vector<double> pvalues;       // of the observed series
  std::vector<double> statistics;    // observed kernel statistics (J - 2W, the test's own scale)
  double statistic = 1;              // the combined test's statistic: the smallest of pvalues
  std::vector<int> dims;             // the dimension of each entry
  std::vector<double> bandwidths;    // the grid, hmax first (Nh values)
  int n = 0;                         // series length
  // Settings a user would want to hear about before trusting the result
  // (too few replicates to reject at 5%, a grid too wide for rank scores),
  // each one phrase that names settings by placeholder: render(w, face).
  // A warning never changes a number.
  std::vector<std::string> warnings;
};

TestResult test(std::span<const double> x, const TestOptions& opt = {});

// One row of the power study's table (orvith_power --format=tsv): one
// process, tested length, level and (dimension, bandwidth). Powers are rejection
// frequencies over nsim series, with 95% Wilson score intervals. Its fields
// by the table's column names: power_columns() (orvith/power_columns.h).
struct PowerRecord {
  int model = 0;
  std::string name;                  // the process, e.g. "AR(1)"
  Kernel kernel = Kernel::gauss;
  Transform transform = Transform::normalise;
  int n = 0;                         // length of the tested series
  int nbandwidths = 0;               // Nh
  double hmin = 0, hmax = 0;
  int nsim = 0, reps = 0;
  int dim = 0;                       // this row's embedding dimension (one of PowerOptions::dims)
  int lag = 0;
  double alpha = 0.05;
  double bandwidth = 0;              // this row's bandwidth
  int rejections_h = 0;              // series rejected at this (dimension,) bandwidth alone
  double power_h = 0, power_h_lo = 0, power_h_hi = 0;
  int rejections = 0;                // series rejected by the combined test (same on every row of a block)
  double power = 0, power_lo = 0, power_hi = 0;
  int not_a_number = 0;              // series whose statistic was not a number (counted as no rejection)
  std::int32_t seed = 1;             // the study's seed
};

struct PowerOptions {
  // A power study of the test over these dimensions (TestOptions::dims):
  // the rows of a level run dimension-major, Nh per dimension, and the
  // combined power is that of the one p-value over all of them.
  std::vector<int> dims = {3};
  int lag = 1;
  Kernel kernel = Kernel::gauss;
  Transform transform = Transform::normalise;
  int reps = 100;                    // B per test
  int nsim = 1000;                   // simulated series per process and length, >= 1
  int nbandwidths = 5;
  double hmin = 0.5;
  double hmax = 2.0;
  std::int32_t seed = 1;             // every process starts its stream from the state -seed
  int threads = 0;
  Engine engine = Engine::fast;
  std::vector<int> models = {};      // processes 0..13 to run (in ascending order, whatever the order here); empty: all 14
  std::vector<int> lengths = {};     // tested series lengths, in this order; empty: each process's own (100, 50, 20)
  std::vector<double> alpha = {0.05};  // levels; a p-value <= alpha rejects
  InterruptHook interrupt = {};
};

// The whole study; a program that reports as it goes, resumes or shares the
// study between processes runs it block by block (orvith/power_run.h).
std::vector<PowerRecord> power(const PowerOptions& opt = {});

// Settings of a study worth hearing about before trusting its powers: a
// level that no p-value can reach with these reps (1/B above it), a grid
// too wide for the rank scores of transform u. Phrases naming settings by
// placeholder, as TestResult::warnings; the settings are not checked here.
std::vector<std::string> power_warnings(const PowerOptions& opt = {});

// The library's version, as the programs' --version prints it.
const char* version();

}  // namespace orvith
