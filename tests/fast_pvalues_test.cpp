// The sorted p-value step against the reference's all-pairs comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "orvith/plain/permtest.h"
#include "orvith/engine/fast_pvalues.h"
#include "orvith/plain/rng.h"
#include "orvith/plain/settings.h"

using namespace testcore;

namespace {

// The number of bandwidths of the case being run.
int Nh = 1;

struct Case {
  int B, nh;
  int levels;  // statistics drawn from this many values (0: continuous)
  bool specials;  // NaN, -0, +0 and infinities mixed in
  const char* note;
};
const Case kCases[] = {
    {1, 5, 0, false, "B = 1: every p-value 1"},
    {2, 1, 0, false, "two replicates"},
    {100, 5, 0, false, "continuous statistics"},
    {100, 5, 3, false, "three values: large tie groups"},
    {57, 3, 1, false, "all statistics equal"},
    {64, 4, 4, true, "NaN, signed zeros and infinities among ties"},
};

TEST(CombinePvaluesSorted, SameResultsAndDrawsAsTheReference) {
  Stream data;
  for (const Case& c : kCases) {
    Nh = c.nh;
    std::vector<double> Q(static_cast<std::size_t>(c.B) * c.nh);
    for (double& q : Q) {
      const double u = ran1(data);
      q = c.levels ? std::floor(u * c.levels) - 1 : u;
    }
    if (c.specials) {
      const double special[] = {NAN, -0.0, 0.0, INFINITY, -INFINITY};
      for (std::size_t i = 0; i < Q.size(); i += 3) Q[i] = special[(i / 3) % 5];
    }
    std::vector<double> p_ref(Q.size()), p_fast(Q.size()), T_ref(c.B), T_fast(c.B);
    Stream ref, fast;
    const double t_ref = combine_pvalues(ref, Q.data(), p_ref.data(), T_ref.data(), c.B, Nh, 0.0);
    const double t_fast = combine_pvalues_sorted(fast, Q.data(), p_fast.data(), T_fast.data(), c.B, Nh, 0.0);
    EXPECT_EQ(p_fast, p_ref) << c.note;
    EXPECT_EQ(T_fast, T_ref) << c.note;
    EXPECT_EQ(t_fast, t_ref) << c.note;
    EXPECT_EQ(fast.seed, ref.seed) << c.note;
    EXPECT_EQ(fast.gen.iy, ref.gen.iy) << c.note;
  }
}

TEST(CombinePvaluesSorted, ManyReplicatesRankExactly) {
  // B = 100000 distinct statistics per bandwidth: B p-values are then exactly
  // the ranks from the top, a permutation of 1/B .. 1, whatever the draws.
  constexpr int B = 100000;
  Nh = 2;
  Stream rng;
  std::vector<double> Q(2 * B), pval(2 * B), T(B);
  for (long long b = 0; b < B; ++b) {  // two scrambled orders of 0 .. B-1 (7919, 7927 prime)
    Q[2 * b] = static_cast<double>(b * 7919 % B);
    Q[2 * b + 1] = -static_cast<double>(b * 7927 % B);
  }
  combine_pvalues_sorted(rng, Q.data(), pval.data(), T.data(), B, Nh, 0.0);
  for (int k = 0; k < 2; ++k) {
    std::vector<int> seen(B + 1, 0);
    for (int b = 0; b < B; ++b) {
      const double p = pval[2 * b + k], r = std::round(p * B);
      ASSERT_EQ(p, r / B);  // a multiple of 1/B, as (G + ceil(U ptail)) / B is formed
      ++seen[static_cast<int>(r)];
    }
    EXPECT_EQ(seen[0], 0);
    for (int r = 1; r <= B; ++r) ASSERT_EQ(seen[r], 1) << "rank " << r;
  }
}

}  // namespace
