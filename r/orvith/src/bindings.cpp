// bindings.cpp: the R entry points over the C++ library (orvith/orvith.h).
//   .serial_test(x, m, dims, lag, kernel, transform, B, nh, hmin, hmax, seed, threads)
//   .power_study(m, dims, lag, kernel, transform, B, nsim, nh, hmin, hmax, seed,
//                threads, models, lengths, alpha)
//   .kernel_table(), .result_table(), .transform_table()
// m or dims may be NULL (orvith::dims_of). The R functions convert their
// arguments' types; the library checks the values, and its refusals become
// R errors worded for R (orvith::Face::r).
//
// Interrupts: R must never long-jump through these C++ frames. The hook the
// library calls between batches runs R_CheckUserInterrupt inside
// R_ToplevelExec, which catches the jump and reports it; the library then
// unwinds by throwing Interrupted, and Rcpp's InterruptedException, thrown
// from here, is turned by the generated wrapper into R's own interrupt once
// every C++ frame is gone.
#include <Rcpp.h>

#include <optional>
#include <string>
#include <vector>

#include "orvith/orvith.h"
#include "orvith/power_columns.h"
#include "orvith/settings.h"

namespace {

void check_interrupt(void*) { R_CheckUserInterrupt(); }

// True when the user has asked R to stop; the request is consumed here and
// signalled again to R after the library has unwound.
bool interrupt_requested() { return R_ToplevelExec(check_interrupt, nullptr) == FALSE; }

// The kernel and transform an R argument names, by the library's words
// and letters (the R functions have matched them against the same tables).
orvith::Kernel kernel_of(const std::string& k) {
  for (const orvith::KernelName& n : orvith::kernel_names())
    if (k == n.word || k == std::string(1, n.letter)) return n.kernel;
  Rcpp::stop("'kernel' names no kernel: " + k);
}

orvith::Transform transform_of(const std::string& t) {
  for (const orvith::TransformName& n : orvith::transform_names())
    if (t == n.word || (n.letter != 0 && t == std::string(1, n.letter))) return n.transform;
  Rcpp::stop("'transform' names no transform: " + t);
}

std::optional<int> optional_int(const Rcpp::Nullable<int>& v) {
  return v.isNull() ? std::nullopt : std::optional<int>(Rcpp::as<int>(v.get()));
}

std::optional<std::vector<int>> optional_ints(const Rcpp::Nullable<Rcpp::IntegerVector>& v) {
  if (v.isNull()) return std::nullopt;
  return Rcpp::as<std::vector<int>>(v.get());
}

std::vector<std::string> r_warnings(const std::vector<std::string>& warnings) {
  std::vector<std::string> out;
  for (const std::string& w : warnings) out.push_back(orvith::render(w, orvith::Face::r));
  return out;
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
  } catch (const orvith::SettingsError& e) {
    Rcpp::stop(e.message(orvith::Face::r));
  } catch (const orvith::SeriesError& e) {
    Rcpp::stop(e.message(orvith::Face::r));
  } catch (const orvith::StorageError& e) {
    Rcpp::stop(e.message(orvith::Face::r));
  } catch (const std::exception& e) {
    Rcpp::stop(e.what());
  }
}

}  // namespace

// [[Rcpp::export(.serial_test)]]
Rcpp::List serial_test(const Rcpp::NumericVector& x, Rcpp::Nullable<int> m, Rcpp::Nullable<Rcpp::IntegerVector> dims,
                       int lag, const std::string& kernel, const std::string& transform, int B, int nh,
                       double hmin, double hmax, int seed, int threads) {
  orvith::TestOptions opt;
  opt.lag = lag;
  opt.kernel = kernel_of(kernel);
  opt.transform = transform_of(transform);
  opt.reps = B;
  opt.nbandwidths = nh;
  opt.hmin = hmin;
  opt.hmax = hmax;
  opt.seed = seed;
  opt.threads = threads;
  opt.interrupt = interrupt_requested;
  const std::span<const double> series(x.begin(), x.size());
  const orvith::TestResult r = guarded([&] {
    opt.dims = orvith::dims_of(optional_int(m), optional_ints(dims));
    return orvith::test(series, opt);
  });
  return Rcpp::List::create(Rcpp::Named("pvalue") = r.pvalue,
                            Rcpp::Named("pvalues") = Rcpp::wrap(r.pvalues),
                            Rcpp::Named("statistics") = Rcpp::wrap(r.statistics),
                            Rcpp::Named("bandwidths") = Rcpp::wrap(r.bandwidths),
                            Rcpp::Named("n") = r.n, Rcpp::Named("dims") = Rcpp::wrap(r.dims),
                            Rcpp::Named("warnings") = Rcpp::wrap(r_warnings(r.warnings)));
}

// [[Rcpp::export(.power_study)]]
Rcpp::List power_study(Rcpp::Nullable<int> m, Rcpp::Nullable<Rcpp::IntegerVector> dims, int lag, const std::string& kernel,
                            const std::string& transform, int B, int nsim, int nh, double hmin,
                            double hmax, int seed, int threads, const std::vector<int>& models,
                            const std::vector<int>& lengths, const std::vector<double>& alpha) {
  orvith::PowerOptions opt;
  opt.lag = lag;
  opt.kernel = kernel_of(kernel);
  opt.transform = transform_of(transform);
  opt.reps = B;
  opt.nsim = nsim;
  opt.nbandwidths = nh;
  opt.hmin = hmin;
  opt.hmax = hmax;
  opt.seed = seed;
  opt.threads = threads;
  opt.models = models;
  opt.lengths = lengths;
  opt.alpha = alpha;
  opt.interrupt = interrupt_requested;
  const std::vector<orvith::PowerRecord> rows = guarded([&] {
    opt.dims = orvith::dims_of(optional_int(m), optional_ints(dims));
    return orvith::power(opt);
  });

  // The library's columns, by name and in its order; R makes the data frame.
  using Type = orvith::PowerColumn::Type;
  std::vector<std::string> names;
  Rcpp::List columns;
  for (const orvith::PowerColumn& c : orvith::power_columns()) {
    names.push_back(c.name);
    if (c.type == Type::integer) {
      Rcpp::IntegerVector v(rows.size());
      for (std::size_t i = 0; i < rows.size(); ++i) v[i] = static_cast<int>(c.integer(rows[i]));
      columns.push_back(v);
    } else if (c.type == Type::real) {
      Rcpp::NumericVector v(rows.size());
      for (std::size_t i = 0; i < rows.size(); ++i) v[i] = c.real(rows[i]);
      columns.push_back(v);
    } else {
      Rcpp::CharacterVector v(rows.size());
      for (std::size_t i = 0; i < rows.size(); ++i) v[i] = c.text(rows[i]);
      columns.push_back(v);
    }
  }
  columns.attr("names") = Rcpp::wrap(names);
  columns.attr("warnings") = Rcpp::wrap(r_warnings(orvith::power_warnings(opt)));
  return columns;
}

// The library's kernels and transforms, for the R functions' choices and
// descriptions.
// [[Rcpp::export(.kernel_table)]]
Rcpp::DataFrame kernel_table() {
  std::vector<std::string> word, letter, name;
  for (const orvith::KernelName& k : orvith::kernel_names()) {
    word.push_back(k.word);
    letter.push_back(std::string(1, k.letter));
    name.push_back(k.name);
  }
  return Rcpp::DataFrame::create(Rcpp::Named("word") = word, Rcpp::Named("letter") = letter,
                                 Rcpp::Named("name") = name, Rcpp::Named("stringsAsFactors") = false);
}

// The result's fields by each face's name (R's column r).
// [[Rcpp::export(.result_table)]]
Rcpp::DataFrame result_table() {
  std::vector<std::string> key, cli, python, r, meaning;
  for (const orvith::ResultName& n : orvith::result_names()) {
    key.push_back(n.key);
    cli.push_back(n.cli);
    python.push_back(n.python);
    r.push_back(n.r);
    meaning.push_back(n.meaning);
  }
  return Rcpp::DataFrame::create(Rcpp::Named("key") = key, Rcpp::Named("cli") = cli,
                                 Rcpp::Named("python") = python, Rcpp::Named("r") = r,
                                 Rcpp::Named("meaning") = meaning, Rcpp::Named("stringsAsFactors") = false);
}

// [[Rcpp::export(.transform_table)]]
Rcpp::DataFrame transform_table() {
  std::vector<std::string> word, letter, description;
  for (const orvith::TransformName& t : orvith::transform_names()) {
    word.push_back(t.word);
    letter.push_back(t.letter ? std::string(1, t.letter) : std::string());
    description.push_back(t.description);
  }
  return Rcpp::DataFrame::create(Rcpp::Named("word") = word, Rcpp::Named("letter") = letter,
                                 Rcpp::Named("description") = description,
                                 Rcpp::Named("stringsAsFactors") = false);
}

// The library's default settings by R's argument names (for checking the
// functions' formals against them).
// [[Rcpp::export(.defaults)]]
Rcpp::List defaults() {
  const orvith::TestOptions t;
  const orvith::PowerOptions p;
  const auto r_name = [](const char* key) {
    for (const orvith::SettingName& n : orvith::setting_names())
      if (std::string(key) == n.key) return std::string(n.r);
    return std::string(key);
  };
  Rcpp::List d;
  std::vector<std::string> names;
  const auto add = [&](const char* key, SEXP value) {
    names.push_back(r_name(key));
    d.push_back(value);
  };
  add("dims", Rcpp::wrap(t.dims));
  add("lag", Rcpp::wrap(t.lag));
  add("reps", Rcpp::wrap(t.reps));
  add("nbandwidths", Rcpp::wrap(t.nbandwidths));
  add("hmin", Rcpp::wrap(t.hmin));
  add("hmax", Rcpp::wrap(t.hmax));
  add("seed", Rcpp::wrap(static_cast<int>(t.seed)));
  add("nsim", Rcpp::wrap(p.nsim));
  add("alpha", Rcpp::wrap(p.alpha));
  d.attr("names") = Rcpp::wrap(names);
  return d;
}

// [[Rcpp::export(.library_version)]]
std::string library_version() { return orvith::version(); }
