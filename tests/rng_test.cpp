// Known answers for ran1 and gasdev, compared exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "orvith/plain/rng.h"

using testcore::Generator;
using testcore::gasdev;
using testcore::ran1;

namespace {

struct Kat {
  std::int32_t seed;  // initial state
  int calls;          // ran1 calls made
  std::int32_t state; // *idum afterwards
  double last;        // value of the last call
  const char* source;
};

const Kat kRan1[] = {
    {-1, 1, 530511967, 0.41599935685098144, "hand-recomputed Schrage steps"},
    {-1, 5, 1399125485, 0.9304364947278223, "hand-recomputed Schrage steps"},
    {-12345, 3, 521081698, 0.19788841865858456, "hand-recomputed Schrage steps"},
    {-1, 9960, 1043618065, 0.6914075071417761, "Park & Miller 1988: 40 + 9960 steps from 1"},
    {-1, 10000, 1315012073, 0.6943317487343827, "published table output 1491066076 at call 10000"},
};

TEST(Ran1, KnownAnswers) {
  for (const Kat& k : kRan1) {
    Generator g;
    std::int32_t s = k.seed;
    double u = 0;
    for (int i = 0; i < k.calls; ++i) u = ran1(g, &s);
    EXPECT_EQ(s, k.state) << k.source;
    EXPECT_EQ(u, k.last) << k.source;
  }
}

TEST(Ran1, FirstUniformsAndTableFromMinusOne) {
  const double expected[] = {0.41599935685098144, 0.09196489075755929, 0.7564104859514211,
                             0.5297001933351626, 0.9304364947278223, 0.3835020774898595};
  Generator g;
  std::int32_t s = -1;
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(ran1(g, &s), expected[i]) << "call " << i + 1;
    if (i == 0) {
      EXPECT_EQ(s, 530511967);
      EXPECT_EQ(g.iy, 893351816);
    }
  }
}

TEST(Ran1, StartsThatMeanTheSameAsMinusOne) {
  Generator ref;
  std::int32_t rs = -1;
  double want[8];
  for (double& w : want) w = ran1(ref, &rs);
  for (std::int32_t start : {0, INT32_MIN, 1, 77, 2147483646}) {
    Generator g;  // table empty, so a positive start also begins from 1
    std::int32_t s = start;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(ran1(g, &s), want[i]) << "start " << start;
  }
}

TEST(Ran1, DegenerateStartReturnsZeroOnceThenRunsAsMinusOne) {
  Generator g;
  std::int32_t s = -2147483647;
  EXPECT_EQ(ran1(g, &s), 0.0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(g.iy, 0);
  EXPECT_EQ(ran1(g, &s), 0.41599935685098144);
  EXPECT_EQ(ran1(g, &s), 0.09196489075755929);
}

TEST(Ran1, PositiveStateAfterFillStepsOnWithTheTable) {
  Generator g;
  std::int32_t s = -1;
  ran1(g, &s);
  s = 12345;  // not a re-seed: the table stays
  EXPECT_EQ(ran1(g, &s), 0.09196489075755929);
  EXPECT_EQ(ran1(g, &s), 0.7564104859514211);
  EXPECT_EQ(ran1(g, &s), 0.5297001933351626);
  EXPECT_EQ(s, 2035175616);
}

TEST(Ran1, ReseedRefillsTheTable) {
  Generator g;
  std::int32_t s = -1;
  for (int i = 0; i < 100; ++i) ran1(g, &s);
  s = -12345;
  ran1(g, &s);
  ran1(g, &s);
  EXPECT_EQ(ran1(g, &s), 0.19788841865858456);
  EXPECT_EQ(s, 521081698);
}

TEST(Gasdev, PolarPairFromTheFirstTwoUniforms) {
  Generator g;
  std::int32_t s = -1;
  EXPECT_NEAR(gasdev(g, &s), -0.8368538026, 1e-10);  // from the second uniform
  const std::int32_t after_first = s;
  EXPECT_NEAR(gasdev(g, &s), -0.1722799241, 1e-10);  // the held one, from the first
  EXPECT_EQ(s, after_first);
  // The pair is the polar transform of those two uniforms, to the last bit.
  const double v1 = 2.0 * 0.41599935685098144 - 1.0, v2 = 2.0 * 0.09196489075755929 - 1.0;
  const double rsq = v1 * v1 + v2 * v2;
  const double fac = std::sqrt(-2.0 * std::log(rsq) / rsq);
  Generator g2;
  std::int32_t s2 = -1;
  EXPECT_EQ(gasdev(g2, &s2), v2 * fac);
  EXPECT_EQ(gasdev(g2, &s2), v1 * fac);
}

// The held deviate deliberately survives a re-seed.
TEST(Gasdev, HeldDeviateSurvivesReseed) {
  Generator a, b;
  std::int32_t sa = -1, sb = -1;
  gasdev(a, &sa);
  gasdev(b, &sb);
  sb = -999;
  EXPECT_EQ(gasdev(a, &sa), gasdev(b, &sb));
  // After it the new stream begins: b's next pair is the first pair from 999.
  Generator c;
  std::int32_t sc = -999;
  EXPECT_EQ(gasdev(b, &sb), gasdev(c, &sc));
}

TEST(Gasdev, RejectsPairsOutsideTheUnitDisc) {
  // Count uniforms consumed: each call takes an even number, at least two.
  Generator g, probe;
  std::int32_t s = -7, ps = -7;
  for (int call = 0; call < 200; ++call) {
    gasdev(g, &s);
    gasdev(g, &s);  // held one, draws nothing
    int used = 0;
    while (ps != s && used < 1000) {
      ran1(probe, &ps);
      ++used;
    }
    EXPECT_EQ(used % 2, 0);
    EXPECT_GE(used, 2);
  }
}

}  // namespace
