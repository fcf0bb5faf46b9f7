// permtest.cpp: see permtest.h. The p-value step compares every replicate
// with every replicate at every bandwidth (B^2 Nh comparisons of their tie
// groups).
#include "orvith/plain/permtest.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "orvith/plain/settings.h"
#include "orvith/plain/statistic.h"
#include "orvith/plain/ties.h"

namespace testcore {

void shuffle(Stream& rng, double* x1, const double* x, int N) {
  // Starting again from x makes each permutation depend on x and its own draws alone, not on the
  // previous content of x1.
  for (int i = 0; i < N; ++i) x1[i] = x[i];
  Ran1Draws draws{rng};
  fisher_yates(x1, N, draws);
}

// Ranks twice: each column's tie groups give the p-values of its replicates, then the smallest
// p-value of each row is ranked against that of row 0.
double combine_pvalues(Stream& rng, const double* Q, double* pval, double* T, int B, int Nh,
                       double tol) {
  const std::size_t nh = static_cast<std::size_t>(Nh);
  // Tie groups per bandwidth (ties.h); the counts below then compare every
  // replicate with every replicate by group, larger groups first.
  std::vector<int> group(static_cast<std::size_t>(B) * nh);
  for (std::size_t k = 0; k < nh; ++k) {
    std::vector<int> col(static_cast<std::size_t>(B));
    // Column k of the row-major table starts at Q + k and has stride nh; col holds its groups
    // contiguously until they are copied back into row order.
    tie_groups(Q + k, nh, B, tol, col.data());
    for (int b = 0; b < B; ++b) group[b * nh + k] = col[b];
  }
  int C = 0, Ttail = 0;
  for (int b = 0; b < B; ++b) {
    T[b] = 1.0;
    for (std::size_t k = 0; k < nh; ++k) {
      const int g = group[b * nh + k];
      int G = 0, ptail = 0;
      for (int b1 = 0; b1 < B; ++b1) {
        const int g1 = group[b1 * nh + k];
        // Smaller group numbers mean larger statistics; a negative number marks a NaN, which must
        // not count as larger.
        if (g1 >= 0 && g1 < g) ++G;
        if (g1 == g) ++ptail;
      }
      // Drawn even when g is negative, so the stream's position never depends on the data. With B
      // = 100, G = 3 and ptail = 2, U = 0.3 gives p = 0.04 and U = 0.7 gives 0.05.
      const double U = ran1(rng);
      // A statistic that is not a number is no evidence: p-value 1.
      const double p = g < 0 ? 1.0 : (G + std::ceil(U * ptail)) / B;
      pval[b * nh + k] = p;
      if (p <= T[b]) T[b] = p;
    }
    // Row 0 comes first, so T[0] is final before any other row is compared with it. Exact equality
    // works because each p-value is a whole number divided by the same B.
    if (T[b] < T[0]) ++C;
    if (T[b] == T[0]) ++Ttail;
  }
  const double U = ran1(rng);
  return (C + std::ceil(U * Ttail)) / B;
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
  // The tie-break draws start only after every shuffle has taken its own; interleaving them would
  // change the results for a given seed.
  return combine_pvalues(rng, Q, pval, T, B, shape.Nh, tie_tolerance(N, shape.M, shape.L));
}

Shape dimension_shape(const Shape& shape, const std::vector<int>& dims, std::size_t d) {
  Shape s = shape;
  s.M = dims[d];
  // With N = 100, L = 1 and dims {2, 3}, dimension 2 is held to 98 vectors instead of its own 99,
  // and dimension 3 gets -1.
  s.vectors = dims[d] == dims.back() ? -1 : static_cast<int>(delay_vectors(shape.N, dims.back(), shape.L));
  return s;
}

double dims_tie_tolerance(const Shape& shape, const std::vector<int>& dims) {
  double tol = 0;
  for (int m : dims) tol = std::max(tol, tie_tolerance(shape.N, m, shape.L));
  return tol;
}

double permtest_dims(Stream& rng, const Shape& shape, const std::vector<int>& dims, const double* x,
                     double* x1, double* Q, double* pval, double* T, const double* h, int B, char Ker) {
  if (dims.size() == 1) {
    Shape one = shape;
    one.M = dims[0];
    return permtest(rng, one, x, x1, Q, pval, T, h, B, Ker);
  }
  const ShapedStatisticFn statistic = shaped_statistic_for(Ker);
  const std::size_t nh = static_cast<std::size_t>(shape.Nh), cols = dims.size() * nh;
  // One shuffle serves all dimensions of a replicate, so the entries of a row describe the same
  // permutation and their minimum can be compared between rows.
  for (int b = 0; b < B; ++b) {
    const double* series = x;
    if (b > 0) {
      shuffle(rng, x1, x, shape.N);
      series = x1;
    }
    for (std::size_t d = 0; d < dims.size(); ++d)
      statistic(Q + b * cols + d * nh, series, dimension_shape(shape, dims, d), h);
  }
  return combine_pvalues(rng, Q, pval, T, B, static_cast<int>(cols), dims_tie_tolerance(shape, dims));
}

bool statistic_is_nan(const double* row, int Nh) {
  for (int k = 0; k < Nh; ++k)
    if (std::isnan(row[k])) return true;
  return false;
}

long long test_draws(int N, int B, int Nh) {
  // The cast comes before the product, which can exceed int. N = 100, B = 100, Nh = 5 gives 9801 +
  // 500 + 1 = 10302; for several dimensions Nh must be the number of columns.
  const long long shuffles = N >= 2 ? static_cast<long long>(B - 1) * (N - 1) : 0;
  return shuffles + static_cast<long long>(B) * Nh + 1;
}

}  // namespace testcore
