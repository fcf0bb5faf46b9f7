// fuzz_datafile: the data-file reader, then, on what it accepts, the test
// itself (plain and fast engines) on the settings the first bytes choose.
// Every input must end in a p-value or a refusal; a crash, a hang or a
// sanitizer report is a fault.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "orvith_data/datafile.h"
#include "testcore/engine.h"
#include "testcore/permtest.h"
#include "testcore/settings.h"
#include "testcore/transforms.h"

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
  const orvith_data::ReadResult r =
      orvith_data::parse_series(reinterpret_cast<const char*>(data + 3), size - 3);
  if (!r.error.empty()) return 0;  // the program reports it and stops
  for (double v : r.values)
    if (!std::isfinite(v)) __builtin_trap();  // the reader lets no non-finite value through
  std::vector<double> x = r.values;
  if (x.size() > 64) x.resize(64);
  const int n = static_cast<int>(x.size());
  if (testcore::delay_vectors(n, s.M, s.L) < 1) return 0;
  bool constant = true;
  for (double v : x) constant = constant && v == x.front();
  if (constant) return 0;
  testcore::transform(s.Trans, x.data(), n);
  for (double v : x)
    if (!std::isfinite(v)) return 0;  // refused by the program
  testcore::apply(s);
  testcore::N = n;
  std::vector<double> h(s.Nh), x1(n), Q(s.B * s.Nh), pval(s.B * s.Nh), T(s.B);
  testcore::makegrid(h.data(), s.Nh, s.hmin, s.hmax);
  // Both engines, from the same stream: each gives a p-value that is a
  // multiple of 1/B in (0, 1], and both make exactly the same draws.
  testcore::Stream ref_rng, fast_rng;
  const double pr = testcore::permtest(ref_rng, x.data(), n, x1.data(), Q.data(), pval.data(),
                                       T.data(), h.data(), s.B, s.Ker);
  const double pf = testcore::run_permtest(testcore::EngineOptions{false, 2}, fast_rng, x.data(), n,
                                           x1.data(), Q.data(), pval.data(), T.data(), h.data(),
                                           s.B, s.Ker);
  for (double p : {pr, pf})
    if (!(p > 0 && p <= 1) || std::fabs(p * s.B - std::round(p * s.B)) > 1e-9) __builtin_trap();
  if (ref_rng.seed != fast_rng.seed) __builtin_trap();
  return 0;
}
