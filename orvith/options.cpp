// options.cpp: see options.h.
#include "orvith/options.h"

#include <string>

namespace orvith::detail {

char kernel_letter(Kernel k) {
  switch (k) {
    case Kernel::gauss: return 'g';
    case Kernel::cauchy: return 'c';
    case Kernel::doubexp: return 'd';
  }
  return 0;
}

char transform_code(Transform t) {
  switch (t) {
    case Transform::normalise: return 'n';
    case Transform::uniform: return 'u';
    case Transform::cauchy: return 'c';
    case Transform::absolute: return 'a';
    case Transform::none: return 0;
  }
  return 0;
}

Kernel kernel_of(char Ker) {
  return Ker == 'c' ? Kernel::cauchy : Ker == 'd' ? Kernel::doubexp : Kernel::gauss;
}

Transform transform_of(char Trans) {
  switch (Trans) {
    case 'n': return Transform::normalise;
    case 'u': return Transform::uniform;
    case 'c': return Transform::cauchy;
    case 'a': return Transform::absolute;
    default: return Transform::none;
  }
}

testcore::TestSettings settings_of(int dim, int lag, Kernel kernel, Transform transform, int reps,
                                   int bandwidths, double hmin, double hmax) {
  testcore::TestSettings s;
  s.M = dim;
  s.L = lag;
  s.Ker = kernel_letter(kernel);
  s.Trans = transform_code(transform);
  s.B = reps;
  s.Nh = bandwidths;
  s.hmin = hmin;
  s.hmax = hmax;
  if (const std::string bad = testcore::check_settings(s); !bad.empty()) throw SettingsError(bad);
  return s;
}

void check_run(std::int32_t seed, int threads, Engine engine) {
  if (seed < 1 || seed > 2147483646)
    throw SettingsError("seed needs a whole number from 1 to 2147483646, got " + std::to_string(seed));
  if (threads < 0)
    throw SettingsError("threads needs a whole number of at least 0 (0: all available), got " +
                        std::to_string(threads));
  if (engine != Engine::fast && engine != Engine::reference)
    throw SettingsError("engine must be fast or reference");
}

std::vector<int> dims_of(const std::vector<int>& dims, int dim) {
  if (dims.empty()) return {dim};
  for (std::size_t d = 0; d < dims.size(); ++d) {
    if (dims[d] < 1)
      throw SettingsError("dims: every embedding dimension must be an integer of at least 1, got " +
                          std::to_string(dims[d]));
    if (d > 0 && dims[d] <= dims[d - 1])
      throw SettingsError("dims must be in ascending order without repeats, got " + std::to_string(dims[d - 1]) +
                          " before " + std::to_string(dims[d]));
  }
  return dims;
}

}  // namespace orvith::detail
