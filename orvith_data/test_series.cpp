// test_series.cpp: see test_series.h.
#include "orvith_data/test_series.h"

#include <cmath>

#include "orvith_data/report.h"
#include "testcore/rng.h"
#include "testcore/statistic.h"
#include "testcore/transforms.h"

namespace orvith_data {
namespace {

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

// The fast statistic agrees with the plain one to 1e-12 of the size of its
// terms J and 2W, which are at most 1 and 2: an entry printed the same at
// both ends of this band is printed the same by either engine.
constexpr double kEngineBand = 3e-11;

bool printed_alike_in_band(double q) {
  return statistic_text(q - kEngineBand) == statistic_text(q + kEngineBand);
}

// The plain statistic at bandwidth h alone (each bandwidth's entry is
// computed apart from the others, so this is its entry of the full row).
double plain_statistic(char Ker, const double* x, int n, const double& h) {
  const int all = testcore::Nh;
  testcore::Nh = 1;
  double q = 0;
  if (Ker == 'g') testcore::sqdist_gauss(&q, x, n, &h);
  else if (Ker == 'c') testcore::sqdist_cauchy(&q, x, n, &h);
  else testcore::sqdist_doubexp(&q, x, n, &h);
  testcore::Nh = all;
  return q;
}

}  // namespace

SeriesResult test_series(std::vector<double> x, const testcore::TestSettings& s,
                         const testcore::EngineOptions& engine, std::int32_t seed) {
  using namespace testcore;
  SeriesResult r;
  apply(s);
  N = static_cast<int>(x.size());
  if (delay_vectors(N, M, L) < 1) {
    const std::int64_t needed = (static_cast<std::int64_t>(M) - 1) * L + 1;
    r.error = "a series of " + std::to_string(N) + " values is too short for M = " +
              std::to_string(M) + " and L = " + std::to_string(L) + ": at least " +
              std::to_string(needed) + " values are needed";
    return r;
  }
  // Every permutation of a constant series is the series itself: there is
  // nothing to test, and the standardising codes would divide by zero.
  if (all_equal(x)) {
    r.error = "all " + std::to_string(N) +
              " values are equal: every permutation of a constant series is the same series, "
              "so it cannot be tested";
    return r;
  }
  transform(s.Trans, x.data(), N);
  if (!all_finite(x) || all_equal(x)) {
    r.error = "the transform with code " + std::to_string(static_cast<unsigned char>(s.Trans)) +
              " gives values that are not finite or all equal; are some values too large to be "
              "squared?";
    return r;
  }

  r.bandwidths.resize(s.Nh);
  makegrid(r.bandwidths.data(), Nh, s.hmin, s.hmax);
  const std::size_t cells = static_cast<std::size_t>(s.B) * s.Nh;
  std::vector<double> x1(x.size()), Q(cells), pval(cells), T(s.B);
  Stream rng;  // a fresh stream for every series
  rng.seed = -seed;
  r.pvalue = run_permtest(engine, rng, x.data(), N, x1.data(), Q.data(), pval.data(), T.data(),
                          r.bandwidths.data(), s.B, s.Ker);
  r.statistic.assign(Q.begin(), Q.begin() + s.Nh);
  // So that the output never depends on the engine, an entry whose printed
  // digits lie within the engines' difference of a rounding boundary is
  // taken from the plain statistic (about one entry in a few hundred).
  if (!engine.reference)
    for (int k = 0; k < s.Nh; ++k)
      if (std::isfinite(r.statistic[k]) && !printed_alike_in_band(r.statistic[k]))
        r.statistic[k] = plain_statistic(s.Ker, x.data(), N, r.bandwidths[k]);
  r.pvalues.assign(pval.begin(), pval.begin() + s.Nh);
  return r;
}

}  // namespace orvith_data
