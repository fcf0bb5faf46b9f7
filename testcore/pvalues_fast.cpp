// pvalues_fast.cpp: see pvalues_fast.h.
#include "testcore/pvalues_fast.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "testcore/settings.h"
#include "testcore/stream_fast.h"

namespace testcore {

double combine_pvalues_sorted(Stream& rng, const double* Q, double* pval, double* T, int B) {
  const std::size_t nh = static_cast<std::size_t>(Nh);
  const std::size_t nb = static_cast<std::size_t>(B);
  std::vector<int> G(nb * nh), ptail(nb * nh);
  std::vector<double> col;
  col.reserve(nb);
  for (std::size_t k = 0; k < nh; ++k) {
    col.clear();
    for (std::size_t b = 0; b < nb; ++b)
      if (!std::isnan(Q[b * nh + k])) col.push_back(Q[b * nh + k]);
    std::sort(col.begin(), col.end());
    const auto n = static_cast<std::ptrdiff_t>(col.size());
    for (std::size_t b = 0; b < nb; ++b) {
      const double q = Q[b * nh + k];
      if (std::isnan(q)) continue;  // no value is greater than or equal to a NaN: G = ptail = 0
      const auto [lo, hi] = std::equal_range(col.begin(), col.end(), q);
      G[b * nh + k] = static_cast<int>(n - (hi - col.begin()));
      ptail[b * nh + k] = static_cast<int>(hi - lo);
    }
  }
  // Draws, minima and the combination exactly as in combine_pvalues.
  int C = 0, Ttail = 0;
  for (std::size_t b = 0; b < nb; ++b) {
    T[b] = 1.0;
    for (std::size_t k = 0; k < nh; ++k) {
      const double U = next_uniform(rng);
      const double p = (G[b * nh + k] + std::ceil(U * ptail[b * nh + k])) / B;
      pval[b * nh + k] = p;
      if (p <= T[b]) T[b] = p;
    }
    if (T[b] < T[0]) ++C;
    if (T[b] == T[0]) ++Ttail;
  }
  const double U = next_uniform(rng);
  return (C + std::ceil(U * Ttail)) / B;
}

}  // namespace testcore
