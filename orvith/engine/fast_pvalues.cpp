// fast_pvalues.cpp: see fast_pvalues.h.
#include "orvith/engine/fast_pvalues.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "orvith/engine/fast_stream.h"
#include "orvith/plain/ties.h"

namespace testcore {

double combine_pvalues_sorted(Stream& rng, const double* Q, double* pval, double* T, int B,
                              int Nh, double tol) {
  const std::size_t nh = static_cast<std::size_t>(Nh);
  const std::size_t nb = static_cast<std::size_t>(B);
  std::vector<int> G(nb * nh, 0), ptail(nb * nh, 0), group(nb), first;
  for (std::size_t k = 0; k < nh; ++k) {
    // Groups ranked from the largest statistics (ties.h): a group's G is the
    // number of replicates in the groups before it, its ptail its size.
    const int groups = tie_groups(Q + k, nh, B, tol, group.data());
    first.assign(static_cast<std::size_t>(groups) + 1, 0);
    for (std::size_t b = 0; b < nb; ++b)
      if (group[b] >= 0) ++first[group[b] + 1];
    for (int g = 0; g < groups; ++g) first[g + 1] += first[g];
    for (std::size_t b = 0; b < nb; ++b) {
      const int g = group[b];
      G[b * nh + k] = g < 0 ? -1 : first[g];
      ptail[b * nh + k] = g < 0 ? 0 : first[g + 1] - first[g];
    }
  }
  // Draws, minima and the combination exactly as in combine_pvalues.
  int C = 0, Ttail = 0;
  UniformRun draws(rng);
  for (std::size_t b = 0; b < nb; ++b) {
    T[b] = 1.0;
    for (std::size_t k = 0; k < nh; ++k) {
      const double U = draws.next();
      const double p = G[b * nh + k] < 0 ? 1.0  // not a number: no evidence
                                         : (G[b * nh + k] + std::ceil(U * ptail[b * nh + k])) / B;
      pval[b * nh + k] = p;
      if (p <= T[b]) T[b] = p;
    }
    if (T[b] < T[0]) ++C;
    if (T[b] == T[0]) ++Ttail;
  }
  const double U = draws.next();
  return (C + std::ceil(U * Ttail)) / B;
}

}  // namespace testcore
