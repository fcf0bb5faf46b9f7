// permtest.cpp: see permtest.h. The p-value step compares every replicate
// with every replicate at every bandwidth (B^2 Nh comparisons).
#include "testcore/permtest.h"

#include <cmath>
#include <cstddef>

#include "testcore/settings.h"
#include "testcore/statistic.h"

namespace testcore {

// Refills x1 from x on each call, so earlier contents of x1 do not matter and x is left as it was.
// x1 needs room for N values and must not be x itself, or the next permutation would start from
// the last one.
void shuffle(Stream& rng, double* x1, const double* x, int N) {
  for (int i = 0; i < N; ++i) x1[i] = x[i];
  Ran1Draws draws{rng};
  fisher_yates(x1, N, draws);
}

// Q and pval are flat arrays in which replicate b, bandwidth k sits at b * Nh + k.
double combine_pvalues(Stream& rng, const double* Q, double* pval, double* T, int B, int Nh) {
  const std::size_t nh = static_cast<std::size_t>(Nh);
  int C = 0, Ttail = 0;
  for (int b = 0; b < B; ++b) {
    T[b] = 1.0;
    for (std::size_t k = 0; k < nh; ++k) {
      const double q = Q[b * nh + k];
      int G = 0, ptail = 0;
      for (int b1 = 0; b1 < B; ++b1) {
        const double q1 = Q[b1 * nh + k];
        if (q1 > q) ++G;
        if (q1 == q) ++ptail;
      }
      // Drawn even when ptail is 1 and the result cannot depend on it, so the number of uniforms
      // used does not vary with the data.
      const double U = ran1(rng);
      // For a column 5, 3, 3 and b = 1, G = 1 and ptail = 2: U = 0.3 gives (1 + 1) / 3, U = 0.8
      // gives (1 + 2) / 3.
      const double p = (G + std::ceil(U * ptail)) / B;
      pval[b * nh + k] = p;
      if (p <= T[b]) T[b] = p;
    }
    // T[0] is already final here, because row 0 is finished first. Replicate 0 ties with itself,
    // so Ttail is at least 1.
    if (T[b] < T[0]) ++C;
    if (T[b] == T[0]) ++Ttail;
  }
  const double U = ran1(rng);
  return (C + std::ceil(U * Ttail)) / B;
}

double combine_pvalues(Stream& rng, const double* Q, double* pval, double* T, int B) {
  return combine_pvalues(rng, Q, pval, T, B, Nh);
}

double permtest(Stream& rng, const Shape& shape, const double* x, double* x1, double* Q,
                double* pval, double* T, const double* h, int B, char Ker) {
  const ShapedStatisticFn statistic = shaped_statistic_for(Ker);
  const int N = shape.N;
  const std::size_t nh = static_cast<std::size_t>(shape.Nh);
  statistic(Q, x, shape, h);
  for (int b = 1; b < B; ++b) {
    shuffle(rng, x1, x, N);  // always from the unchanged x
    statistic(Q + b * nh, x1, shape, h);
  }
  return combine_pvalues(rng, Q, pval, T, B, shape.Nh);
}

double permtest(Stream& rng, const double* x, int N, double* x1, double* Q, double* pval,
                double* T, const double* h, int B, char Ker) {
  return permtest(rng, current_shape(N), x, x1, Q, pval, T, h, B, Ker);
}

// For N = 10, B = 5, Nh = 2 this is 4 * 9 + 5 * 2 + 1 = 47. The casts widen before multiplying, so
// large products do not overflow int.
long long test_draws(int N, int B, int Nh) {
  const long long shuffles = N >= 2 ? static_cast<long long>(B - 1) * (N - 1) : 0;
  return shuffles + static_cast<long long>(B) * Nh + 1;
}

}  // namespace testcore
