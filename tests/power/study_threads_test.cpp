// The study on several threads: report and progress text byte for byte
// those of one thread and of the reference engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "orvith_power/arguments.h"
#include "orvith_power/study.h"
#include "testcore/settings.h"

using namespace orvith_power;
using testcore::EngineOptions;

namespace {

std::string study(const std::vector<const char*>& args, const EngineOptions& engine) {
  const StudySettings s = read_arguments(args);
  testcore::apply(s.test);
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&text, &size);
  run_study(s, engine, f, f);  // report and progress interleaved, in the order written
  std::fclose(f);
  std::string out(text, size);
  std::free(text);
  return out;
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
