// Tie groups within the statistic's rounding error, and what the p-values
// make of them in both p-value steps (the reference's all-pairs counts and
// the sorted one): near-equal statistics take a random place among their
// group, a statistic that is not a number gets p-value 1.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "orvith/plain/permtest.h"
#include "orvith/engine/fast_pvalues.h"
#include "orvith/plain/rng.h"
#include "orvith/plain/settings.h"
#include "orvith/plain/ties.h"

using namespace testcore;

namespace {

// The number of bandwidths of the case being run.
int Nh = 1;

TEST(TieGroups, ChainsNeighboursWithinTheToleranceFromTheTop) {
  const double tol = 0.25;  // values and gaps exact in binary
  // value, expected group (0 the largest, -1 not a number)
  const struct { double q; int group; } kColumn[] = {
      {5.0, 4},
      {10.0, 1},
      {INFINITY, 0},
      {9.875, 1},  // half a tolerance below 10 ...
      {NAN, -1},
      {9.75, 1},   // ... and half below that: one chain, two tolerances wide
      {5.375, 3},  // more than tol above 5 and below 5.75
      {INFINITY, 0},  // equal infinities tie
      {-0.0, 5},
      {0.0, 5},    // -0 ties +0
      {10.25, 1},  // exactly tol above 10: still the same group
      {-INFINITY, 6},
      {5.75, 2},
  };
  const int B = sizeof kColumn / sizeof kColumn[0];
  // The column is read with a stride, as a bandwidth's column of Q is; the
  // groups must not depend on the order of the replicates.
  for (int shift : {0, 5}) {
    std::vector<double> Q(2 * B, -7.0);
    for (int b = 0; b < B; ++b) Q[2 * b + 1] = kColumn[(b + shift) % B].q;
    std::vector<int> group(B);
    EXPECT_EQ(tie_groups(Q.data() + 1, 2, B, tol, group.data()), 7);
    for (int b = 0; b < B; ++b) EXPECT_EQ(group[b], kColumn[(b + shift) % B].group) << "b " << b;
  }
  std::vector<int> exact(B);  // tol = 0: only equal values tie
  std::vector<double> col(B);
  for (int b = 0; b < B; ++b) col[b] = kColumn[b].q;
  EXPECT_EQ(tie_groups(col.data(), 1, B, 0.0, exact.data()), 10);
}

TEST(TieTolerance, GrowsWithTheSumsOfTheStatistic) {
  // 16 eps (Nvec + M sqrt(N) + 1): a few thousand eps for ordinary series, far
  // below the gaps between permutations of a continuous series.
  EXPECT_DOUBLE_EQ(tie_tolerance(100, 3, 1), 16 * DBL_EPSILON * (98 + 3 * 10 + 1));
  EXPECT_DOUBLE_EQ(tie_tolerance(16, 16, 1), 16 * DBL_EPSILON * (1 + 16 * 4 + 1));
  EXPECT_DOUBLE_EQ(tie_tolerance(9, 4, 3), 16 * DBL_EPSILON * (0 + 4 * 3 + 1));  // no delay vector
  EXPECT_LT(tie_tolerance(2000, 1, 1), 1e-11);
}

// Both p-value steps on one table, from the same stream: same p-values,
// minima, overall p-value and stream state; the reference's are returned.
struct Both {
  std::vector<double> pval, T;
  double Tpval;
  Stream rng;
};
Both both_steps(const std::vector<double>& Q, int B, double tol) {
  Both r{std::vector<double>(Q.size()), std::vector<double>(B), 0, Stream{}};
  Stream fast;
  std::vector<double> pf(Q.size()), Tf(B);
  r.Tpval = combine_pvalues(r.rng, Q.data(), r.pval.data(), r.T.data(), B, Nh, tol);
  const double tf = combine_pvalues_sorted(fast, Q.data(), pf.data(), Tf.data(), B, Nh, tol);
  EXPECT_EQ(pf, r.pval);
  EXPECT_EQ(Tf, r.T);
  EXPECT_EQ(tf, r.Tpval);
  EXPECT_EQ(fast.seed, r.rng.seed);
  EXPECT_EQ(fast.gen.iy, r.rng.gen.iy);
  return r;
}

TEST(CombineWithTolerance, NearEqualStatisticsTakeARandomPlace) {
  // Statistics (3, 1, 3 - 1e-13, 2): with a tolerance of 1e-12 replicates 0
  // and 2 tie and the draws 0.416 and 0.756 place them first and second, as
  // for exact ties; without it replicate 0 is strictly the largest.
  Nh = 1;
  const std::vector<double> Q = {3, 1, 3 - 1e-13, 2};
  EXPECT_EQ(both_steps(Q, 4, 1e-12).pval, (std::vector<double>{0.25, 1.0, 0.5, 0.75}));
  const std::vector<double> spread = {3, 1, 3 - 1e-11, 2};  // the draws cannot reorder these
  EXPECT_EQ(both_steps(spread, 4, 1e-12).pval, (std::vector<double>{0.25, 1.0, 0.5, 0.75}));
  const std::vector<double> swapped = {3 - 1e-11, 1, 3, 2};
  EXPECT_EQ(both_steps(swapped, 4, 1e-12).pval, (std::vector<double>{0.5, 1.0, 0.25, 0.75}));
  // Tied: replicate 0 drew 0.416 of 2 places, so it is first whatever the order.
  const std::vector<double> swapped_tied = {3 - 1e-13, 1, 3, 2};
  EXPECT_EQ(both_steps(swapped_tied, 4, 1e-12).pval, (std::vector<double>{0.25, 1.0, 0.5, 0.75}));
}

TEST(CombineWithTolerance, AStatisticThatIsNotANumberIsNoEvidence) {
  // Replicate 1 is NaN at the first bandwidth: its p-value there is 1 (never
  // 0), it counts in no other replicate's G or ptail, and its draw is made.
  Nh = 2;
  const int B = 5;
  const std::vector<double> Q = {0.9, 0.1,  NAN, 0.5,  0.3, 0.4,  0.7, 0.2,  0.1, 0.3};
  const Both r = both_steps(Q, B, 1e-12);
  EXPECT_EQ(r.pval[1 * 2 + 0], 1.0);
  EXPECT_EQ(r.pval[0], 0.2);  // strictly largest of the four numbers
  EXPECT_EQ(r.pval[6], 0.4);  // second
  EXPECT_EQ(r.pval[8], 0.8);  // smallest number, above only the NaN
  EXPECT_EQ(r.pval[1 * 2 + 1], 0.2);  // its other bandwidth counts as usual
  Stream probe;
  for (int i = 0; i < B * Nh + 1; ++i) ran1(probe);
  EXPECT_EQ(r.rng.seed, probe.seed);

  const std::vector<double> all_nan(2 * B, NAN);  // e.g. a series holding a NaN
  const Both n = both_steps(all_nan, B, 1e-12);
  for (double p : n.pval) EXPECT_EQ(p, 1.0);
  for (double t : n.T) EXPECT_EQ(t, 1.0);
  EXPECT_GT(n.Tpval, 0.0);  // all T tie at 1: a random place among the B
  EXPECT_TRUE(statistic_is_nan(&all_nan[0], Nh));
  EXPECT_TRUE(statistic_is_nan(&Q[2], Nh));
  EXPECT_FALSE(statistic_is_nan(&Q[0], Nh));
}

}  // namespace
