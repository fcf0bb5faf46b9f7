// The permutation test: shuffle, p-values with tie-breaks, draw order.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "orvith/plain/permtest.h"
#include "orvith/plain/settings.h"

using namespace testcore;

namespace {

// The shape of the case being run: a case sets M, L and Nh, and each call
// passes shape_of(its length).
int M = 1, L = 1, Nh = 1;
// Reads the three variables at the moment of the call, so a case has to set them beforehand;
// otherwise it gets what an earlier case left.
Shape shape_of(int n) { return Shape{n, M, L, Nh}; }

TEST(Shuffle, FirstTwoPermutationsFromTheInitialState) {
  Stream rng;
  const double x[] = {1, 2, 3, 4};
  double x1[4];
  shuffle(rng, x1, x, 4);
  EXPECT_EQ(std::vector<double>(x1, x1 + 4), (std::vector<double>{2, 1, 4, 3}));
  // Continues with the same stream, so the second permutation also depends on how many numbers the
  // first one drew.
  shuffle(rng, x1, x, 4);
  EXPECT_EQ(std::vector<double>(x1, x1 + 4), (std::vector<double>{3, 4, 1, 2}));
  EXPECT_EQ(std::vector<double>(x, x + 4), (std::vector<double>{1, 2, 3, 4}));
}

TEST(Shuffle, OneValueDrawsNothing) {
  Stream rng;
  const double x = 2.385;
  double x1 = 0;
  shuffle(rng, &x1, &x, 1);
  EXPECT_EQ(x1, x);
  // A shuffle of n values draws n - 1 numbers, here none, so the state is still the initial -1 and
  // the generator has not even initialised itself.
  EXPECT_EQ(rng.seed, -1);
}

TEST(Shuffle, EveryValueReachesEveryPositionUniformly) {
  Stream rng;
  constexpr int n = 5, reps = 50000;
  const double x[n] = {0, 1, 2, 3, 4};
  double x1[n];
  int count[n][n] = {};
  for (int r = 0; r < reps; ++r) {
    shuffle(rng, x1, x, n);
    // The values 0 to 4 are their own indices, so count[v][p] is how often value v landed in
    // position p.
    for (int p = 0; p < n; ++p) ++count[static_cast<int>(x1[p])][p];
  }
  // Each count is binomial with probability 1/5: the mean is 10000 and the deviation sqrt(50000 *
  // 0.2 * 0.8), about 89. The limit of five deviations is thus about 447.
  const double mean = reps / double(n), sd = std::sqrt(reps * (1.0 / n) * (1 - 1.0 / n));
  for (auto& row : count)
    for (int c : row) EXPECT_LT(std::fabs(c - mean), 5 * sd);
}

TEST(CombinePvalues, TiesTakeARandomPlace) {
  Nh = 1;
  const double Q[] = {3, 1, 3, 2};
  double pval[4], T[4];
  Stream rng;  // draws 0.416, 0.092, 0.756, 0.530, then 0.930
  const double Tpval = combine_pvalues(rng, Q, pval, T, 4, Nh, 0.0);
  // A p-value is (larger values + ceil(u * ties)) / B, where the ties include the value itself.
  // For the two 3s, ceil(0.416 * 2) = 1 gives 0.25 and ceil(0.756 * 2) = 2 gives 0.5; the 2 has
  // two larger values and gets 0.75.
  EXPECT_EQ(std::vector<double>(pval, pval + 4), (std::vector<double>{0.25, 1.0, 0.5, 0.75}));
  EXPECT_EQ(std::vector<double>(T, T + 4), (std::vector<double>{0.25, 1.0, 0.5, 0.75}));
  EXPECT_EQ(Tpval, 0.25);  // T[0] strictly smallest: 1/B whatever the draw
}

TEST(CombinePvalues, MinimumOverBandwidthsAndTiedMinima) {
  Nh = 2;
  // Replicate 0 is largest at k = 0, replicate 2 at k = 1: both have T = 1/3.
  const double Q[] = {5, 0, 1, 1, 2, 9};
  double pval[6], T[3];
  Stream rng, probe;
  double u[7];
  // The probe draws the seven numbers in advance: 3 * 2 for the p-values and a last one for the
  // combined test.
  for (double& v : u) v = ran1(probe);
  const double Tpval = combine_pvalues(rng, Q, pval, T, 3, Nh, 0.0);
  // Q is stored by replicate, so k = 0 holds 5, 1, 2 and k = 1 holds 0, 1, 9. Replicate 0 is thus
  // first at k = 0 and last at k = 1.
  EXPECT_EQ(std::vector<double>(pval, pval + 6),
            (std::vector<double>{1.0 / 3, 1.0, 1.0, 2.0 / 3, 2.0 / 3, 1.0 / 3}));
  EXPECT_EQ(std::vector<double>(T, T + 3), (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0 / 3}));
  // Two minima tie at 1/3, so the seventh draw decides between 1/3 and 2/3.
  EXPECT_EQ(Tpval, std::ceil(u[6] * 2) / 3);
  EXPECT_EQ(rng.seed, probe.seed);
}

TEST(CombinePvalues, AllEqualStatistics) {
  Nh = 1;
  const double Q[] = {0.5, 0.5, 0.5, 0.5, 0.5};
  double pval[5], T[5];
  Stream rng, probe;
  combine_pvalues(rng, Q, pval, T, 5, Nh, 0.0);
  // All five tie, so each p-value is its own draw rounded up to a fifth, and two replicates may
  // get the same one.
  for (double p : pval) EXPECT_EQ(p, std::ceil(ran1(probe) * 5) / 5);
}

TEST(Permtest, SingleReplicateIsOne) {
  M = 2;
  L = 1;
  Nh = 3;
  const std::vector<double> x = {0.3, -1.2, 2.385, 0.9}, h = {2, 1, 0.5};
  std::vector<double> x1(4), Q(3), pval(3), T(1);
  Stream rng, probe;
  const double Tpval = permtest(rng, shape_of(4), x.data(), x1.data(), Q.data(), pval.data(), T.data(),
                                h.data(), 1, 'g');
  EXPECT_EQ(Tpval, 1.0);
  EXPECT_EQ(pval, (std::vector<double>{1, 1, 1}));
  // With B = 1 nothing is shuffled, but the three p-values and the combined one each take a draw
  // even without a tie.
  for (int i = 0; i < 3 + 1; ++i) ran1(probe);
  EXPECT_EQ(rng.seed, probe.seed);
}

TEST(Permtest, DrawsExactlyTheDocumentedNumberAndIsReproducible) {
  M = 2;
  L = 1;
  Nh = 3;
  Stream gen;
  std::vector<double> x(13);
  for (double& v : x) v = ran1(gen);
  const std::vector<double> keep = x, h = {2, 1, 0.5};
  const int B = 20;
  std::vector<double> x1(13), Q(B * 3), pval(B * 3), T(B);
  for (char ker : {'g', 'c', 'd'}) {
    // Three copies of one state: one to run, one to count the draws, one to repeat the test.
    Stream rng = gen, probe = gen, again = gen;
    const double p = permtest(rng, shape_of(13), x.data(), x1.data(), Q.data(), pval.data(), T.data(),
                              h.data(), B, ker);
    EXPECT_EQ(x, keep);
    for (long long i = 0; i < test_draws(13, B, 3); ++i) ran1(probe);
    EXPECT_EQ(rng.seed, probe.seed);
    // 19 shuffles of 12 draws, 20 * 3 tie-breaks and one for the combined test make 289.
    EXPECT_EQ(test_draws(13, B, 3), 19 * 12 + 20 * 3 + 1);
    // Separate output arrays, so that Q2 is not compared with itself.
    std::vector<double> pv2(B * 3), T2(B), Q2(B * 3);
    EXPECT_EQ(permtest(again, shape_of(13), x.data(), x1.data(), Q2.data(), pv2.data(), T2.data(), h.data(),
                       B, ker),
              p);
    EXPECT_EQ(Q2, Q);
    for (double v : pval) {
      EXPECT_GE(v, 1.0 / B);
      EXPECT_LE(v, 1.0);
      EXPECT_EQ(v * B, std::round(v * B));
    }
  }
}

TEST(Permtest, DetectsStrongDependence) {
  // A slowly varying sine is far from independent: the observed statistic
  // beats every permutation at every bandwidth.
  M = 2;
  L = 1;
  Nh = 2;
  std::vector<double> x(40);
  for (int t = 0; t < 40; ++t) x[t] = std::sin(0.2 * t);
  const std::vector<double> h = {1.0, 0.5};
  const int B = 50;
  std::vector<double> x1(40), Q(B * 2), pval(B * 2), T(B);
  Stream rng;
  const double p = permtest(rng, shape_of(40), x.data(), x1.data(), Q.data(), pval.data(), T.data(),
                            h.data(), B, 'g');
  // 1/50 = 0.02 is the smallest p-value 50 replicates allow.
  EXPECT_EQ(p, 1.0 / B);
  EXPECT_EQ(pval[0], 1.0 / B);
}

}  // namespace
