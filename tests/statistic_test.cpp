// The plain statistic: hand-computable rows and an independent recomputation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "orvith/plain/rng.h"
#include "orvith/plain/settings.h"
#include "orvith/plain/statistic.h"

using namespace testcore;

namespace {

// Checks the plain statistic J - 2W for the Gaussian, Cauchy and double exponential kernels, on
// inputs whose answer follows by hand and against a second computation from the definition. The
// tests share one mutable shape, so each calls set() before sized(), which adds the series length
// for a single call. A statistic function then writes one value per bandwidth into Q. Q is often
// prefilled with 99 to show that every entry is really written.
const ShapedStatisticFn kAll[] = {sqdist_gauss, sqdist_cauchy, sqdist_doubexp};

// The shape of the cases below: set() gives M, L and Nh, sized() the length.
Shape shape;
// N stays 0 here; sized() fills it in a copy, so one shape can serve series of different lengths.
void set(int m, int l, int nh) { shape = Shape{0, m, l, nh}; }
Shape sized(int n) {
  Shape s = shape;
  s.N = n;
  return s;
}

TEST(Statistic, ConstantSeriesGivesMinusOne) {
  set(3, 1, 3);
  const std::vector<double> x(7, 2.385), h = {2.0, 1.0, 0.5};
  for (ShapedStatisticFn f : kAll) {
    std::vector<double> Q(3, 99.0);
    f(Q.data(), x.data(), sized(7), h.data());
    for (double q : Q) EXPECT_NEAR(q, -1.0, 1e-14);
  }
  set(1, 1, 1);
  // With one value the only kernel term is K(0) = 1, so J = 1, W = 1 and the result is -1 with no
  // rounding, hence the exact comparison.
  const double one = 2.385, h1 = 0.7;
  for (ShapedStatisticFn f : kAll) {
    double q = 99.0;
    f(&q, &one, sized(1), &h1);
    EXPECT_EQ(q, -1.0);
  }
}

TEST(Statistic, TwoValuesOneDelayVector) {
  set(2, 1, 1);
  // The single delay vector pairs only with itself, so J = 1. Both values have the mean kernel (1
  // + K(2)) / 2, so W is its square and J - 2W = 1 - (1 + K(2))^2 / 2. For Cauchy K(2) = 1 / (1 +
  // 4) = 0.2, giving 1 - 1.44 / 2 = 0.28.
  const double x[] = {0.0, 2.0}, h = 1.0;
  const struct { ShapedStatisticFn f; double want; } kRows[] = {
      {sqdist_gauss, 1 - std::pow(1 + std::exp(-1.0), 2) / 2},
      {sqdist_doubexp, 1 - std::pow(1 + std::exp(-0.5), 2) / 2},
      {sqdist_cauchy, 0.28},
  };
  for (const auto& r : kRows) {
    double q = 0;
    r.f(&q, x, sized(2), &h);
    EXPECT_NEAR(q, r.want, 1e-15);
  }
}

TEST(Statistic, NoDelayVectorsGivesZeros) {
  set(3, 2, 2);
  // Four values with M = 3 and L = 2 leave 4 - 2 * 2 = 0 delay vectors; the averages over them
  // must not become 0/0.
  const std::vector<double> x = {1.5, -0.25, 3.0, 0.75}, h = {1.0, 0.5};
  for (ShapedStatisticFn f : kAll) {
    std::vector<double> Q(2, 99.0);
    f(Q.data(), x.data(), sized(4), h.data());
    EXPECT_EQ(Q, (std::vector<double>{0.0, 0.0}));
  }
}

TEST(Statistic, ZeroAndNegativeBandwidths) {
  set(2, 1, 3);
  const std::vector<double> x = {0.3, -1.2, 2.385, 0.9, -0.4};
  const std::vector<double> h = {1.0, 0.0, -1.0};
  for (ShapedStatisticFn f : kAll) {
    std::vector<double> Q(3);
    f(Q.data(), x.data(), sized(5), h.data());
    EXPECT_FALSE(std::isnan(Q[0]));
    EXPECT_TRUE(std::isnan(Q[1]));  // 0/0 on the diagonal
    // The double exponential divides |d| by 4h, so a negative h turns its decay into growth.
    if (f != ShapedStatisticFn{sqdist_doubexp}) {
      EXPECT_EQ(Q[2], Q[0]);  // only h^2 enters
    }
  }
}

TEST(Statistic, OneDimensionIsOrderFree) {
  set(1, 1, 2);
  // With M = 1 a permutation only reorders the sums, so the results may differ by rounding alone.
  const std::vector<double> x = {0.3, -1.2, 2.385, 0.9, -0.4, 1.7}, h = {1.5, 0.6};
  std::vector<double> y = {x[3], x[5], x[0], x[2], x[4], x[1]};
  for (ShapedStatisticFn f : kAll) {
    std::vector<double> a(2), b(2);
    f(a.data(), x.data(), sized(6), h.data());
    f(b.data(), y.data(), sized(6), h.data());
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(a[k], b[k], 1e-15);
  }
}

// J - 2W from its definition, written independently of the library's loops.
double by_definition(char ker, const std::vector<double>& x, int m, int l, double h) {
  auto K = [&](double d) {
    switch (ker) {
      case 'g': return std::exp(-d * d / (4 * h * h));
      case 'd': return std::exp(-std::fabs(d) / (4 * h));
      default: return 1 / (1 + d * d / (h * h));
    }
  };
  // For example n = 23, m = 3, l = 2 gives 19 delay vectors. The means in c1 still run over all 23
  // values, while J and W average over the 19.
  const int n = static_cast<int>(x.size()), nvec = n - (m - 1) * l;
  std::vector<double> c1(n, 0.0);
  for (int t = 0; t < n; ++t)
    for (int s = 0; s < n; ++s) c1[t] += K(x[t] - x[s]) / n;
  double J = 0, W = 0;
  for (int i = 0; i < nvec; ++i) {
    double w = 1;
    for (int c = 0; c < m; ++c) w *= c1[i + c * l];
    W += w / nvec;
    for (int j = 0; j < nvec; ++j) {
      double kap = 1;
      for (int c = 0; c < m; ++c) kap *= K(x[i + c * l] - x[j + c * l]);
      J += kap / (double(nvec) * nvec);
    }
  }
  return J - 2 * W;
}

TEST(Statistic, MatchesTheDefinitionForEveryEmbedding) {
  Stream rng;
  std::vector<double> x(23);
  for (double& v : x) v = gasdev(rng);
  const std::vector<double> h = {1.7, 0.45};
  const struct { char ker; ShapedStatisticFn f; } kKernels[] = {
      {'g', sqdist_gauss}, {'c', sqdist_cauchy}, {'d', sqdist_doubexp}};
  for (const auto& kk : kKernels)
    for (int m = 1; m <= 3; ++m)
      for (int l = 1; l <= 2; ++l) {
        set(m, l, 2);
        std::vector<double> Q(2);
        kk.f(Q.data(), x.data(), sized(23), h.data());
        for (int k = 0; k < 2; ++k)
          EXPECT_NEAR(Q[k], by_definition(kk.ker, x, m, l, h[k]), 1e-13)
              << kk.ker << " M " << m << " L " << l << " k " << k;
      }
}

TEST(Statistic, NanInTheSeriesPoisonsEveryEntry) {
  set(2, 1, 2);
  // Each value's mean kernel sums over the whole series, so one NaN reaches every product in W,
  // even for delay vectors that don't contain it.
  const std::vector<double> x = {0.3, NAN, 2.385, 0.9}, h = {1.0, 0.5};
  for (ShapedStatisticFn f : kAll) {
    std::vector<double> Q(2);
    f(Q.data(), x.data(), sized(4), h.data());
    EXPECT_TRUE(std::isnan(Q[0]) && std::isnan(Q[1]));
  }
}

TEST(Statistic, KernelLetters) {
  EXPECT_EQ(shaped_statistic_for('g'), ShapedStatisticFn{sqdist_gauss});
  EXPECT_EQ(shaped_statistic_for('c'), ShapedStatisticFn{sqdist_cauchy});
  EXPECT_EQ(shaped_statistic_for('d'), ShapedStatisticFn{sqdist_doubexp});
  // Letters are case-sensitive, and an unknown one yields a null pointer rather than a default
  // kernel.
  EXPECT_EQ(shaped_statistic_for('G'), nullptr);
}

}  // namespace
