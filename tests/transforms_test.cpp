// Known answers for the marginal transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testcore/transforms.h"

using namespace testcore;

namespace {

struct Case {
  int code;  // the Trans argument as given on the command line (low 8 bits count)
  std::vector<double> in, out;
  double tol;
  const char* note;
};

const Case kCases[] = {
    {110, {2, 4, 6}, {1, 2, 3}, 1e-15, "variance 4: the mean is divided, not removed"},
    {110, {1, -1, 1, -1}, {0.8660254037844387, -0.8660254037844387, 0.8660254037844387, -0.8660254037844387}, 1e-15, "variance 4/3"},
    {366, {2, 4, 6}, {1, 2, 3}, 1e-15, "366 & 0xFF is 'n'"},
    {117, {3, 1, 3, 2}, {0.6, 0.2, 0.8, 0.4}, 0, "ties ranked by position"},
    {373, {3, 1, 3, 2}, {0.6, 0.2, 0.8, 0.4}, 0, "373 & 0xFF is 'u'"},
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
