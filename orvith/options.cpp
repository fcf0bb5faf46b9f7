// options.cpp: see options.h.
#include "orvith/options.h"

#include <string>

#include "orvith/checks.h"
#include "orvith/settings.h"

namespace orvith::detail {

// A value with no row in the table comes back as 0 without an error; settings_of stores it in
// s.Ker and leaves the refusal to settings_problem.
char kernel_letter(Kernel k) {
  for (const KernelName& n : kernel_names())
    if (n.kernel == k) return n.letter;
  return 0;
}

// Unlike in kernel_letter, 0 is a meaningful result here, the code of no transform, so a caller
// cannot read it as a failed lookup.
char transform_code(Transform t) {
  for (const TransformName& n : transform_names())
    if (n.transform == t) return n.letter;
  return 0;
}

Kernel kernel_of(char Ker) {
  for (const KernelName& n : kernel_names())
    if (n.letter == Ker) return n.kernel;
  return Kernel::gauss;
}

testcore::TestSettings settings_of(const std::vector<int>& dims, int lag, Kernel kernel, Transform transform,
                                   int reps, int nbandwidths, double hmin, double hmax) {
  // Must run before dims.back(), which is undefined on an empty vector; the ascending order it
  // enforces also makes back() the largest dimension.
  check_dims(dims);
  testcore::TestSettings s;
  s.M = dims.back();
  s.L = lag;
  s.Ker = kernel_letter(kernel);
  s.Trans = transform_code(transform);
  s.B = reps;
  s.Nh = nbandwidths;
  s.hmin = hmin;
  s.hmax = hmax;
  if (const std::string bad = settings_problem(s); !bad.empty()) throw SettingsError(bad);
  return s;
}

void check_run(std::int32_t seed, int threads, Engine engine) {
  // The upper end is 2^31 - 2, so the largest std::int32_t is refused along with zero and the
  // negatives.
  if (seed < 1 || seed > 2147483646)
    throw SettingsError("{seed} needs a whole number from 1 to 2147483646, got " + std::to_string(seed));
  if (threads < 0)
    throw SettingsError("{threads} needs a whole number of at least 0 (0: all available), got " +
                        std::to_string(threads));
  if (engine != Engine::fast && engine != Engine::reference)
    throw SettingsError("{engine} must be fast or reference");
}

void check_dims(const std::vector<int>& dims) {
  if (dims.empty()) throw SettingsError("{dims} must hold at least one embedding dimension");
  // A lone dimension is refused in the wording of {dim}; the loop below would catch it too, but
  // would name {dims}.
  if (dims.size() == 1 && dims[0] < 1)
    throw SettingsError("{dim} must be an integer of at least 1, got " + std::to_string(dims[0]));
  for (std::size_t d = 0; d < dims.size(); ++d) {
    if (dims[d] < 1)
      throw SettingsError("{dims}: every embedding dimension must be an integer of at least 1, got " +
                          std::to_string(dims[d]));
    // Comparing neighbours is enough for the whole order: {2, 3, 3} fails at d = 2 and {3, 2} at d
    // = 1.
    if (d > 0 && dims[d] <= dims[d - 1])
      throw SettingsError("{dims} must be in ascending order without repeats, got " + std::to_string(dims[d - 1]) +
                          " before " + std::to_string(dims[d]));
  }
}

}  // namespace orvith::detail
