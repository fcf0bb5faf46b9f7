// bindings.cpp: the R entry points over the C++ library (orvith/orvith.h).
//   .serial_test(x, m, dims, lag, kernel, transform, B, nh, hmin, hmax, seed, threads)
//   .power_study(m, dims, lag, kernel, transform, B, nsim, nh, hmin, hmax, seed,
//                threads, models, lengths, alpha)
// dims: the embedding dimensions of one test over several (empty: m alone).
// The R functions check and convert their arguments; the library checks
// them again and its errors become R errors with its messages.
//
// Interrupts: R must never long-jump through these C++ frames. The hook the
// library calls between batches runs R_CheckUserInterrupt inside
// R_ToplevelExec, which catches the jump and reports it; the library then
// unwinds by throwing Interrupted, and Rcpp's InterruptedException, thrown
// from here, is turned by the generated wrapper into R's own interrupt once
// every C++ frame is gone.
#include <Rcpp.h>

#include <string>
#include <vector>

#include "orvith/orvith.h"

namespace {

void check_interrupt(void*) { R_CheckUserInterrupt(); }

// True when the user has asked R to stop; the request is consumed here and
// signalled again to R after the library has unwound.
bool interrupt_requested() { return R_ToplevelExec(check_interrupt, nullptr) == FALSE; }

orvith::Kernel kernel_of(const std::string& k) {
  if (k == "gauss") return orvith::Kernel::gauss;
  if (k == "cauchy") return orvith::Kernel::cauchy;
  if (k == "doubexp") return orvith::Kernel::doubexp;
  Rcpp::stop("kernel must be one of \"gauss\", \"cauchy\", \"doubexp\"");
}

orvith::Transform transform_of(const std::string& t) {
  if (t == "n") return orvith::Transform::normalise;
  if (t == "u") return orvith::Transform::uniform;
  if (t == "c") return orvith::Transform::cauchy;
  if (t == "a") return orvith::Transform::absolute;
  if (t == "none") return orvith::Transform::none;
  Rcpp::stop("transform must be one of \"n\", \"u\", \"c\", \"a\", \"none\"");
}

// Runs f, turning the library's exceptions into R errors (or R's interrupt).
template <class F>
auto guarded(F&& f) {
  try {
    return f();
  } catch (const orvith::Interrupted&) {
    throw Rcpp::internal::InterruptedException();
  } catch (const std::bad_alloc&) {
    Rcpp::stop("not enough memory for the arrays of the run");
  } catch (const std::exception& e) {
    Rcpp::stop(e.what());
  }
}

}  // namespace

// [[Rcpp::export(.serial_test)]]
Rcpp::List serial_test(const Rcpp::NumericVector& x, int m, const std::vector<int>& dims, int lag, const std::string& kernel,
                       const std::string& transform, int B, int nh, double hmin, double hmax,
                       int seed, int threads) {
  orvith::TestOptions opt;
  opt.dim = m;
  opt.dims = dims;
  opt.lag = lag;
  opt.kernel = kernel_of(kernel);
  opt.transform = transform_of(transform);
  opt.reps = B;
  opt.bandwidths = nh;
  opt.hmin = hmin;
  opt.hmax = hmax;
  opt.seed = seed;
  opt.threads = threads;
  opt.interrupt = interrupt_requested;
  const std::span<const double> series(x.begin(), x.size());
  const orvith::TestResult r = guarded([&] { return orvith::test(series, opt); });
  return Rcpp::List::create(Rcpp::Named("pvalue") = r.pvalue,
                            Rcpp::Named("pvalues") = Rcpp::wrap(r.pvalues),
                            Rcpp::Named("statistic") = Rcpp::wrap(r.statistic),
                            Rcpp::Named("bandwidths") = Rcpp::wrap(r.bandwidths),
                            Rcpp::Named("n") = r.n, Rcpp::Named("dims") = Rcpp::wrap(r.dims));
}

// [[Rcpp::export(.power_study)]]
Rcpp::List power_study(int m, const std::vector<int>& dims, int lag, const std::string& kernel,
                            const std::string& transform, int B, int nsim, int nh, double hmin,
                            double hmax, int seed, int threads, const std::vector<int>& models,
                            const std::vector<int>& lengths, const std::vector<double>& alpha) {
  orvith::PowerOptions opt;
  opt.dim = m;
  opt.dims = dims;
  opt.lag = lag;
  opt.kernel = kernel_of(kernel);
  opt.transform = transform_of(transform);
  opt.reps = B;
  opt.nsim = nsim;
  opt.bandwidths = nh;
  opt.hmin = hmin;
  opt.hmax = hmax;
  opt.seed = seed;
  opt.threads = threads;
  opt.models = models;
  opt.lengths = lengths;
  opt.alpha = alpha;
  opt.interrupt = interrupt_requested;
  const std::vector<orvith::PowerRecord> rows = guarded([&] { return orvith::power(opt); });

  // The columns of orvith_power --format=tsv, in its order; R adds the
  // settings' names for kernel and transform, and makes the data frame.
  std::vector<std::string> names;
  Rcpp::List columns;
  auto column = [&](const char* label, auto field) {
    using T = decltype(field(orvith::PowerRecord{}));
    std::vector<T> v;
    v.reserve(rows.size());
    for (const orvith::PowerRecord& r : rows) v.push_back(field(r));
    names.push_back(label);
    columns.push_back(Rcpp::wrap(v));
  };
  using R = orvith::PowerRecord;
  column("model", [](const R& r) { return r.model; });
  column("N", [](const R& r) { return r.n; });
  column("Nh", [](const R& r) { return r.bandwidths; });
  column("hmin", [](const R& r) { return r.hmin; });
  column("hmax", [](const R& r) { return r.hmax; });
  column("Nsim", [](const R& r) { return r.nsim; });
  column("B", [](const R& r) { return r.reps; });
  column("M", [](const R& r) { return r.dim; });
  column("L", [](const R& r) { return r.lag; });
  column("bandwidth", [](const R& r) { return r.bandwidth; });
  column("power_h", [](const R& r) { return r.power_h; });
  column("power", [](const R& r) { return r.power; });
  column("name", [](const R& r) { return r.name; });
  column("alpha", [](const R& r) { return r.alpha; });
  column("rejections_h", [](const R& r) { return r.rejections_h; });
  column("power_h_lo", [](const R& r) { return r.power_h_lo; });
  column("power_h_hi", [](const R& r) { return r.power_h_hi; });
  column("rejections", [](const R& r) { return r.rejections; });
  column("power_lo", [](const R& r) { return r.power_lo; });
  column("power_hi", [](const R& r) { return r.power_hi; });
  column("not_a_number", [](const R& r) { return r.not_a_number; });
  columns.attr("names") = Rcpp::wrap(names);
  return columns;
}

// [[Rcpp::export(.library_version)]]
std::string library_version() { return orvith::version(); }
