// settings.cpp: see settings.h.
#include "orvith/plain/settings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "orvith/plain/kernels.h"

namespace testcore {

namespace {

std::string unusable_bandwidth(const char* name, const KernelInfo& k, double h) {
  const char* scale = k.kernel == Kernel::doubexp ? "4h" : k.kernel == Kernel::cauchy ? "h^2" : "4h^2";
  const BandwidthRange r = bandwidth_range(k.kernel);
  char buf[320];
  std::snprintf(buf, sizeof buf,
                "%s must lie between 2^%d (about %.3g) and 2^%d (about %.3g) for the %s kernel, so that "
                "its scale %s and the scale's reciprocal are finite normal numbers; got %.6g",
                name, r.lo, std::ldexp(1.0, r.lo), r.hi, std::ldexp(1.0, r.hi), k.name, scale, h);
  return buf;
}

}  // namespace

std::string check_settings(const TestSettings& s) {
  if (s.M < 1) return "M must be an integer of at least 1, got " + std::to_string(s.M);
  if (s.L < 1) return "L must be an integer of at least 1, got " + std::to_string(s.L);
  if (kernel_info(s.Ker) == nullptr) {
    std::string letters;  // "g (Gaussian), c (Cauchy) or d (double exponential)"
    const std::size_t count = std::size(kKernels);
    for (std::size_t i = 0; i < count; ++i) {
      letters += i == 0 ? "" : i + 1 == count ? " or " : ", ";
      letters += std::string(1, kKernels[i].letter) + " (" + kKernels[i].name + ")";
    }
    return "Ker must begin with " + letters;
  }
  if (s.B < 1) return "B must be an integer of at least 1, got " + std::to_string(s.B);
  if (s.Nh < 1) return "Nh must be an integer of at least 1, got " + std::to_string(s.Nh);
  if (!(std::isfinite(s.hmin) && s.hmin > 0))
    return "hmin must be a positive finite number";
  if (!(std::isfinite(s.hmax) && s.hmax > 0))
    return "hmax must be a positive finite number";
  // The grid lies between hmin and hmax (makegrid) and the scale grows with
  // the bandwidth, so the two ends decide; one bandwidth is hmax alone.
  const KernelInfo& k = *kernel_info(s.Ker);
  if (s.Nh > 1 && !bandwidth_usable(k.kernel, s.hmin)) return unusable_bandwidth("hmin", k, s.hmin);
  if (!bandwidth_usable(k.kernel, s.hmax)) return unusable_bandwidth("hmax", k, s.hmax);
  return "";
}

std::int64_t delay_vectors(std::int64_t n, int m, int l) {
  return n - (static_cast<std::int64_t>(m) - 1) * l;
}

int used_vectors(const Shape& shape) {
  return shape.vectors >= 0 ? shape.vectors : static_cast<int>(delay_vectors(shape.N, shape.M, shape.L));
}

void makegrid(double* h, int Nh, double hmin, double hmax) {
  if (Nh == 1) {  // the ratio's exponent would be 0/0: the one bandwidth is hmax
    h[0] = hmax;
    return;
  }
  // pow(r, e) hmax, kept inside [min(hmin, hmax), max(hmin, hmax)] where
  // rounding takes it an ulp outside; where the ratio r under- or overflows
  // (hmin = 1e-200 with hmax = 1e200) or is subnormal, the bandwidths come
  // from logarithms instead, which cannot overflow (the ends exact).
  const double lo = std::min(hmin, hmax), hi = std::max(hmin, hmax);
  const double r = hmin / hmax;
  const bool ratio_ok = std::isnormal(r) && r > 0;
  const double log_max = std::log(hmax), log_step = std::log(hmin) - log_max;
  for (int k = 0; k < Nh; ++k) {
    const double e = static_cast<double>(k) / static_cast<double>(Nh - 1);
    const double hk = ratio_ok    ? std::pow(r, e) * hmax
                      : k == 0      ? hmax
                      : k == Nh - 1 ? hmin
                                    : std::exp(log_max + e * log_step);
    h[k] = std::clamp(hk, lo, hi);
  }
}

}  // namespace testcore
