// Argument reading, start-up checks and the bandwidth grid.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "testcore/settings.h"

using namespace testcore;

namespace {

TEST(ReadArgument, IntegersRealsAndCodes) {
  const struct { const char* arg; int i; double r; } kCases[] = {
      {"42", 42, 42.0},        {"  -3", -3, -3.0},   {"+7x", 7, 7.0},
      {"2.75", 2, 2.75},       {"-1.5e-3", -1, -1.5e-3}, {"abc", 0, 0.0},
      {"", 0, 0.0},            {"99999999999", INT_MAX, 99999999999.0},
      {"-99999999999", INT_MIN, -99999999999.0}};
  for (const auto& c : kCases) {
    EXPECT_EQ(read_int(c.arg), c.i) << c.arg;
    EXPECT_EQ(read_real(c.arg), c.r) << c.arg;
  }
  EXPECT_EQ(read_trans("110"), 'n');
  EXPECT_EQ(read_trans("366"), 'n');
  EXPECT_EQ(read_trans("373"), 'u');
  EXPECT_EQ(read_trans("355"), 'c');
  EXPECT_EQ(read_trans("n"), '\0');  // a letter is not a number
}

TEST(CheckSettings, RefusesValuesOutsideTheirRanges) {
  const TestSettings ok;
  EXPECT_EQ(check_settings(ok), "");
  TestSettings one = ok;
  one.Nh = 1;
  one.hmin = 3.0;  // larger than hmax is allowed
  EXPECT_EQ(check_settings(one), "");
  const struct { void (*edit)(TestSettings&); const char* begins; } kBad[] = {
      {[](TestSettings& s) { s.M = 0; }, "M must"},
      {[](TestSettings& s) { s.L = -2; }, "L must"},
      {[](TestSettings& s) { s.Ker = 'G'; }, "Ker must"},
      {[](TestSettings& s) { s.B = 0; }, "B must"},
      {[](TestSettings& s) { s.Nh = 0; }, "Nh must"},
      {[](TestSettings& s) { s.hmin = 0.0; }, "hmin must"},
      {[](TestSettings& s) { s.hmin = INFINITY; }, "hmin must"},
      {[](TestSettings& s) { s.hmax = -1.0; }, "hmax must"},
      {[](TestSettings& s) { s.hmax = NAN; }, "hmax must"},
  };
  for (const auto& b : kBad) {
    TestSettings s = ok;
    b.edit(s);
    EXPECT_EQ(check_settings(s).rfind(b.begins, 0), 0u) << b.begins << ": " << check_settings(s);
  }
}

TEST(DelayVectors, NoOverflow) {
  EXPECT_EQ(delay_vectors(100, 3, 1), 98);
  EXPECT_EQ(delay_vectors(5, 3, 2), 1);
  EXPECT_EQ(delay_vectors(10, INT_MAX, INT_MAX), 10 - static_cast<std::int64_t>(INT_MAX - 1) * INT_MAX);
}

TEST(Makegrid, GeometricFromHmaxToHmin) {
  const struct { int Nh; double hmin, hmax; std::vector<double> want; double tol; } kCases[] = {
      {5, 0.5, 2.0, {2.0, 1.4142135623730951, 1.0, 0.7071067811865476, 0.5}, 1e-15},
      {2, 0.5, 2.0, {2.0, 0.5}, 0},
      {3, 2.0, 0.5, {0.5, 1.0, 2.0}, 1e-15},
      {4, 1.25, 1.25, {1.25, 1.25, 1.25, 1.25}, 0},
      {1, 0.5, 2.0, {2.0}, 0},  // a single bandwidth is hmax
  };
  for (const auto& c : kCases) {
    std::vector<double> h(c.Nh);
    makegrid(h.data(), c.Nh, c.hmin, c.hmax);
    EXPECT_EQ(h[0], c.hmax);
    for (int k = 0; k < c.Nh; ++k) EXPECT_NEAR(h[k], c.want[k], c.tol) << "Nh " << c.Nh << " k " << k;
  }
}

}  // namespace
