// pvalues_fast.cpp: see pvalues_fast.h.
#include "testcore/pvalues_fast.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "testcore/stream_fast.h"

namespace testcore {

double combine_pvalues_sorted(Stream& rng, const double* Q, double* pval, double* T, int B, int Nh) {
  const std::size_t nh = static_cast<std::size_t>(Nh);
  const std::size_t nb = static_cast<std::size_t>(B);
  // Zeros are the final counts for NaN entries, which the sort below leaves out; their p-value is
  // then 0, as in the pairwise version.
  std::vector<int> G(nb * nh, 0), ptail(nb * nh, 0);
  struct Entry {
    double q;
    int b;
  };
  std::vector<Entry> col;
  col.reserve(nb);
  for (std::size_t k = 0; k < nh; ++k) {
    // Largest first; each group of equal statistics has G = the number of
    // replicates before it and ptail = its size.
    col.clear();
    // NaN has to stay out of the sort: it breaks the strict weak ordering that std::sort requires
    // of its comparison.
    for (std::size_t b = 0; b < nb; ++b)
      if (!std::isnan(Q[b * nh + k])) col.push_back({Q[b * nh + k], static_cast<int>(b)});
    std::sort(col.begin(), col.end(), [](const Entry& a, const Entry& b) { return a.q > b.q; });
    // A sorted column 5, 3, 3, 1 gives groups starting at 0, 1 and 3, so both 3s get G = 1 and
    // ptail = 2, and the 1 gets G = 3 and ptail = 1. The order std::sort leaves within a group has
    // no effect.
    for (std::size_t first = 0; first < col.size();) {
      std::size_t end = first + 1;
      while (end < col.size() && col[end].q == col[first].q) ++end;
      for (std::size_t i = first; i < end; ++i) {
        G[col[i].b * nh + k] = static_cast<int>(first);
        ptail[col[i].b * nh + k] = static_cast<int>(end - first);
      }
      first = end;
    }
  }
  // Draws, minima and the combination exactly as in combine_pvalues.
  int C = 0, Ttail = 0;
  // Drawing starts only after every column is counted: the counts are made by bandwidth but the
  // draws go by replicate, which is why G and ptail hold the whole table.
  UniformRun draws(rng);
  for (std::size_t b = 0; b < nb; ++b) {
    T[b] = 1.0;
    for (std::size_t k = 0; k < nh; ++k) {
      const double U = draws.next();
      const double p = (G[b * nh + k] + std::ceil(U * ptail[b * nh + k])) / B;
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
