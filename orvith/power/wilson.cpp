// wilson.cpp: see wilson.h.
#include "orvith/power/wilson.h"

#include <algorithm>
#include <cmath>

namespace orvith_power {

Interval wilson95(int k, int n) {
  if (n <= 0) return {0, 1};
  constexpr double z = 1.959963984540054;  // the 97.5% normal quantile
  const double nn = n, p = k / nn, z2 = z * z;
  const double denom = 1 + z2 / nn;
  const double centre = (p + z2 / (2 * nn)) / denom;
  const double half = z * std::sqrt(p * (1 - p) / nn + z2 / (4 * nn * nn)) / denom;
  // The ends at k = 0 and k = n are 0 and 1 in exact arithmetic; rounding
  // must not move them off.
  const double lo = k <= 0 ? 0 : std::max(0.0, centre - half);
  const double hi = k >= n ? 1 : std::min(1.0, centre + half);
  return {lo, hi};
}

}  // namespace orvith_power
