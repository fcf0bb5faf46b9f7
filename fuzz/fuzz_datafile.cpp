// fuzz_datafile: the data-file reader, then, on what it accepts, the test
// itself on the settings the first bytes choose, by the reference and the
// fast engine. Every input must end in a refusal or in the same p-values
// from both engines; a crash, a hang, a sanitizer report or a difference
// is a fault.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "orvith/options.h"
#include "orvith_data/datafile.h"
#include "orvith/engine/engine.h"
#include "orvith/plain/settings.h"

namespace {

// Names the broken promise, then stops the fuzzer with the input saved.
[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "fuzz_datafile: %s\n", what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // Three bytes of settings, kept small so that a test stays quick.
  testcore::TestSettings s;
  s.M = 1 + data[0] % 4;
  s.L = 1 + (data[0] >> 4) % 3;
  s.Ker = "gcd"[data[1] % 3];
  s.Trans = "ncau\0"[(data[1] >> 2) % 5];
  s.B = 1 + data[2] % 8;
  s.Nh = 1 + (data[2] >> 4) % 4;
  // The top bit: missing values at the ends left out, as --omit-missing-ends does.
  const bool omit_missing_ends = (data[2] & 0x80) != 0;
  const orvith_data::ReadResult r =
      orvith_data::parse_series(reinterpret_cast<const char*>(data + 3), size - 3, omit_missing_ends);
  if (!r.error.empty()) return 0;  // the program reports it and stops
  for (double v : r.values)
    if (!std::isfinite(v)) fault("the reader let a non-finite value through");
  if (r.missing_at_ends > 0 && !omit_missing_ends) fault("the reader left out a value unasked");
  // At most 64 values, through the checks and transform of every test.
  std::vector<double> x;
  try {
    x = orvith::detail::prepared_series(
        std::span<const double>(r.values.data(), std::min<std::size_t>(r.values.size(), 64)), s);
  } catch (const orvith::SeriesError&) {
    return 0;  // the program reports it and stops
  }
  const int n = static_cast<int>(x.size());
  const testcore::Shape shape{.N = n, .M = s.M, .L = s.L, .Nh = s.Nh};
  std::vector<double> h(s.Nh);
  testcore::makegrid(h.data(), s.Nh, s.hmin, s.hmax);
  // The reference engine, then the fast one on one and on two threads, each
  // from a fresh stream: every p-value is a multiple of 1/B in (0, 1], and
  // all three runs give the same p-values and overall p-value bit for bit
  // and leave the stream in the same state.
  struct Run {
    std::vector<double> x1, Q, pval, T;
    testcore::Stream rng;
    double p = 0;
  };
  // (work_per_thread 0: two threads even on these small tests)
  const testcore::EngineOptions engines[] = {{true, 1}, {false, 1}, {false, 2, 0}};
  Run runs[3];
  for (int e = 0; e < 3; ++e) {
    Run& r = runs[e];
    r.x1.resize(n);
    r.Q.resize(s.B * s.Nh);
    r.pval.resize(s.B * s.Nh);
    r.T.resize(s.B);
    r.p = testcore::run_permtest(engines[e], shape, r.rng, x.data(), r.x1.data(), r.Q.data(),
                                 r.pval.data(), r.T.data(), h.data(), s.B, s.Ker);
    if (!(r.p > 0 && r.p <= 1) || std::fabs(r.p * s.B - std::round(r.p * s.B)) > 1e-9)
      fault("an overall p-value that is not a multiple of 1/B in (0, 1]");
  }
  for (const Run& r : runs) {
    const Run& ref = runs[0];
    if (r.pval != ref.pval || r.T != ref.T) fault("the engines' p-values differ");
    if (r.p != ref.p) fault("the engines' overall p-values differ");
    if (r.rng.seed != ref.rng.seed || r.rng.gen.iy != ref.rng.gen.iy ||
        !std::equal(r.rng.gen.iv, r.rng.gen.iv + testcore::kTableSize, ref.rng.gen.iv))
      fault("the engines leave the stream in different states");
  }
  return 0;
}
