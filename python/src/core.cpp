// core.cpp: orvith._core, the C++ library's test and power study for
// Python. The package's __init__.py reads the arguments (names, letters,
// codes, sequences) and builds the result objects; this module converts the
// series, releases the GIL for the computation and maps the library's
// exceptions.
//   test(x, dim, dims, lag, kernel, transform, reps, bandwidths, hmin, hmax, seed, threads, engine)
//     -> (pvalue, pvalues, statistic, bandwidths, n, dims of the entries)
//   power(dim, dims, lag, kernel, transform, reps, nsim, bandwidths, hmin, hmax, seed, threads, engine,
//         models, lengths, alpha)
//     -> [row tuple in the columns of orvith_power --format=tsv, seed last]
// Ctrl-C: on the main thread the library's interrupt hook takes the GIL
// back and runs the signal handlers (PyErr_CheckSignals); an exception they
// raise (KeyboardInterrupt) stops the test or study and is raised in its place. On
// other threads, which Python never delivers signals to, no hook is set and
// the GIL is not asked for during the computation.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "orvith/orvith.h"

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

py::tuple test(const Series& x, int dim, std::vector<int> dims, int lag, orvith::Kernel kernel, orvith::Transform transform, int reps,
               int bandwidths, double hmin, double hmax, std::int32_t seed, int threads, orvith::Engine engine) {
  std::vector<double> copy;
  const std::span<const double> series = contiguous(x, copy);
  orvith::TestOptions opt{.dim = dim, .dims = std::move(dims), .lag = lag, .kernel = kernel,
                          .transform = transform, .reps = reps,
                          .bandwidths = bandwidths, .hmin = hmin, .hmax = hmax, .seed = seed,
                          .threads = threads, .engine = engine, .interrupt = interrupt_hook()};
  orvith::TestResult r = without_gil([&] { return orvith::test(series, opt); });
  return py::make_tuple(r.pvalue, to_array(std::move(r.pvalues)), to_array(std::move(r.statistic)),
                        to_array(std::move(r.bandwidths)), r.n,
                        py::array_t<int>(static_cast<py::ssize_t>(r.dims.size()), r.dims.data()));
}

// A kernel or transform character as the table prints it: the letter, or
// the number of a code that is not a printable character.
std::string letter_or_code(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return std::isgraph(u) ? std::string(1, c) : std::to_string(u);
}

py::list power(int dim, std::vector<int> dims, int lag, orvith::Kernel kernel, orvith::Transform transform, int reps, int nsim,
               int bandwidths, double hmin, double hmax, std::int32_t seed, int threads, orvith::Engine engine,
               std::vector<int> models, std::vector<int> lengths, std::vector<double> alpha) {
  orvith::PowerOptions opt{.dim = dim, .dims = std::move(dims), .lag = lag, .kernel = kernel, .transform = transform, .reps = reps,
                           .nsim = nsim, .bandwidths = bandwidths, .hmin = hmin, .hmax = hmax, .seed = seed,
                           .threads = threads, .engine = engine, .models = std::move(models),
                           .lengths = std::move(lengths), .alpha = std::move(alpha),
                           .interrupt = interrupt_hook()};
  const std::vector<orvith::PowerRecord> records = without_gil([&] { return orvith::power(opt); });
  py::list rows;
  for (const orvith::PowerRecord& r : records)
    rows.append(py::make_tuple(r.model, letter_or_code(r.kernel), letter_or_code(r.transform), r.n, r.bandwidths,
                               r.hmin, r.hmax, r.nsim, r.reps, r.dim, r.lag, r.bandwidth, r.power_h, r.power,
                               r.name, r.alpha, r.rejections_h, r.power_h_lo, r.power_h_hi, r.rejections,
                               r.power_lo, r.power_hi, r.not_a_number, seed));
  return rows;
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
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const orvith::SeriesError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const orvith::StorageError& e) {
      PyErr_SetString(PyExc_MemoryError, e.what());
    }
  });

  m.def("test", &test, py::arg("x"), py::arg("dim"), py::arg("dims"), py::arg("lag"), py::arg("kernel"), py::arg("transform"),
        py::arg("reps"), py::arg("bandwidths"), py::arg("hmin"), py::arg("hmax"), py::arg("seed"),
        py::arg("threads"), py::arg("engine"),
        "The test of one series; returns (pvalue, pvalues, statistic, bandwidths, n, dims). "
        "Called by orvith.test, which reads and checks the arguments.");
  m.def("power", &power, py::arg("dim"), py::arg("dims"), py::arg("lag"), py::arg("kernel"), py::arg("transform"),
        py::arg("reps"), py::arg("nsim"), py::arg("bandwidths"), py::arg("hmin"), py::arg("hmax"),
        py::arg("seed"), py::arg("threads"), py::arg("engine"), py::arg("models"), py::arg("lengths"),
        py::arg("alpha"),
        "The power study; returns its rows as tuples in the columns of orvith_power --format=tsv. "
        "Called by orvith.power, which reads and checks the arguments.");
  m.def("library_seconds", &library_seconds, py::arg("x"), py::arg("reps"), py::arg("threads"), py::arg("calls"),
        "Seconds per call of the C++ test alone (for benchmarks).");
  m.def("version", &orvith::version, "The library's version.");
}
