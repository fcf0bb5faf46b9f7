// orvith/test_run.h: one test with the hooks a program that shows its
// progress needs, beside the options a user sets.
//   TestResult orvith::test(std::span<const double> x, const TestOptions& opt, const TestRun& run);
// Hooks may be empty and are called on the calling thread; they never
// change a number.
#pragma once

#include <functional>
#include <span>

#include "orvith/orvith.h"

namespace orvith {

struct TestRun {
  // Of the reps replicates' statistics, done are computed: told every few
  // tens of milliseconds of work by the fast engine, and done = reps once
  // all are (the reference engine tells only that).
  std::function<void(int done, int reps)> on_replicates = {};
};

TestResult test(std::span<const double> x, const TestOptions& opt, const TestRun& run);

}  // namespace orvith
