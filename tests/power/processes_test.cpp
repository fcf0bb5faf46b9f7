// The 14 generators: how many deviates of which kind each draws, what the
// in-array burn-ins leave behind, which draws feed the output, the
// threshold cases, Henon divergence, and known first values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "orvith/power/processes.h"
#include "orvith/plain/rng.h"
#include "orvith/plain/transforms.h"

using namespace orvith_power;
using testcore::gasdev;
using testcore::ran1;
using testcore::Stream;

namespace {

bool same_stream(const Stream& a, const Stream& b) {
  return a.seed == b.seed && a.gen.iy == b.gen.iy &&
         std::memcmp(a.gen.iv, b.gen.iv, sizeof a.gen.iv) == 0 && a.gen.iset == b.gen.iset &&
         (a.gen.iset == 0 || a.gen.gset == b.gen.gset);
}

// Two starting points: a fresh stream, and one that holds a normal deviate
// (one gasdev call made, from another seed), which must be a generator's
// first normal draw.
std::vector<Stream> starts() {
  Stream held;
  held.seed = -12345;
  gasdev(held);
  return {Stream{}, held};
}

struct Draws {
  int model, n, normals, uniforms;
};
const Draws kDraws[] = {
    {0, 1, 1, 0},    {0, 2, 2, 0},    {0, 100, 100, 0},  {1, 1, 2, 0},    {1, 2, 3, 0},
    {1, 100, 101, 0}, {2, 1, 6, 0},   {2, 100, 105, 0},  {3, 1, 5, 0},    {3, 100, 104, 0},
    {4, 1, 50, 0},   {4, 2, 51, 0},   {4, 100, 149, 0},  {5, 1, 50, 0},   {5, 100, 149, 0},
    {6, 1, 50, 0},   {6, 50, 99, 0},  {7, 2, 49, 0},     {7, 3, 50, 0},   {7, 100, 147, 0},
    {8, 1, 51, 0},   {8, 100, 150, 0}, {9, 1, 51, 0},    {9, 100, 150, 0}, {10, 1, 52, 0},
    {10, 2, 53, 0},  {10, 100, 151, 0}, {11, 1, 0, 1},   {11, 100, 0, 1}, {12, 2, 2, 0},
    {12, 100, 2, 0}, {13, 2, 4, 0},   {13, 100, 102, 0},
};

TEST(Processes, DrawExactlyTheirNormalsAndUniforms) {
  for (const Draws& d : kDraws) {
    for (const Stream& start : starts()) {
      Stream run = start, want = start;
      double x[kSeriesCapacity];
      series_for(d.model)(run, x, d.n);
      for (int i = 0; i < d.normals; ++i) gasdev(want);
      for (int i = 0; i < d.uniforms; ++i) ran1(want);
      EXPECT_TRUE(same_stream(run, want))
          << "model " << d.model << ", n = " << d.n << ", start seed " << start.seed;
    }
  }
}

TEST(Processes, WriteTheirSeriesAndBurnInAndNothingElse) {
  // First element left alone after a call with n = 2: the in-array burn-ins
  // of models 7, 11, 12 and 13 reach past n.
  const int kReach[kModels] = {2, 2, 2, 2, 2, 2, 2, 50, 2, 2, 2, 10, 30, 30};
  const double kUnset = -2.385e300;
  for (int model = 0; model < kModels; ++model) {
    for (int n : {2, model == 6 ? 50 : 100}) {
      Stream rng;
      std::vector<double> x(kSeriesCapacity, kUnset);
      series_for(model)(rng, x.data(), n);
      const int reach = n > kReach[model] ? n : kReach[model];
      for (int i = 0; i < kSeriesCapacity; ++i) {
        if (i < reach)
          EXPECT_NE(x[i], kUnset) << "model " << model << ", n = " << n << ", x[" << i << "]";
        else
          EXPECT_EQ(x[i], kUnset) << "model " << model << ", n = " << n << ", x[" << i << "]";
      }
    }
  }
  EXPECT_EQ(series_for(-1), nullptr);
  EXPECT_EQ(series_for(kModels), nullptr);
}

TEST(Processes, BilinearBurnInStaysInTheArray) {
  Stream rng, replay;
  double x[kSeriesCapacity];
  makeseries7(rng, x, 2);
  double d[49], b[50];
  for (double& v : d) v = gasdev(replay);
  b[0] = b[1] = d[0];
  for (int i = 2; i < 50; ++i) b[i] = 0.6 * d[i - 2] * b[i - 2] + d[i - 1];  // draw i-1 makes x[i]
  EXPECT_EQ(x[0], b[48]);
  EXPECT_EQ(x[1], b[49]);
  for (int i = 2; i < 50; ++i) EXPECT_EQ(x[i], b[i]) << "x[" << i << "]";

  // A longer series continues from burn-in values 48, 49 and the innovation of 49.
  Stream rng2;
  double y[kSeriesCapacity];
  makeseries7(rng2, y, 3);
  const double next = gasdev(replay);
  EXPECT_EQ(y[2], 0.6 * d[48] * b[48] + next);
}

TEST(Processes, LogisticBurnInIsNineIteratesOfOneUniform) {
  Stream rng, replay;
  double x[kSeriesCapacity];
  makeseries11(rng, x, 20);
  double v = ran1(replay);
  for (int i = 1; i < 10; ++i) v = 4 * v * (1 - v);
  EXPECT_EQ(x[0], v);
  for (int t = 1; t < 20; ++t) EXPECT_EQ(x[t], 4 * x[t - 1] * (1 - x[t - 1])) << "x[" << t << "]";

  makeseries11(rng, x, 1);  // with n = 1 elements 1..9 keep the burn-in
  replay = Stream{};
  ran1(replay);  // the first call's draw
  v = ran1(replay);
  for (int i = 1; i < 10; ++i) {
    v = 4 * v * (1 - v);
    EXPECT_EQ(x[i], v) << "x[" << i << "]";
  }
  EXPECT_EQ(x[0], x[9]);
}

TEST(Processes, HenonBurnInAndTheNoisyVariant) {
  Stream r12, r13;
  double a[kSeriesCapacity], b[kSeriesCapacity];
  makeseries12(r12, a, 2);
  makeseries13(r13, b, 2);
  EXPECT_EQ(a[0], a[28]);
  EXPECT_EQ(a[1], a[29]);
  // x[2] and x[3] come from the start values x[0] = e/10, x[1] = e/3, which
  // the copies of x[28], x[29] have since overwritten.
  Stream replay;
  const double s0 = gasdev(replay) / 10, s1 = gasdev(replay) / 3;
  EXPECT_EQ(a[2], 1 + 0.3 * s0 - 1.4 * s1 * s1);
  EXPECT_EQ(a[3], 1 + 0.3 * s1 - 1.4 * a[2] * a[2]);
  for (int i = 4; i < 30; ++i)
    EXPECT_EQ(a[i], 1 + 0.3 * a[i - 2] - 1.4 * a[i - 1] * a[i - 1]) << "x[" << i << "]";
  // Model 13: the same map from the same two draws; only x[0..n-1] are
  // standardised, then noised in index order with the draws that follow.
  for (int i = 2; i < 30; ++i) EXPECT_EQ(b[i], a[i]) << "x[" << i << "]";
  double z[2] = {a[0], a[1]};
  testcore::normalise(z, 2);
  const double e0 = gasdev(r12), e1 = gasdev(r12);
  EXPECT_EQ(b[0], z[0] + 0.2 * e0);
  EXPECT_EQ(b[1], z[1] + 0.2 * e1);
}

TEST(Processes, MovingAveragesUseOnlyTheirLastTwoStartDraws) {
  struct Case {
    int model, start;
    double a;      // weight of the lagged term
    bool product;  // e1 e2 rather than e1^2 + e2^2
  };
  for (const Case c : {Case{2, 5, 0.6, false}, Case{3, 4, 0.8, true}}) {
    Stream rng, replay;
    double x[kSeriesCapacity];
    series_for(c.model)(rng, x, 6);
    std::vector<double> e(c.start + 6);
    for (double& v : e) v = gasdev(replay);
    for (int t = 0; t < 6; ++t) {
      const double e1 = e[c.start + t - 1], e2 = e[c.start + t - 2], now = e[c.start + t];
      const double want = c.product ? now + c.a * e1 * e2 : now + c.a * (e1 * e1 + e2 * e2);
      EXPECT_EQ(x[t], want) << "model " << c.model << ", x[" << t << "]";
    }
  }
}

TEST(Processes, ThresholdCases) {
  struct Step {
    double (*f)(double, double);
    double prev, d, want;
    const char* note;
  };
  const double below1 = std::nextafter(1.0, 0.0);
  const Step kSteps[] = {
      {sign_step, 0.0, 0.25, -0.75, "model 6: exactly 0 is not positive"},
      {sign_step, -0.0, 0.25, -0.75, "model 6: -0 is not positive"},
      {sign_step, 5e-324, 0.25, 1.25, "model 6: the least positive double"},
      {sign_step, -2.385, 0.25, -0.75, "model 6: negative"},
      {threshold_step, 1.0, 0.5, 0.2, "model 10: exactly 1 takes the upper regime"},
      {threshold_step, below1, 0.5, -0.5 * below1 + 0.5, "model 10: just below 1"},
      {threshold_step, 2.385, -1.0, -0.4, "model 10: above 1"},
      {threshold_step, -2.385, 0.5, 1.6925, "model 10: negative"},
  };
  for (const Step& s : kSteps) EXPECT_EQ(s.f(s.prev, s.d), s.want) << s.note;
}

TEST(Processes, HenonStartOutsideTheBasinDiverges) {
  // Stream starts whose second draw, e/3, puts x[1] outside the basin: the
  // map escapes to -inf inside the burn-in and the series is returned as is;
  // model 13's standardisation then divides by a NaN.
  struct Start {
    std::int32_t seed;
    double e1, e2;  // the two start draws
  };
  for (const Start s : {Start{-2451, -0.28653019487178938, 4.6055061028643447},
                        Start{-14740, -0.014316234656090518, -3.984923695315203}}) {
    Stream probe;
    probe.seed = s.seed;
    EXPECT_EQ(gasdev(probe), s.e1);
    EXPECT_EQ(gasdev(probe), s.e2);
    Stream r12, r13;
    r12.seed = r13.seed = s.seed;
    double a[kSeriesCapacity], b[kSeriesCapacity];
    makeseries12(r12, a, 100);
    makeseries13(r13, b, 100);
    for (int t = 0; t < 100; ++t) {
      EXPECT_TRUE(std::isinf(a[t]) && a[t] < 0) << "seed " << s.seed << ", x[" << t << "]";
      EXPECT_TRUE(std::isnan(b[t])) << "seed " << s.seed << ", x[" << t << "]";
    }
  }
}

// x[0], x[1] and x[n-1] of the first series from the fresh stream (seed -1),
// for the lengths the study uses. Source: tests/golden/power_oracle.py, an
// independent recomputation; model 0 also agrees with the published first
// two normal deviates of this stream (-0.8368538026, -0.1722799241).
struct Kat {
  int model, n;
  double x0, x1, last;
};
const Kat kFirstSeries[] = {
    {0, 100, -0.8368538025928062, -0.17227992407322446, 0.2523959785223919},
    {1, 100, 0.3879795054580072, 0.2108617460450153, -0.3248446967136811},
    {2, 100, 2.2376816546265728, -0.2716555801206568, -2.1484876299236744},
    {3, 100, 0.06504754690603681, 0.42469041319116285, -0.13105782143211836},
    {4, 100, -0.27965792273294426, 1.7933687137309373, 0.3862255478265671},
    {5, 100, 0.4613741239983327, 2.42066229900183, 1.1169888618644503},
    {6, 50, -1.0086942886971861, 0.8772660905508205, -0.2157388613001957},
    {7, 100, -0.8892362685982044, -0.43731018537914423, 0.018916397449815825},
    {8, 100, 1.8773007922574514, -3.8475262291095613, 0.8256190576998527},
    {9, 100, 0.5342369083067603, -0.8499736390286992, 0.3958120163555061},
    {10, 100, -0.9914248351326551, -1.1879634951474847, 0.17246030532638057},
    {11, 100, 0.4836447243985453, 0.9989300198400017, 0.04223649278933117},
    {12, 100, 0.8675960175905758, 0.09444709870336587, -0.6636403551250258},
    {13, 100, 1.2389072789167304, 0.4538823207832473, -1.0291969457780734},
};

TEST(Processes, FirstSeriesFromTheFreshStream) {
  for (const Kat& k : kFirstSeries) {
    Stream rng;
    double x[kSeriesCapacity];
    series_for(k.model)(rng, x, k.n);
    EXPECT_EQ(x[0], k.x0) << "model " << k.model;
    EXPECT_EQ(x[1], k.x1) << "model " << k.model;
    EXPECT_EQ(x[k.n - 1], k.last) << "model " << k.model;
  }
}

}  // namespace
