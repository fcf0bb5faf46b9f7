// settings.cpp: see settings.h.
#include "orvith/plain/settings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace testcore {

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
