// test_series.h: one series through the whole test.
//   SeriesResult test_series(std::vector<double> x, const TestSettings& s,
//                            const EngineOptions& engine, std::int32_t seed,
//                            const std::vector<int>& dims = {}, const Progress& progress = {});
// orvith::test on the series: it checks that the series can be tested (long
// enough for the embedding, not constant), applies the transform, checks the
// transformed values, builds the bandwidth grid and runs the permutation
// test on a fresh stream seeded from -seed (over the dimensions dims when
// given, s.M then their largest; else at s.M). So every series gets the result a run on it alone
// gives, wherever it stands among the files of a run. progress, when set, is
// told the replicates done as the test goes (orvith/test_run.h).
// The observed statistic is row 0 of Q after the test, except where its
// printed digits (report.h) could differ between the fast and the plain
// statistic: such an entry is the plain statistic's, so that the output is
// the same with either engine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "orvith/engine/engine.h"
#include "orvith/plain/settings.h"

namespace orvith_data {

struct SeriesResult {
  std::string error;               // why the series cannot be tested; "" when it was
  std::vector<double> bandwidths;  // the grid, h[0] = hmax first
  // Per (dimension, bandwidth), dimension-major: Nh entries per dimension.
  std::vector<double> statistics;  // the observed statistics (row 0 of Q, see below)
  std::vector<double> pvalues;     // the observed series' p-values
  std::vector<int> dims;           // the dimension of each entry
  double pvalue = 1.0;             // the overall p-value
};

using Progress = std::function<void(int done, int reps)>;

SeriesResult test_series(std::vector<double> x, const testcore::TestSettings& s,
                         const testcore::EngineOptions& engine, std::int32_t seed,
                         const std::vector<int>& dims = {}, const Progress& progress = {});

}  // namespace orvith_data
