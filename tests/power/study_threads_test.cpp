// The study on several threads: report and progress text byte for byte
// those of one thread and of the reference engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "orvith_power/arguments.h"
#include "orvith_power/study.h"
#include "tests/power/run_study.h"
#include "testcore/settings.h"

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

}  // namespace
