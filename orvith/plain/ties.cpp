// ties.cpp: see ties.h.
#include "orvith/plain/ties.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

namespace testcore {

double tie_tolerance(int N, int M, int L) {
  const double nvec = static_cast<double>(N) - (static_cast<double>(M) - 1) * L;
  return 16 * DBL_EPSILON * (std::max(nvec, 0.0) + M * std::sqrt(std::max(N, 0)) + 1);
}

int tie_groups(const double* q, std::size_t stride, int B, double tol, int* group) {
  std::vector<std::pair<double, int>> col;
  col.reserve(static_cast<std::size_t>(std::max(B, 0)));
  for (int b = 0; b < B; ++b) {
    const double v = q[static_cast<std::size_t>(b) * stride];
    if (std::isnan(v)) {
      group[b] = -1;
    } else {
      col.emplace_back(v, b);
    }
  }
  // Largest first; equal values in replicate order, which does not change
  // the groups but keeps the sort deterministic.
  std::sort(col.begin(), col.end(), [](const auto& a, const auto& b) {
    return a.first > b.first || (a.first == b.first && a.second < b.second);
  });
  int g = -1;
  for (std::size_t i = 0; i < col.size(); ++i) {
    // Equal infinities (their gap is NaN) stay together; -0 ties +0.
    if (i == 0 || (col[i - 1].first - col[i].first > tol)) ++g;
    group[col[i].second] = g;
  }
  return g + 1;
}

}  // namespace testcore
