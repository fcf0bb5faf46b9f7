// options.h: the library's options as the programs' settings, checked with
// the programs' messages, and a series as the test sees it (internal to the
// library, not installed).
//   testcore::TestSettings settings_of(dims, lag, kernel, transform, reps, nbandwidths, hmin, hmax);
//   void check_run(seed, threads, engine);
//   void check_dims(dims);
//   std::vector<double> prepared_series(x, settings);
// The checks throw SettingsError with the first problem found.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "orvith/orvith.h"
#include "orvith/plain/settings.h"

namespace orvith::detail {

char kernel_letter(Kernel k);        // 'g', 'c', 'd'; 0 for a value outside the enum
char transform_code(Transform t);    // 'n', 'u', 'c', 'a'; 0 (no transform) for none
Kernel kernel_of(char Ker);          // the kernel of a valid letter (settings_problem refuses others)

// The settings of a test at the largest of dims, whose delay vectors serve
// every dimension.
testcore::TestSettings settings_of(const std::vector<int>& dims, int lag, Kernel kernel, Transform transform,
                                   int reps, int nbandwidths, double hmin, double hmax);

void check_run(std::int32_t seed, int threads, Engine engine);

// At least one dimension, each of at least 1, in ascending order without
// repeats. One dimension is refused as M is.
void check_dims(const std::vector<int>& dims);

// The series as the test sees it: checked (finite, long enough for the
// settings' embedding, not constant), transformed, and checked again (finite,
// not constant). Throws SeriesError with the programs' message otherwise.
std::vector<double> prepared_series(std::span<const double> x, const testcore::TestSettings& s);

}  // namespace orvith::detail
