// test.cpp: orvith::test, the permutation test of one series (orvith.h).
// The steps and messages of orvith_data, in its order: settings, storage,
// the series (finite, long enough, not constant), its transform, the grid,
// the test. Everything the test writes is local to the call, and the result
// is assembled only once the engine has finished, so an exception leaves
// nothing behind.
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "orvith/checks.h"
#include "orvith/options.h"
#include "orvith/orvith.h"
#include "orvith/test_run.h"
#include "orvith/engine/engine.h"
#include "orvith/plain/settings.h"
#include "orvith/support/storage.h"
#include "orvith/support/thread_pool.h"
#include "orvith/plain/transforms.h"

namespace orvith {
namespace {

using testcore::TestSettings;

double run_engine(const testcore::EngineOptions& engine, const TestSettings& s, const std::vector<int>& dims,
                  testcore::Stream& rng, const double* x, int n, double* x1, double* Q, double* pval, double* T,
                  const double* h) {
  const testcore::Shape shape{n, s.M, s.L, s.Nh};
  if (dims.size() == 1) return testcore::run_permtest(engine, shape, rng, x, x1, Q, pval, T, h, s.B, s.Ker);
  return testcore::run_permtest_dims(engine, shape, dims, rng, x, x1, Q, pval, T, h, s.B, s.Ker);
}

bool all_equal(std::span<const double> x) {
  return std::all_of(x.begin(), x.end(), [&](double v) { return v == x.front(); });
}

std::string series_problem(std::span<const double> x, const TestSettings& s) {
  if (x.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return "{x:}the series holds more than " + std::to_string(std::numeric_limits<int>::max()) + " values";
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!std::isfinite(x[i]))
      return "{x:}value " + std::to_string(i) + " of the series (counting from 0) is not a finite number";
  const int n = static_cast<int>(x.size());
  if (testcore::delay_vectors(n, s.M, s.L) < 1)
    return "{x:}a series of " + std::to_string(n) + " values is too short for M = " + std::to_string(s.M) +
           " and L = " + std::to_string(s.L) + ": at least " +
           std::to_string((static_cast<long long>(s.M) - 1) * s.L + 1) + " values are needed";
  // Every permutation of a constant series is the series itself: there is
  // nothing to test, and the standardising codes would divide by zero.
  if (all_equal(x))
    return "{x:}all " + std::to_string(n) +
           " values are equal: every permutation of a constant series is the same series, so it "
           "cannot be tested";
  return "";
}

// The caller's hook, kept from throwing through the engine: an exception it
// throws stops the test and is rethrown once the engine has returned.
struct Stopper {
  const InterruptHook& hook;
  bool stopped = false;
  std::exception_ptr error;

  bool operator()() {
    if (!hook || stopped) return stopped;
    try {
      stopped = hook();
    } catch (...) {
      error = std::current_exception();
      stopped = true;
    }
    return stopped;
  }
  void raise_if_stopped() const {
    if (error) std::rethrow_exception(error);
    if (stopped) throw Interrupted("interrupted");
  }
};

}  // namespace

std::vector<double> detail::prepared_series(std::span<const double> x, const TestSettings& s) {
  if (const std::string bad = series_problem(x, s); !bad.empty()) throw SeriesError(bad);
  std::vector<double> v(x.begin(), x.end());
  testcore::transform(s.Trans, v.data(), static_cast<int>(v.size()));
  // The transforms scale by powers of two and centre before they divide, so
  // a series that passed the checks above comes out finite; what can remain
  // is a series that the transform makes constant, (-1, 1, -1) under 'a'.
  const std::string code = std::to_string(static_cast<unsigned char>(s.Trans));
  if (all_equal(v))
    throw SeriesError("{x:}the transform with code " + code + " makes all " + std::to_string(v.size()) +
                      " values equal: every permutation of a constant series is the same series, so it "
                      "cannot be tested");
  if (!std::all_of(v.begin(), v.end(), [](double u) { return std::isfinite(u); }))
    throw SeriesError("{x:}the transform with code " + code + " gives values that are not finite numbers");
  return v;
}

TestResult test(std::span<const double> x, const TestOptions& opt) { return test(x, opt, TestRun{}); }

TestResult test(std::span<const double> x, const TestOptions& opt, const TestRun& run) {
  const std::vector<int>& dims = opt.dims;
  // The largest dimension decides the delay vectors, so it is the one checked.
  const TestSettings s = detail::settings_of(dims, opt.lag, opt.kernel, opt.transform, opt.reps,
                                             opt.nbandwidths, opt.hmin, opt.hmax);
  detail::check_run(opt.seed, opt.threads, opt.engine);
  testcore::EngineOptions engine_opt{opt.engine == Engine::reference, opt.threads};
  constexpr long long kIntMax = std::numeric_limits<int>::max();
  const auto storage_problem = [&](int threads) {
    return testcore::test_storage_problem(
        s.B, static_cast<int>(std::min<long long>(kIntMax, static_cast<long long>(s.Nh) * dims.size())),
        static_cast<int>(std::min<long long>(kIntMax, static_cast<long long>(x.size()))), threads);
  };
  // Threads are a speed, not a result: when the storage fits only on fewer
  // than asked for, the test runs on as many as fit (halving), and refuses
  // only when one does not.
  const int asked = testcore::engine_threads(engine_opt);
  if (!storage_problem(asked).empty()) {
    if (const std::string bad = storage_problem(1); !bad.empty()) throw StorageError("{reps,nbandwidths:}" + bad);
    int fit = asked;
    while (fit > 1 && !storage_problem(fit).empty()) fit /= 2;
    testcore::note_thread_shortfall("asked for " + std::to_string(asked) + " threads, running on " +
                                    std::to_string(fit) + ": the storage of more cannot be had");
    engine_opt.threads = fit;
  }
  Stopper stop{opt.interrupt, false, nullptr};
  TestResult r;
  try {
    std::vector<double> v = detail::prepared_series(x, s);
    const int n = static_cast<int>(v.size());
    std::vector<double> x1(v.size()), h(s.Nh);
    const std::size_t cols = dims.size() * static_cast<std::size_t>(s.Nh);
    std::vector<double> Q(static_cast<std::size_t>(s.B) * cols), pval(Q.size()), T(s.B);
    testcore::makegrid(h.data(), s.Nh, s.hmin, s.hmax);

    testcore::Stream rng;
    rng.seed = -opt.seed;
    testcore::EngineOptions engine = engine_opt;
    engine.stop = std::ref(stop);
    if (run.on_replicates) engine.progress = [&](int done) { run.on_replicates(done, s.B); };
    if (stop()) stop.raise_if_stopped();
    const double pvalue = run_engine(engine, s, dims, rng, v.data(), n, x1.data(), Q.data(), pval.data(), T.data(),
                                     h.data());
    if (stop()) stop.raise_if_stopped();
    if (run.on_replicates) run.on_replicates(s.B, s.B);

    r.pvalue = pvalue;
    r.pvalues.assign(pval.begin(), pval.begin() + cols);
    r.statistics.assign(Q.begin(), Q.begin() + cols);
    r.statistic = *std::min_element(r.pvalues.begin(), r.pvalues.end());
    for (int m : dims) r.dims.insert(r.dims.end(), s.Nh, m);
    r.bandwidths = std::move(h);
    r.n = n;
    r.warnings = detail::setting_warnings(s);
  } catch (const std::bad_alloc&) {
    throw StorageError("out of memory");
  }
  return r;
}

}  // namespace orvith
