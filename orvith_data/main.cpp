// orvith_data: tests one series, read from a text file of numbers, for
// serial independence and prints the overall p-value of the test.
//   orvith_data FILE [M L Ker Trans B Nh hmin hmax] [options]
// Progress and the result line go to standard error, the bandwidth listing
// (or, with --format=json, one JSON object) to standard output. Exit status:
// 0 with a p-value; 1 when the file cannot be read or its series cannot be
// tested; 2 for settings or options outside their range.
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "orvith_data/datafile.h"
#include "orvith_data/report_json.h"
#include "orvith_data/usage.h"
#include "testcore/cli.h"
#include "testcore/engine.h"
#include "testcore/settings.h"
#include "testcore/storage.h"
#include "testcore/transforms.h"

namespace {

using namespace testcore;

constexpr const char* kReadError = "File reading error. Exiting...\n";

int fail(int status, const std::string& what) {
  std::fprintf(stderr, "orvith_data: %s\n", what.c_str());
  return status;
}

bool all_finite(const std::vector<double>& x) {
  for (double v : x)
    if (!std::isfinite(v)) return false;
  return true;
}

bool all_equal(const std::vector<double>& x) {
  for (double v : x)
    if (v != x.front()) return false;
  return true;
}

int run(int argc, char** argv) {
  const CommandLine cl = parse_command_line(argc, argv, "text|json");
  if (const int status = answer_common_options(cl, "orvith_data", orvith_data::kUsage); status >= 0) return status;
  const std::vector<const char*>& arg = cl.positional;
  const std::size_t n_args = arg.size();

  TestSettings s;
  std::string filename;
  if (n_args > 0) {
    filename = arg[0];
    std::fprintf(stderr, "Opening file %s\n", filename.c_str());
  }
  if (n_args > 1) s.M = read_int(arg[1]);
  if (n_args > 2) s.L = read_int(arg[2]);
  if (n_args > 3) s.Ker = arg[3][0];
  if (n_args > 4) s.Trans = read_trans(arg[4]);
  if (n_args > 5) s.B = read_int(arg[5]);
  if (n_args > 6) s.Nh = read_int(arg[6]);
  if (n_args > 7) s.hmin = read_real(arg[7]);
  if (n_args > 8) s.hmax = read_real(arg[8]);
  if (const std::string bad = check_settings(s); !bad.empty()) return fail(2, bad);
  apply(s);

  if (const std::string bad = test_storage_problem(s.B, s.Nh); !bad.empty()) return fail(1, bad);
  std::vector<double> h(s.Nh), Q(static_cast<std::size_t>(s.B) * s.Nh),
      pval(static_cast<std::size_t>(s.B) * s.Nh), T(s.B);

  const bool from_stdin = filename == "-";
  std::FILE* in = from_stdin ? stdin : filename.empty() ? nullptr : std::fopen(filename.c_str(), "r");
  if (in == nullptr) {
    std::fputs(kReadError, stderr);
    return 1;
  }
  orvith_data::ReadResult series = orvith_data::read_series(in);
  if (!from_stdin) std::fclose(in);
  if (!series.error.empty()) {
    fail(1, series.error);
    std::fputs(kReadError, stderr);
    return 1;
  }
  std::vector<double>& x = series.values;
  N = static_cast<int>(x.size());
  std::fprintf(stderr, "%d values read\n", N);

  const std::int64_t needed = (static_cast<std::int64_t>(M) - 1) * L + 1;
  if (delay_vectors(N, M, L) < 1)
    return fail(1, "a series of " + std::to_string(N) + " values is too short for M = " +
                       std::to_string(M) + " and L = " + std::to_string(L) + ": at least " +
                       std::to_string(needed) + " values are needed");
  // Every permutation of a constant series is the series itself: there is
  // nothing to test, and the standardising codes would divide by zero.
  if (all_equal(x))
    return fail(1, "all " + std::to_string(N) +
                       " values are equal: every permutation of a constant series is the "
                       "same series, so it cannot be tested");
  transform(s.Trans, x.data(), N);
  if (!all_finite(x) || all_equal(x))
    return fail(1, "the transform with code " + std::to_string(static_cast<unsigned char>(s.Trans)) +
                       " gives values that are not finite or all equal; are some values too "
                       "large to be squared?");
  std::vector<double> x1(x.size());

  makegrid(h.data(), Nh, s.hmin, s.hmax);
  const bool json = cl.format == "json";
  if (!json) {
    std::fputs("Bandwidth values\n", stdout);
    for (int k = 0; k < Nh; ++k) std::printf(" h = %f\n", h[k]);
  }

  Stream rng;  // the run's one stream
  rng.seed = -cl.seed;
  const EngineOptions engine{cl.reference, cl.threads};
  const double Tpval = run_permtest(engine, rng, x.data(), N, x1.data(), Q.data(), pval.data(),
                                    T.data(), h.data(), s.B, s.Ker);
  if (json) {
    const std::vector<double> observed(pval.begin(), pval.begin() + Nh);
    std::fputs(orvith_data::report_json(filename, N, s, cl.seed, h, observed, Tpval).c_str(), stdout);
  }
  std::fprintf(stderr, "p-value: %f\n", Tpval);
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
