// Settling near-ties: a table of plain values, the same table as a fast
// engine could give it (a common offset plus a per-entry error within the
// spread), and a recompute that hands back the plain values. Settled, the
// fast table must group as the plain one.
#include "orvith/engine/settle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "orvith/plain/ties.h"

namespace testcore {
namespace {

constexpr double kTol = 1.0;
constexpr double kSpread = 0.5 * kTol;  // the settling takes any spread; under tol, exact ties stay undoubted

struct Table {
  int B, cols;
  std::vector<double> plain, fast;
};

std::vector<int> groups(const std::vector<double>& Q, int B, int cols, int k) {
  std::vector<int> g(static_cast<std::size_t>(B));
  tie_groups(Q.data() + k, cols, B, kTol, g.data());
  return g;
}

// Columns whose plain values climb by gaps chosen near where the groups
// could go either way: just inside and outside tol, just inside and
// outside tol -+ spread, exact ties and wide gaps. The fast values carry an
// offset of a few tolerances and errors across the spread, its ends
// included, in a shuffled replicate order.
Table near_tie_table(int B, int cols, unsigned seed) {
  const double gaps[] = {0.0,
                         1e-3,
                         kTol - 1e-9,
                         kTol + 1e-9,
                         kTol - kSpread + 1e-6,
                         kTol - kSpread - 1e-6,
                         kTol + kSpread - 1e-6,
                         kTol + kSpread + 1e-6,
                         kTol - kSpread / 2,
                         kTol + kSpread / 2,
                         3 * kTol};
  std::mt19937 rng(seed);
  Table t{B, cols, std::vector<double>(static_cast<std::size_t>(B) * cols),
          std::vector<double>(static_cast<std::size_t>(B) * cols)};
  for (int k = 0; k < cols; ++k) {
    const double offset = (k % 3 == 0 ? -3.0 : 8.4) * kTol;
    std::vector<int> order(static_cast<std::size_t>(B));
    for (int b = 0; b < B; ++b) order[b] = b;
    std::shuffle(order.begin(), order.end(), rng);
    double p = 0.25 * k;
    for (int b : order) {
      p += gaps[rng() % std::size(gaps)];
      const double e = kSpread * (rng() % 5) / 4 * (1 - 1e-9);
      t.plain[static_cast<std::size_t>(b) * cols + k] = p;
      t.fast[static_cast<std::size_t>(b) * cols + k] = p + offset + e;
    }
  }
  return t;
}

// Settles the fast table, counting the entries recomputed.
std::vector<double> settled(const Table& t, long& recomputed) {
  std::vector<double> Q = t.fast;
  recomputed = 0;
  settle_near_ties(Q.data(), t.B, t.cols, kTol, kSpread,
                   [&](const std::vector<TableEntry>& entries, std::vector<double>& values) {
                     recomputed += static_cast<long>(entries.size());
                     for (std::size_t i = 0; i < entries.size(); ++i)
                       values[i] = t.plain[static_cast<std::size_t>(entries[i].replicate) * t.cols + entries[i].column];
                   });
  return Q;
}

TEST(SettleNearTies, FastValuesMovedAcrossTheToleranceGroupAsThePlainOnes) {
  // Short columns hold one doubtful gap or two, which the first round must
  // find alone; long ones are settled over several rounds.
  const struct { int B, cols; } kCases[] = {{3, 2000}, {6, 1000}, {40, 300}};
  for (const auto& c : kCases) {
    const Table t = near_tie_table(c.B, c.cols, 7);
    int unsettled_wrong = 0;
    for (int k = 0; k < t.cols; ++k)
      unsettled_wrong += groups(t.fast, t.B, t.cols, k) != groups(t.plain, t.B, t.cols, k);
    ASSERT_GT(unsettled_wrong, 30) << "B " << c.B;  // the fast values alone group otherwise, often

    long recomputed = 0;
    const std::vector<double> Q = settled(t, recomputed);
    for (int k = 0; k < t.cols; ++k)
      EXPECT_EQ(groups(Q, t.B, t.cols, k), groups(t.plain, t.B, t.cols, k)) << "B " << c.B << " column " << k;
    EXPECT_LT(recomputed, static_cast<long>(t.plain.size())) << "B " << c.B;
  }
}

TEST(SettleNearTies, RecomputesOnlyWhereAGapIsNearTheTolerance) {
  // Gaps of 0, tol - spread (just under: settled by the fast values), wide
  // ones, and NaN and infinite entries, none of which needs the plain value;
  // then two gaps near tol, whose ends alone must be recomputed.
  const double far = 3 * kTol, inf = std::numeric_limits<double>::infinity(),
               nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> calm = {0, 0, kTol - kSpread - 1e-6, far, far, nan, inf, inf, -inf};
  Table t{static_cast<int>(calm.size()), 1, {}, {}};
  double p = 0;
  for (double g : calm) {
    p = std::isfinite(g) && std::isfinite(p) ? p + g : g;
    t.plain.push_back(p);
  }
  t.fast = t.plain;
  long recomputed = 0;
  EXPECT_EQ(groups(settled(t, recomputed), t.B, 1, 0), groups(t.plain, t.B, 1, 0));
  EXPECT_EQ(recomputed, 0);

  t.plain = {0, kTol, 10, 20, 20 + kTol + 0.2 * kSpread};
  t.fast = {0.2, kTol + 0.2, 10.1, 20, 20 + kTol - 0.3 * kSpread};
  t.B = 5;
  const std::vector<double> Q = settled(t, recomputed);
  EXPECT_EQ(groups(Q, 5, 1, 0), groups(t.plain, 5, 1, 0));
  EXPECT_EQ(recomputed, 4);
}

}  // namespace
}  // namespace testcore
