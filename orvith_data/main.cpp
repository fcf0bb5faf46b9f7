// orvith_data: tests one series, read from a text file of numbers, for
// serial independence and prints the overall p-value of the test.
//   orvith_data FILE [M L Ker Trans B Nh hmin hmax]
// Progress and the result line go to standard error, the bandwidth listing
// to standard output. Exit status: 0 with a p-value; 1 when the file cannot
// be read or its series cannot be tested; 2 for settings outside their range.
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "orvith_data/datafile.h"
#include "testcore/permtest.h"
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
  TestSettings s;
  std::string filename;
  if (argc > 1) {
    filename = argv[1];
    std::fprintf(stderr, "Opening file %s\n", filename.c_str());
  }
  if (argc > 2) s.M = read_int(argv[2]);
  if (argc > 3) s.L = read_int(argv[3]);
  if (argc > 4) s.Ker = argv[4][0];
  if (argc > 5) s.Trans = read_trans(argv[5]);
  if (argc > 6) s.B = read_int(argv[6]);
  if (argc > 7) s.Nh = read_int(argv[7]);
  if (argc > 8) s.hmin = read_real(argv[8]);
  if (argc > 9) s.hmax = read_real(argv[9]);
  if (const std::string bad = check_settings(s); !bad.empty()) return fail(2, bad);
  apply(s);

  if (!storage_fits(static_cast<std::uint64_t>(s.B), 2ull * s.Nh + 1))
    return fail(1, "cannot obtain storage for B = " + std::to_string(s.B) + " replicates of Nh = " +
                       std::to_string(s.Nh) + " bandwidths");
  std::vector<double> h(s.Nh), Q(static_cast<std::size_t>(s.B) * s.Nh),
      pval(static_cast<std::size_t>(s.B) * s.Nh), T(s.B);

  std::FILE* in = filename.empty() ? nullptr : std::fopen(filename.c_str(), "r");
  if (in == nullptr) {
    std::fputs(kReadError, stderr);
    return 1;
  }
  orvith_data::ReadResult series = orvith_data::read_series(in);
  std::fclose(in);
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
  std::fputs("Bandwidth values\n", stdout);
  for (int k = 0; k < Nh; ++k) std::printf(" h = %f\n", h[k]);

  Stream rng;  // the run's one stream, from the initial state -1
  const double Tpval =
      permtest(rng, x.data(), N, x1.data(), Q.data(), pval.data(), T.data(), h.data(), s.B, s.Ker);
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
