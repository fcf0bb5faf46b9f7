// core.cpp: orvith._core, the C++ library's test and power study for
// Python. The package's __init__.py converts the arguments' types and looks
// names up in the library's tables (kernels(), transforms()); this module
// converts the series, releases the GIL for the computation, and raises the
// library's refusals with the messages it words for Python.
//   test(x, dim, dims, lag, kernel, transform, reps, nbandwidths, hmin, hmax, seed, threads, engine)
//     -> {pvalue, pvalues, statistics, bandwidths, n, dims, warnings}
//   power(dim, dims, lag, kernel, transform, reps, nsim, nbandwidths, hmin, hmax, seed, threads, engine,
//         models, lengths, alpha)
//     -> ([{column: value} per row, keyed by power_columns()], warnings)
// dim or dims may be None (orvith::dims_of).
// Ctrl-C: on the main thread the library's interrupt hook takes the GIL
// back and runs the signal handlers (PyErr_CheckSignals); an exception they
// raise (KeyboardInterrupt) stops the test or study and is raised in its place. On
// other threads, which Python never delivers signals to, no hook is set and
// the GIL is not asked for during the computation.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "orvith/orvith.h"
#include "orvith/power_columns.h"
#include "orvith/settings.h"

namespace py = pybind11;

namespace {

unsigned long main_thread_id = 0;

py::array_t<double> to_array(std::vector<double>&& v) {
  auto* owned = new std::vector<double>(std::move(v));
  py::capsule free_when_done(owned, [](void* p) { delete static_cast<std::vector<double>*>(p); });
  py::array_t<double> a(static_cast<py::ssize_t>(owned->size()), owned->data(), free_when_done);
  py::detail::array_proxy(a.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
  return a;
}

using Series = py::array_t<double, py::array::forcecast>;

// The series as contiguous doubles: the array's own memory, or a copy in
// `copy` when its stride is not one double.
std::span<const double> contiguous(const Series& x, std::vector<double>& copy) {
  if (x.ndim() != 1) throw py::value_error("x must be one-dimensional");
  const py::ssize_t n = x.shape(0);
  if (n <= 1 || x.strides(0) == static_cast<py::ssize_t>(sizeof(double)))
    return {x.data(), static_cast<std::size_t>(n)};
  const auto view = x.unchecked<1>();
  copy.resize(static_cast<std::size_t>(n));
  for (py::ssize_t i = 0; i < n; ++i) copy[static_cast<std::size_t>(i)] = view(i);
  return copy;
}

// The interrupt hook for a computation on the calling thread: only the main
// thread receives signals, so a computation on another gets none.
orvith::InterruptHook interrupt_hook() {
  if (PyThread_get_thread_ident() != main_thread_id) return {};
  return [] {
    py::gil_scoped_acquire gil;
    return PyErr_CheckSignals() != 0;
  };
}

// Runs f without the GIL; an interruption raises what the signal handlers
// raised (KeyboardInterrupt), the library's other errors pass on.
template <class F>
auto without_gil(F&& f) {
  decltype(f()) result{};
  bool interrupted = false;
  {
    py::gil_scoped_release nogil;
    try {
      result = f();
    } catch (const orvith::Interrupted&) {
      interrupted = true;
    }
  }
  if (interrupted) {
    if (!PyErr_Occurred()) PyErr_SetNone(PyExc_KeyboardInterrupt);
    throw py::error_already_set();
  }
  return result;
}

py::dict test(const Series& x, std::optional<int> dim, std::optional<std::vector<int>> dims, int lag,
              orvith::Kernel kernel, orvith::Transform transform, int reps, int nbandwidths, double hmin,
              double hmax, std::int32_t seed, int threads, orvith::Engine engine) {
  std::vector<double> copy;
  const std::span<const double> series = contiguous(x, copy);
  orvith::TestOptions opt{.dims = orvith::dims_of(dim, std::move(dims)), .lag = lag, .kernel = kernel,
                          .transform = transform, .reps = reps, .nbandwidths = nbandwidths, .hmin = hmin,
                          .hmax = hmax, .seed = seed, .threads = threads, .engine = engine,
                          .interrupt = interrupt_hook()};
  orvith::TestResult r = without_gil([&] { return orvith::test(series, opt); });
  py::list warnings;
  for (const std::string& w : r.warnings) warnings.append(orvith::render(w, orvith::Face::python));
  py::dict out;
  out["pvalue"] = r.pvalue;
  out["pvalues"] = to_array(std::move(r.pvalues));
  out["statistics"] = to_array(std::move(r.statistics));
  out["bandwidths"] = to_array(std::move(r.bandwidths));
  out["n"] = r.n;
  out["dims"] = py::array_t<int>(static_cast<py::ssize_t>(r.dims.size()), r.dims.data());
  out["warnings"] = py::tuple(warnings);
  return out;
}

// One row as a dict keyed by the table's column names.
py::dict row_dict(const orvith::PowerRecord& r) {
  using Type = orvith::PowerColumn::Type;
  py::dict row;
  for (const orvith::PowerColumn& c : orvith::power_columns()) {
    const py::str key(c.name);
    if (c.type == Type::integer) row[key] = c.integer(r);
    else if (c.type == Type::real) row[key] = c.real(r);
    else row[key] = c.text(r);
  }
  return row;
}

py::tuple power(std::optional<int> dim, std::optional<std::vector<int>> dims, int lag, orvith::Kernel kernel,
               orvith::Transform transform, int reps, int nsim, int nbandwidths, double hmin, double hmax,
               std::int32_t seed, int threads, orvith::Engine engine, std::vector<int> models,
               std::vector<int> lengths, std::vector<double> alpha) {
  orvith::PowerOptions opt{.dims = orvith::dims_of(dim, std::move(dims)), .lag = lag, .kernel = kernel,
                           .transform = transform, .reps = reps, .nsim = nsim, .nbandwidths = nbandwidths,
                           .hmin = hmin, .hmax = hmax, .seed = seed, .threads = threads, .engine = engine,
                           .models = std::move(models), .lengths = std::move(lengths), .alpha = std::move(alpha),
                           .interrupt = interrupt_hook()};
  const std::vector<orvith::PowerRecord> records = without_gil([&] { return orvith::power(opt); });
  py::list rows, warnings;
  for (const orvith::PowerRecord& r : records) rows.append(row_dict(r));
  for (const std::string& w : orvith::power_warnings(opt)) warnings.append(orvith::render(w, orvith::Face::python));
  return py::make_tuple(rows, py::tuple(warnings));
}

// Seconds per call of orvith::test itself, the mean of `calls` calls with
// the default settings but for reps and threads: what a Python call costs
// beyond it is the binding's overhead (bench/python_bench.py).
double library_seconds(const Series& x, int reps, int threads, int calls) {
  std::vector<double> copy;
  const std::span<const double> series = contiguous(x, copy);
  const orvith::TestOptions opt{.reps = reps, .threads = threads};
  py::gil_scoped_release nogil;
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) orvith::test(series, opt);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / std::max(calls, 1);
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The C++ core of orvith; use the functions of the package orvith.";
  main_thread_id = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();

  py::enum_<orvith::Kernel>(m, "Kernel")
      .value("gauss", orvith::Kernel::gauss)
      .value("cauchy", orvith::Kernel::cauchy)
      .value("doubexp", orvith::Kernel::doubexp);
  py::enum_<orvith::Transform>(m, "Transform")
      .value("normalise", orvith::Transform::normalise)
      .value("uniform", orvith::Transform::uniform)
      .value("cauchy", orvith::Transform::cauchy)
      .value("absolute", orvith::Transform::absolute)
      .value("none", orvith::Transform::none);
  py::enum_<orvith::Engine>(m, "Engine")
      .value("fast", orvith::Engine::fast)
      .value("reference", orvith::Engine::reference);

  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const orvith::SettingsError& e) {
      PyErr_SetString(PyExc_ValueError, e.message(orvith::Face::python).c_str());
    } catch (const orvith::SeriesError& e) {
      PyErr_SetString(PyExc_ValueError, e.message(orvith::Face::python).c_str());
    } catch (const orvith::StorageError& e) {
      PyErr_SetString(PyExc_MemoryError, e.message(orvith::Face::python).c_str());
    }
  });

  m.def("test", &test, py::arg("x"), py::arg("dim"), py::arg("dims"), py::arg("lag"), py::arg("kernel"),
        py::arg("transform"), py::arg("reps"), py::arg("nbandwidths"), py::arg("hmin"), py::arg("hmax"),
        py::arg("seed"), py::arg("threads"), py::arg("engine"),
        "The test of one series; returns a dict of the result's fields. "
        "Called by orvith.test, which converts the arguments' types.");
  m.def("power", &power, py::arg("dim"), py::arg("dims"), py::arg("lag"), py::arg("kernel"),
        py::arg("transform"), py::arg("reps"), py::arg("nsim"), py::arg("nbandwidths"), py::arg("hmin"),
        py::arg("hmax"), py::arg("seed"), py::arg("threads"), py::arg("engine"), py::arg("models"),
        py::arg("lengths"), py::arg("alpha"),
        "The power study; returns its rows as dicts keyed by power_columns(), and its warnings. "
        "Called by orvith.power, which converts the arguments' types.");
  m.def("defaults", [] {
    const orvith::TestOptions t;
    const orvith::PowerOptions p;
    py::dict d;
    d["dims"] = t.dims;
    d["lag"] = t.lag;
    d["reps"] = t.reps;
    d["nbandwidths"] = t.nbandwidths;
    d["hmin"] = t.hmin;
    d["hmax"] = t.hmax;
    d["seed"] = t.seed;
    d["nsim"] = p.nsim;
    d["alpha"] = p.alpha;
    return d;
  }, "The library's default settings (for checking the functions' signatures).");
  m.def("power_columns", [] {
    py::list names;
    for (const orvith::PowerColumn& c : orvith::power_columns()) names.append(c.name);
    return py::tuple(names);
  }, "The power table's column names, in order.");
  m.def("kernels", [] {
    py::list out;
    for (const orvith::KernelName& k : orvith::kernel_names())
      out.append(py::make_tuple(k.kernel, std::string(1, k.letter), k.word, k.name));
    return out;
  }, "The kernels as (value, letter, word, name).");
  m.def("transforms", [] {
    py::list out;
    for (const orvith::TransformName& t : orvith::transform_names())
      out.append(py::make_tuple(t.transform, t.letter ? std::string(1, t.letter) : std::string(), t.word,
                                t.spelling ? py::object(py::str(t.spelling)) : py::object(py::none())));
    return out;
  }, "The transforms as (value, letter or '', word, other spelling or None).");
  m.def("result_names", [] {
    py::list out;
    for (const orvith::ResultName& n : orvith::result_names())
      out.append(py::make_tuple(n.key, n.cli, n.python, n.r, n.meaning));
    return out;
  }, "The result's fields as (key, JSON key or '', Python, R, meaning).");
  m.def("setting_names", [] {
    py::list out;
    for (const orvith::SettingName& n : orvith::setting_names())
      out.append(py::make_tuple(n.key, n.cli, n.python, n.r));
    return out;
  }, "The settings as (key, command line, Python, R).");
  m.def("transform_of_code", &orvith::transform_of_code, py::arg("code"),
        "The transform a programs' code selects (its low 8 bits; others: none).");
  m.def("library_seconds", &library_seconds, py::arg("x"), py::arg("reps"), py::arg("threads"), py::arg("calls"),
        "Seconds per call of the C++ test alone (for benchmarks).");
  m.def("version", &orvith::version, "The library's version.");
}
