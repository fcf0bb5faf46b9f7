// settle.cpp: see settle.h.
#include "orvith/engine/settle.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace testcore {
namespace {

struct Interval {
  double value;   // where the entry is grouped
  double radius;  // its plain value lies within value +- radius
  int replicate;
};

// The entries of one column whose intervals could group otherwise than
// their plain values, appended to redo; col is sorted by value and no
// radius exceeds widest.
void unsettled(const std::vector<Interval>& col, double tol, double widest, int column,
               std::vector<TableEntry>& redo, std::vector<char>& flag) {
  const std::size_t n = col.size();
  if (n < 2) return;
  std::fill(flag.begin(), flag.begin() + static_cast<std::ptrdiff_t>(n), 0);
  // below[i]: the highest upper end among entries 0..i; above[i]: the lowest
  // lower end among entries i..n-1.
  std::vector<double> below(n), above(n);
  for (std::size_t i = 0; i < n; ++i)
    below[i] = std::max(i ? below[i - 1] : -std::numeric_limits<double>::infinity(), col[i].value + col[i].radius);
  for (std::size_t i = n; i-- > 0;)
    above[i] = std::min(i + 1 < n ? above[i + 1] : std::numeric_limits<double>::infinity(),
                        col[i].value - col[i].radius);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Interval &lo = col[i], &hi = col[i + 1];
    const double gap = hi.value - lo.value;  // NaN between equal infinities: one group, no doubt
    if (!(gap > tol)) {
      if (gap + lo.radius + hi.radius > tol) flag[i] = flag[i + 1] = 1;
    } else if (!(below[i] + tol < above[i + 1])) {
      // Sorted by value, radii at most widest: the entries that reach
      // across are the nearest ones on each side.
      for (std::size_t j = i + 1; j-- > 0 && col[j].value + widest + tol >= above[i + 1];)
        flag[j] |= col[j].value + col[j].radius + tol >= above[i + 1];
      for (std::size_t j = i + 1; j < n && col[j].value - widest <= below[i] + tol; ++j)
        flag[j] |= col[j].value - col[j].radius <= below[i] + tol;
    }
  }
  for (std::size_t i = 0; i < n; ++i)
    if (flag[i] && col[i].radius > 0) redo.push_back({col[i].replicate, column});
}

}  // namespace

void settle_near_ties(double* Q, int B, int cols, double tol, double spread, const RecomputeFn& recompute) {
  const std::size_t size = static_cast<std::size_t>(B) * static_cast<std::size_t>(cols);
  const std::vector<double> fast(Q, Q + size);
  std::vector<char> plain(size, 0), flag(static_cast<std::size_t>(B));
  // Per column: the estimate of the common part c of fast - plain, the
  // midpoint of the recomputed entries' differences; NaN before any.
  std::vector<double> lowest(cols, std::numeric_limits<double>::infinity()),
      highest(cols, -std::numeric_limits<double>::infinity());
  auto offset = [&](int k) {
    return lowest[k] <= highest[k] ? lowest[k] + (highest[k] - lowest[k]) / 2
                                   : std::numeric_limits<double>::quiet_NaN();
  };
  auto at = [&](int b, int k) { return static_cast<std::size_t>(b) * cols + k; };
  std::vector<Interval> col;
  std::vector<TableEntry> redo;
  std::vector<double> values;
  for (;;) {
    redo.clear();
    for (int k = 0; k < cols; ++k) {
      const double c = offset(k);
      const bool shifted = !std::isnan(c);
      col.clear();
      for (int b = 0; b < B; ++b) {
        const double q = Q[at(b, k)];
        if (std::isnan(q)) continue;
        if (plain[at(b, k)]) {
          col.push_back({q, 0.0, b});
        } else {
          col.push_back({shifted ? q - c : q, shifted ? spread : spread / 2, b});
        }
      }
      std::sort(col.begin(), col.end(), [](const Interval& a, const Interval& b) {
        return a.value < b.value || (a.value == b.value && a.replicate < b.replicate);
      });
      unsettled(col, tol, spread, k, redo, flag);
    }
    if (redo.empty()) break;
    std::sort(redo.begin(), redo.end(), [](const TableEntry& a, const TableEntry& b) {
      return a.replicate < b.replicate || (a.replicate == b.replicate && a.column < b.column);
    });
    values.assign(redo.size(), 0.0);
    recompute(redo, values);
    for (std::size_t i = 0; i < redo.size(); ++i) {
      const auto [b, k] = redo[i];
      Q[at(b, k)] = values[i];
      plain[at(b, k)] = 1;
      const double d = fast[at(b, k)] - values[i];
      if (std::isfinite(d)) {
        lowest[k] = std::min(lowest[k], d);
        highest[k] = std::max(highest[k], d);
      }
    }
  }
  for (int k = 0; k < cols; ++k) {
    const double c = offset(k);
    if (std::isnan(c)) continue;
    for (int b = 0; b < B; ++b)
      if (!plain[at(b, k)]) Q[at(b, k)] -= c;
  }
}

double fast_spread(int n) { return 0.1 * std::cbrt(100.0 / std::max(n, 100)); }

bool gap_near_tolerance(const double* q, std::size_t stride, int B, double tol, int n) {
  std::vector<double> col;
  for (int b = 0; b < B; ++b)
    if (!std::isnan(q[static_cast<std::size_t>(b) * stride])) col.push_back(q[static_cast<std::size_t>(b) * stride]);
  std::sort(col.begin(), col.end());
  const double spread = fast_spread(n) * tol;
  for (std::size_t i = 1; i < col.size(); ++i) {
    const double gap = col[i] - col[i - 1];  // NaN between equal infinities: not near
    if (gap > tol - spread && gap <= tol + spread) return true;
  }
  return false;
}

}  // namespace testcore
