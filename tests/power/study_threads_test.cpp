// The study on several threads: report and progress text byte for byte
// those of one thread and of the reference engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "orvith_power/arguments.h"
#include "orvith/power/study.h"
#include "tests/power/run_study.h"
#include "orvith/plain/settings.h"

using namespace orvith_power;
using testcore::EngineOptions;

namespace {

// Report and progress interleaved, in the order written.
std::string study(const std::vector<const char*>& args, const EngineOptions& engine) {
  return power_test::run_study(read_arguments(args), engine, true).report;
}

TEST(StudyThreads, SameTextOnAnyNumberOfThreadsAndAsTheReference) {
  struct Case {
    std::vector<const char*> args;  // M L Ker Trans B Nsim Nh
    const char* note;
  };
  const Case cases[] = {
      {{"2", "1", "g", "110", "12", "5", "3"}, "Gaussian, odd Nsim: held deviates between models"},
      {{"3", "2", "d", "117", "9", "3", "2"}, "double exponential, rank transform, lag 2"},
      {{"2", "1", "c", "110", "1", "4", "1"}, "B = 1: only the tie-break draws"},
  };
  for (const Case& c : cases) {
    const std::string reference = study(c.args, {true, 1});
    EXPECT_EQ(study(c.args, {false, 1}), reference) << c.note;
    EXPECT_EQ(study(c.args, {false, 4}), reference) << c.note;
  }
}

TEST(StudyThreads, SeveralDimensionsSameOnAnyNumberOfThreadsAndAsTheReference) {
  // The parallel study skips each test's draws to reach the next series:
  // with dimensions 1 and 2 a test draws one tie-break per (dimension,
  // bandwidth), and the threads' counts only match one thread's if it skips
  // exactly that many.
  StudySettings s = read_arguments({"2", "1", "g", "110", "12", "5", "3"});
  s.dims = {1, 2};
  s.tsv = true;
  const std::string reference = power_test::run_study(s, {true, 1}).report;
  EXPECT_EQ(power_test::run_study(s, {false, 1}).report, reference);
  EXPECT_EQ(power_test::run_study(s, {false, 4}).report, reference);
  // One row per (dimension, bandwidth) in each of the 14 blocks, M in its column.
  int rows_m1 = 0, rows_m2 = 0;
  for (std::size_t start = reference.find('\n') + 1, end; (end = reference.find('\n', start)) != std::string::npos;
       start = end + 1) {
    std::string row = reference.substr(start, end - start);
    std::size_t col = 0;
    for (int c = 0; c < 9; ++c) col = row.find('\t', col) + 1;
    const std::string m = row.substr(col, row.find('\t', col) - col);
    rows_m1 += m == "1";
    rows_m2 += m == "2";
  }
  EXPECT_EQ(rows_m1, 14 * 3);
  EXPECT_EQ(rows_m2, 14 * 3);
}

}  // namespace
