// test_series.cpp: see test_series.h.
#include "orvith_data/test_series.h"

#include <cmath>

#include "orvith/options.h"
#include "orvith/orvith.h"
#include "orvith/settings.h"
#include "orvith/test_run.h"
#include "orvith_data/report.h"
#include "orvith/plain/permtest.h"
#include "orvith/plain/rng.h"
#include "orvith/plain/statistic.h"
#include "orvith/plain/transforms.h"

namespace orvith_data {
namespace {

// The fast statistic agrees with the plain one to 1e-12 of the size of its
// terms J and 2W, which are at most 1 and 2: an entry printed the same at
// both ends of this band is printed the same by either engine.
constexpr double kEngineBand = 3e-11;

bool printed_alike_in_band(double q) {
  return statistic_text(q - kEngineBand) == statistic_text(q + kEngineBand);
}

// The plain statistic at bandwidth h alone (each bandwidth's entry is
// computed apart from the others, so this is its entry of the full row).
double plain_statistic(char Ker, const double* x, const testcore::Shape& one, const double& h) {
  double q = 0;
  testcore::shaped_statistic_for(Ker)(&q, x, one, &h);
  return q;
}

}  // namespace

SeriesResult test_series(std::vector<double> x, const testcore::TestSettings& s,
                         const testcore::EngineOptions& engine, std::int32_t seed,
                         const std::vector<int>& dims, const Progress& progress) {
  orvith::TestOptions opt;
  opt.dims = dims.empty() ? std::vector<int>{s.M} : dims;
  opt.lag = s.L;
  opt.kernel = orvith::detail::kernel_of(s.Ker);
  opt.transform = orvith::transform_of_code(static_cast<unsigned char>(s.Trans));
  opt.reps = s.B;
  opt.nbandwidths = s.Nh;
  opt.hmin = s.hmin;
  opt.hmax = s.hmax;
  opt.seed = seed;
  opt.threads = engine.threads;
  opt.engine = engine.reference ? orvith::Engine::reference : orvith::Engine::fast;
  SeriesResult r;
  orvith::TestResult t;
  try {
    t = orvith::test(x, opt, orvith::TestRun{progress});
  } catch (const orvith::SeriesError& e) {
    r.error = e.what();
    return r;
  } catch (const orvith::StorageError& e) {
    r.error = e.what();
    return r;
  }
  r.pvalue = t.pvalue;
  r.pvalues = std::move(t.pvalues);
  r.statistics = std::move(t.statistics);
  r.bandwidths = std::move(t.bandwidths);
  r.dims = std::move(t.dims);
  // So that the output never depends on the engine, an entry whose printed
  // digits lie within the engines' difference of a rounding boundary is
  // taken from the plain statistic (about one entry in a few hundred).
  if (!engine.reference) {
    const std::vector<int> tested = dims.empty() ? std::vector<int>{s.M} : dims;
    const testcore::Shape one{static_cast<int>(x.size()), s.M, s.L, 1};
    bool transformed = false;
    for (std::size_t c = 0; c < r.statistics.size(); ++c) {
      if (!std::isfinite(r.statistics[c]) || printed_alike_in_band(r.statistics[c])) continue;
      if (!transformed) testcore::transform(s.Trans, x.data(), one.N);
      transformed = true;
      const std::size_t d = c / s.Nh;
      const testcore::Shape shape = tested.size() == 1 ? one : testcore::dimension_shape(one, tested, d);
      r.statistics[c] = plain_statistic(s.Ker, x.data(), shape, r.bandwidths[c % s.Nh]);
    }
  }
  return r;
}

}  // namespace orvith_data
