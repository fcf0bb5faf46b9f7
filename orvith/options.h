// options.h: the library's options as the programs' settings, checked with
// the programs' messages, and a series as the test sees it (internal to the
// library, not installed).
//   testcore::TestSettings settings_of(dim, lag, kernel, transform, reps, bandwidths, hmin, hmax);
//   void check_run(seed, threads, engine);
//   std::vector<int> dims_of(dims, dim);
//   std::vector<double> prepared_series(x, settings);
// The first three throw SettingsError with the first problem found.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "orvith/orvith.h"
#include "orvith/plain/settings.h"

namespace orvith::detail {

char kernel_letter(Kernel k);        // 'g', 'c', 'd'; 0 for a value outside the enum
char transform_code(Transform t);    // 'n', 'u', 'c', 'a'; 0 (no transform) for none
Kernel kernel_of(char Ker);          // 'c' Cauchy, 'd' double exponential, else Gaussian
Transform transform_of(char Trans);  // 'n', 'u', 'c', 'a'; any other code: none, as the programs read it

testcore::TestSettings settings_of(int dim, int lag, Kernel kernel, Transform transform, int reps,
                                   int bandwidths, double hmin, double hmax);

void check_run(std::int32_t seed, int threads, Engine engine);

// The dimensions of a test: {dim} for an empty list, else the list, which
// must hold dimensions of at least 1 in ascending order without repeats.
std::vector<int> dims_of(const std::vector<int>& dims, int dim);

// The series as the test sees it: checked (finite, long enough for the
// settings' embedding, not constant), transformed, and checked again (finite,
// not constant). Throws SeriesError with the programs' message otherwise.
std::vector<double> prepared_series(std::span<const double> x, const testcore::TestSettings& s);

}  // namespace orvith::detail
