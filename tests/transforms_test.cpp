// Known answers for the marginal transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "orvith/plain/transforms.h"

using namespace testcore;

namespace {

struct Case {
  int code;  // the Trans argument as given on the command line (low 8 bits count)
  std::vector<double> in, out;
  double tol;
  const char* note;
};

const Case kCases[] = {
    {110, {2, 4, 6}, {-1, 0, 1}, 1e-15, "variance 4: the mean 4 is removed"},
    {110, {1, -1, 1, -1}, {0.8660254037844387, -0.8660254037844387, 0.8660254037844387, -0.8660254037844387}, 1e-15, "variance 4/3"},
    {366, {2, 4, 6}, {-1, 0, 1}, 1e-15, "366 & 0xFF is 'n'"},
    {117, {3, 1, 3, 2}, {0.7, 0.2, 0.7, 0.4}, 0, "the two 3s share the mid-rank 2.5"},
    {373, {3, 1, 3, 2}, {0.7, 0.2, 0.7, 0.4}, 0, "373 & 0xFF is 'u'"},
    {117, {0, 1, 1, 0, 1}, {0.25, 4.0 / 6, 4.0 / 6, 0.25, 4.0 / 6}, 0, "mid-ranks 0.5 and 3"},
    {117, {2, 2, 2}, {0.5, 0.5, 0.5}, 0, "all tied: the middle score"},
    {117, {-0.0, 0.0, 1}, {0.375, 0.375, 0.75}, 0, "-0 ties with +0"},
    {99, {0, 1, 1, 0, 1}, {-1.157473957441641, 0.6682679009089126, 0.6682679009089126, -1.157473957441641, 0.6682679009089126}, 1e-12, "tied Cauchy scores tan(-pi/4), tan(pi/6), then normalise"},
    {117, {2.385}, {0.5}, 0, "one value"},
    {99, {5, 1, 4, 2, 3}, {1.3416407864998738, -1.3416407864998738, 0.4472135954999579, -0.4472135954999579, 0}, 1e-12, "cauchy scores, then normalise"},
    {355, {10, 30, 20}, {-1, 1, 0}, 1e-12, "355 & 0xFF is 'c'"},
    {97, {-1.5, 0, 2, -0.5}, {1.5 / std::sqrt(5.0 / 6.0), 0, 2 / std::sqrt(5.0 / 6.0), 0.5 / std::sqrt(5.0 / 6.0)}, 1e-14, "absol, then normalise"},
    {0, {2.385, -1, 7}, {2.385, -1, 7}, 0, "code 0 (a letter argument) selects nothing"},
    {'g', {2.385, -1, 7}, {2.385, -1, 7}, 0, "any other letter selects nothing"},
};

TEST(Transform, KnownAnswers) {
  for (const Case& c : kCases) {
    std::vector<double> x = c.in;
    transform(static_cast<char>(c.code & 0xFF), x.data(), static_cast<int>(x.size()));
    ASSERT_EQ(x.size(), c.out.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (c.tol == 0)
        EXPECT_EQ(x[i], c.out[i]) << c.note << ", index " << i;
      else
        EXPECT_NEAR(x[i], c.out[i], c.tol) << c.note << ", index " << i;
    }
  }
}

TEST(Transform, CauchyScoresAndOneValueCases) {
  std::vector<double> x = {5, 1, 4, 2, 3};
  cauchy(x.data(), 5);
  const double want[] = {1.7320508075688772, -1.7320508075688772, 0.5773502691896258,
                         -0.5773502691896258, 0};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(x[i], want[i], 1e-12) << i;

  std::vector<double> y = {2, 4, 6};
  normalise(y.data(), 3);  // on its own (model 13, after 'a' and 'c') it divides and keeps the mean
  EXPECT_EQ(y, (std::vector<double>{1, 2, 3}));

  double one = 2.385;
  transform('c', &one, 1);  // cauchy gives 0, then normalise divides 0 by NaN
  EXPECT_TRUE(std::isnan(one));
  one = 2.385;
  normalise(&one, 1);
  EXPECT_TRUE(std::isnan(one));
}

TEST(Transform, AbsolClearsTheSignOfZero) {
  std::vector<double> x = {-1.5, -0.0, 2};
  absol(x.data(), 3);
  EXPECT_EQ(x[0], 1.5);
  EXPECT_FALSE(std::signbit(x[1]));
  EXPECT_EQ(x[2], 2);
}

TEST(Transform, RankScoresDependOnTheValueAndTheMultisetAlone) {
  // Transforming a permutation of a tied series gives the same permutation
  // of its transform, bit for bit: ties carry no trace of their time order.
  // Without ties the scores are (rank + 1) / (n + 1) exactly.
  const std::vector<double> tied = {2, 0, 1, 2, 2, 0, 5, 1, 2, 0, 0, 1};
  std::vector<double> distinct(12);
  for (int i = 0; i < 12; ++i) distinct[i] = std::sin(7.0 * i);
  const int n = 12;
  for (const char code : {'u', 'c'})
    for (const std::vector<double>* x : {&tied, static_cast<const std::vector<double>*>(&distinct)}) {
      std::vector<double> tx = *x;
      transform(code, tx.data(), n);
      for (int shift : {1, 5}) {
        std::vector<double> y(n), ty(n);
        for (int i = 0; i < n; ++i) y[i] = (*x)[(i * shift + 3) % n];  // a permutation
        ty = y;
        transform(code, ty.data(), n);
        for (int i = 0; i < n; ++i) EXPECT_EQ(ty[i], tx[(i * shift + 3) % n]) << code << " " << i;
      }
      if (code == 'u' && x == &distinct)
        for (int i = 0; i < n; ++i) {
          int rank = 0;
          for (double v : distinct) rank += v < distinct[i];
          EXPECT_EQ(tx[i], (rank + 1.0) / (n + 1.0)) << i;
        }
    }
}

TEST(Transform, StandardisingDependsOnTheMultisetAndNotOnScaleOrShift) {
  // Values one apart in the 15th digit, and a series far from 0 whose
  // values are multiples of 2^-10 (the shift exact): a permutation of the
  // series gives the same permutation of its transform, bit for bit, and a
  // power-of-two scale gives the same transform; under 'n' a shift moves
  // the values' differences by rounding only.
  const double a = 1, b = 1.000000000000001;
  const std::vector<double> near = {a, b, b, a, b, b, a, b};
  std::vector<double> far(9);
  for (int i = 0; i < 9; ++i) far[i] = std::round(1024 * std::sin(3.0 * i)) / 1024 + 1e12;
  for (const char code : {'n', 'a', 'c'})
    for (const std::vector<double>* x : {&near, static_cast<const std::vector<double>*>(&far)}) {
      const int n = static_cast<int>(x->size());
      std::vector<double> tx = *x;
      transform(code, tx.data(), n);
      std::vector<double> perm(n), scaled(n);
      for (int i = 0; i < n; ++i) perm[i] = (*x)[(5 * i + 2) % n];
      for (int i = 0; i < n; ++i) scaled[i] = std::ldexp((*x)[i], -400);
      transform(code, perm.data(), n);
      transform(code, scaled.data(), n);
      for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(std::isfinite(tx[i])) << code << " " << i;
        EXPECT_EQ(perm[i], tx[(5 * i + 2) % n]) << code << " " << i;
        EXPECT_EQ(scaled[i], tx[i]) << code << " " << i;
      }
    }
  std::vector<double> here(9), there = far;
  for (int i = 0; i < 9; ++i) here[i] = far[i] - 1e12;
  transform('n', here.data(), 9);
  transform('n', there.data(), 9);
  for (int i = 1; i < 9; ++i) EXPECT_NEAR(there[i] - there[0], here[i] - here[0], 1e-12) << i;
}

TEST(InsertionSort, SortsAndRanksStably) {
  std::vector<double> X = {3, 1, 3, 2};
  std::vector<int> S(4);
  InsertionSort(X.data(), S.data(), 4);
  EXPECT_EQ(X, (std::vector<double>{1, 2, 3, 3}));
  EXPECT_EQ(S, (std::vector<int>{2, 0, 3, 1}));

  // Ranks of a longer tied series are a permutation, equal values by position.
  std::vector<double> Y = {0.5, -2, 0.5, 7, -2, 0.5, 3.25, -2};
  const std::vector<double> orig = Y;
  std::vector<int> R(Y.size());
  InsertionSort(Y.data(), R.data(), static_cast<int>(Y.size()));
  for (std::size_t i = 0; i < orig.size(); ++i) {
    int rank = 0;
    for (std::size_t j = 0; j < orig.size(); ++j)
      rank += orig[j] < orig[i] || (orig[j] == orig[i] && j < i);
    EXPECT_EQ(R[i], rank) << i;
  }
}

}  // namespace
