// kernels.h: the three kernels of the statistic, by letter.
//   const KernelInfo* kernel_info(char Ker);   the kernel a letter selects, or nullptr
//   double kernel_scale(Kernel k, double h);   the scale v of bandwidth h
//   BandwidthRange bandwidth_range(Kernel k);  the bandwidths a kernel can use
//   bool bandwidth_usable(Kernel k, double h);
// The one table of kernel letters: the settings' check, the reference
// statistic and the fast engine all look a letter up here.
#pragma once

#include <cmath>

#include "orvith/orvith.h"

namespace testcore {

// The public enum itself, so that a kernel is one type in every layer.
using Kernel = orvith::Kernel;

struct KernelInfo {
  char letter;       // Ker on the command line
  Kernel kernel;
  const char* name;  // for messages
};

inline constexpr KernelInfo kKernels[] = {
    {'g', Kernel::gauss, "Gaussian"},
    {'c', Kernel::cauchy, "Cauchy"},
    {'d', Kernel::doubexp, "double exponential"},
};

inline const KernelInfo* kernel_info(char Ker) {
  for (const KernelInfo& k : kKernels)
    if (k.letter == Ker) return &k;
  return nullptr;
}

// The scale each kernel divides by, exactly as the statistic forms it:
// exp(-d^2 / (4 h^2)) (Gaussian; up to a constant, the convolution of two
// Gaussian densities of deviation h), exp(-|d| / (4 h)) (double
// exponential) and 1 / (d^2 / h^2 + 1) (Cauchy).
inline double kernel_scale(Kernel k, double h) {
  switch (k) {
    case Kernel::gauss: return 4.0 * h * h;
    case Kernel::doubexp: return 4.0 * h;
    case Kernel::cauchy: return h * h;
  }
  return h;
}

// The kernels compute from h its scale v and the factor -1/v or 1/v that
// multiplies a squared or absolute difference. The bandwidths for which h,
// v and 1/v are all finite normal numbers are 2^lo .. 2^hi, both ends
// included: v = 4h^2 (Gaussian) from 2^-1022 to 2^1022 is h from 2^-512 to
// 2^510; v = h^2 (Cauchy), 2^-511 to 2^511; v = 4h (double exponential),
// whose h must itself be normal, 2^-1022 to 2^1020. Beyond them a kernel
// value would be formed from a subnormal, zero or infinite scale.
struct BandwidthRange {
  int lo, hi;  // binary exponents
};

inline BandwidthRange bandwidth_range(Kernel k) {
  switch (k) {
    case Kernel::gauss: return {-512, 510};
    case Kernel::cauchy: return {-511, 511};
    case Kernel::doubexp: return {-1022, 1020};
  }
  return {0, 0};
}

// Checked on the scales themselves, which the range above describes exactly.
inline bool bandwidth_usable(Kernel k, double h) {
  const double v = kernel_scale(k, h);
  return h > 0 && std::isnormal(h) && v > 0 && std::isnormal(v) && std::isnormal(1.0 / v);
}

}  // namespace testcore
