// wilson.h: the 95% Wilson score interval of a binomial proportion.
//   Interval wilson95(int k, int n);
// For k successes in n trials, the proportions p whose score test at the
// 5% level (|p^ - p| <= z sqrt(p (1 - p) / n), z = 1.959963984540054)
// accepts: centre (p^ + z^2 / 2n) / (1 + z^2 / n), half-width
// z sqrt(p^ (1 - p^) / n + z^2 / 4n^2) / (1 + z^2 / n). Unlike p^ +- z se
// it never leaves [0, 1] and does not shrink to a point at 0 or n: with
// Nsim = 1000 and no rejection it is [0, 0.0038]. The ends are exactly 0
// at k = 0 and exactly 1 at k = n.
#pragma once

namespace orvith_power {

struct Interval {
  double lo, hi;
};

Interval wilson95(int k, int n);

}  // namespace orvith_power
