// orvith_power: Monte Carlo power study of the permutation test over the
// 14 built-in processes.
//   orvith_power [M L Ker Trans B Nsim Nh hmin hmax] [options]
// The report goes to standard output, progress to standard error. Exit
// status: 0 when the study ran; 1 when its storage cannot be obtained or
// standard output cannot be written; 2 for settings or options outside
// their range, refused before anything is written to standard output.
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

#include "orvith_power/arguments.h"
#include "orvith_power/study.h"
#include "orvith_power/usage.h"
#include "testcore/cli.h"
#include "testcore/engine.h"
#include "testcore/settings.h"
#include "testcore/storage.h"

namespace {

using namespace testcore;

int fail(int status, const std::string& what) {
  std::fprintf(stderr, "orvith_power: %s\n", what.c_str());
  return status;
}

int run(int argc, char** argv) {
  const CommandLine cl = parse_command_line(argc, argv, "text|tsv");
  if (const int status = answer_common_options(cl, "orvith_power", orvith_power::kUsage); status >= 0) return status;

  orvith_power::StudySettings s = orvith_power::read_arguments(cl.positional);
  s.seed = cl.seed;
  s.tsv = cl.format == "tsv";
  if (const std::string bad = orvith_power::check_study_settings(s); !bad.empty()) return fail(2, bad);
  const TestSettings& t = s.test;
  apply(t);

  if (const std::string bad = test_storage_problem(t.B, t.Nh); !bad.empty()) return fail(1, bad);

  orvith_power::run_study(s, EngineOptions{cl.reference, cl.threads}, stdout, stderr);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) return fail(1, "cannot write standard output");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return fail(1, "out of memory");
  }
}
