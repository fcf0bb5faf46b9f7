// Argument reading, start-up checks and the bandwidth grid.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "cli/positional_reading.h"
#include "orvith/checks.h"
#include "orvith/plain/settings.h"

using namespace testcore;
using orvith::detail::check_settings;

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
      // Positive finite, but the kernel's scale is 0, subnormal or infinite.
      {[](TestSettings& s) { s.hmax = 1e-310; }, "hmax must lie between 2^-512 (about 7.46e-155) and 2^510 "
                                                 "(about 3.35e+153) for the Gaussian kernel, so that its "
                                                 "scale 4h^2 and the scale's reciprocal are finite normal "
                                                 "numbers; got 1e-310"},
      {[](TestSettings& s) { s.hmin = 1e-200; s.hmax = 1e200; }, "hmin must lie between"},
      {[](TestSettings& s) { s.hmin = 1e-155; }, "hmin must"},  // 4h^2 subnormal, 1/(4h^2) infinite
      {[](TestSettings& s) { s.hmin = 1e200; }, "hmin must"},   // 4h^2 infinite
      {[](TestSettings& s) { s.Ker = 'c'; s.hmax = 1e155; }, "hmax must lie between 2^-511 (about 1.49e-154) "
                                                             "and 2^511 (about 6.7e+153) for the Cauchy kernel"},
      {[](TestSettings& s) { s.Ker = 'd'; s.hmin = 1e-309; }, "hmin must lie between 2^-1022 (about 2.23e-308) "
                                                              "and 2^1020 (about 1.12e+307) for the double "
                                                              "exponential"},
      {[](TestSettings& s) { s.Ker = 'd'; s.hmin = 4.9e-324; }, "hmin must lie between 2^-1022"},  // subnormal h
  };
  for (const auto& b : kBad) {
    TestSettings s = ok;
    b.edit(s);
    EXPECT_EQ(check_settings(s).rfind(b.begins, 0), 0u) << b.begins << ": " << check_settings(s);
  }
  // Extreme but usable: the double-exponential scale 4h stays normal where
  // the Gaussian 4h^2 would not; one bandwidth is hmax alone.
  const struct { char Ker; double hmin, hmax; int Nh; } kGood[] = {
      {'d', 1e-200, 1e200, 5}, {'c', 1e-150, 1e150, 3}, {'g', 1e-150, 1e150, 7}, {'g', 1e-310, 1.0, 1},
  };
  for (const auto& g : kGood) {
    TestSettings s = ok;
    s.Ker = g.Ker;
    s.hmin = g.hmin;
    s.hmax = g.hmax;
    s.Nh = g.Nh;
    EXPECT_EQ(check_settings(s), "") << g.Ker << " " << g.hmin << " " << g.hmax;
  }
}

TEST(CheckSettings, BandwidthRangeEndsAreExact) {
  // Each end of a kernel's range is accepted, the next double beyond it
  // refused: there h, the scale or its reciprocal leaves the normal numbers.
  const struct { char Ker; int lo, hi; } kRanges[] = {{'g', -512, 510}, {'c', -511, 511}, {'d', -1022, 1020}};
  for (const auto& r : kRanges) {
    const double lo = std::ldexp(1.0, r.lo), hi = std::ldexp(1.0, r.hi);
    const struct { double h; bool ok; } kEnds[] = {
        {lo, true}, {hi, true}, {std::nextafter(lo, 0.0), false}, {std::nextafter(hi, INFINITY), false}};
    for (const auto& e : kEnds) {
      TestSettings s;
      s.Ker = r.Ker;
      s.Nh = 1;
      s.hmax = e.h;
      EXPECT_EQ(check_settings(s).empty(), e.ok) << r.Ker << " " << e.h << ": " << check_settings(s);
    }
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
  // The default grid to the last bit, as the programs list it.
  std::vector<double> h(5);
  makegrid(h.data(), 5, 0.5, 2.0);
  EXPECT_EQ(h, (std::vector<double>{2.0, 1.4142135623730951, 1.0, 0.7071067811865476, 0.5}));
}

TEST(Makegrid, ExtremeSettingsStayBetweenHminAndHmax) {
  // Where hmin / hmax under- or overflows, or is subnormal, the grid is
  // still geometric, positive and finite, from hmax to hmin exactly.
  const struct { int Nh; double hmin, hmax, middle; } kCases[] = {
      {5, 1e-200, 1e200, 1.0},        // the ratio underflows to 0
      {5, 1e200, 1e-200, 1.0},        // ... and overflows to infinity
      {3, 1e-310, 1.0, 1e-155},       // subnormal hmin: subnormal ratio
      {3, 1.0, 1e-310, 1e-155},
      {3, DBL_MAX, DBL_MIN, 2.0},     // the ratio overflows; DBL_MAX DBL_MIN is about 4
      {3, 1e-300, 1e10, 1e-145},      // the ratio is subnormal
      {1001, 1e-300, 1e300, 1.0},
      {3, 1e-150, 1e150, 1.0},        // an ordinary ratio of 1e-300
  };
  for (const auto& c : kCases) {
    std::vector<double> h(c.Nh);
    makegrid(h.data(), c.Nh, c.hmin, c.hmax);
    char note[64];
    std::snprintf(note, sizeof note, "Nh %d hmin %g hmax %g", c.Nh, c.hmin, c.hmax);
    EXPECT_EQ(h.front(), c.hmax) << note;
    EXPECT_EQ(h.back(), c.hmin) << note;
    EXPECT_NEAR(h[c.Nh / 2] / c.middle, 1.0, 1e-9) << note;
    for (int k = 0; k < c.Nh; ++k) {
      EXPECT_TRUE(std::isfinite(h[k]) && h[k] > 0) << note << " k " << k;
      EXPECT_GE(h[k], std::min(c.hmin, c.hmax)) << note << " k " << k;
      EXPECT_LE(h[k], std::max(c.hmin, c.hmax)) << note << " k " << k;
      if (k > 0) {
        EXPECT_EQ(h[k] < h[k - 1], c.hmin < c.hmax) << note << " k " << k;
      }
    }
  }
}

}  // namespace
