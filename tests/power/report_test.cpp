// A block of the report and of the tidy table, byte for byte; the Wilson
// intervals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "orvith/options.h"
#include "orvith/settings.h"
#include "orvith_power/report.h"
#include "orvith/power/wilson.h"

using namespace orvith_power;
using orvith::PowerRecord;

namespace {

// A block of one process: settings, the overall power, then per level the
// bandwidths' own.
std::vector<PowerRecord> rows(int model, char Ker, char Trans, int N, double hmin, double hmax,
                              int Nsim, int B, int M, int L, int overall,
                              const std::vector<double>& h, const std::vector<int>& own,
                              double alpha = 0.05) {
  // The number of bandwidths is taken from h, and own is indexed alongside it, so own needs at
  // least as many entries. Fields not set here keep the defaults of PowerRecord, which the table
  // test expects to print as 0.
  std::vector<PowerRecord> v;
  for (std::size_t k = 0; k < h.size(); ++k) {
    PowerRecord r;
    r.model = model;
    r.name = "sign AR(1)";
    r.kernel = orvith::detail::kernel_of(Ker);
    // The cast keeps codes above 127 from turning negative where char is signed.
    r.transform = orvith::transform_of_code(static_cast<unsigned char>(Trans));
    r.n = N;
    r.nbandwidths = static_cast<int>(h.size());
    r.hmin = hmin;
    r.hmax = hmax;
    r.nsim = Nsim;
    r.reps = B;
    r.dim = M;
    r.lag = L;
    r.alpha = alpha;
    r.bandwidth = h[k];
    r.rejections_h = own[k];
    // Without the cast the integer division would give 0 for any count below Nsim; 3 of 12 should
    // give 0.25.
    r.power_h = static_cast<double>(own[k]) / Nsim;
    // The overall count belongs to the whole block and is repeated in each bandwidth's row.
    r.rejections = overall;
    r.power = static_cast<double>(overall) / Nsim;
    v.push_back(r);
  }
  return v;
}

// The 70 are 68 visible characters and the line ends before and after them.
TEST(Report, HeaderIsSeventyCharacters) { EXPECT_EQ(std::strlen(kReportHeader), 70u); }

TEST(Report, BlockLayoutAndColumns) {
  // The hmin just below 0.5 shows the rounding to six decimals: it prints as 0.500000. The powers
  // are 9/12 overall and 3/12, 6/12 and 4/12 by bandwidth, in the order given.
  const auto r = rows(6, 'c', 'u', 50, 0.49999999999999994, 2.0, 12, 40, 2, 3, 9, {2.0, 1.0, 0.5},
                      {3, 6, 4});
  EXPECT_EQ(report_block(r, 'u', false),
            "\nOverall power: 0.750000\n"
            "\nModel Kernel Transform N Nh minh maxh Nsim B M L Power h[i] Power[i]\n"
            "6 c u 50 3 0.500000 2.000000 12 40 2 3 0.750000 2.000000 0.250000\n"
            "6 c u 50 3 0.500000 2.000000 12 40 2 3 0.750000 1.000000 0.500000\n"
            "6 c u 50 3 0.500000 2.000000 12 40 2 3 0.750000 0.500000 0.333333\n");
}

TEST(Report, SeveralLevelsGiveOneBlockEach) {
  auto r = rows(0, 'g', 'n', 100, 0.5, 2.0, 4, 20, 3, 1, 1, {2.0}, {2}, 0.05);
  const auto r2 = rows(0, 'g', 'n', 100, 0.5, 2.0, 4, 20, 3, 1, 0, {2.0}, {1}, 0.01);
  // The rows of both levels go in as one list, and the block is split where alpha changes: 1 of 4
  // overall at 0.05, then 0 of 4 at 0.01.
  r.insert(r.end(), r2.begin(), r2.end());
  EXPECT_EQ(report_block(r, 'n', true), std::string("\nOverall power at level 0.05: 0.250000\n") + kReportHeader +
                                       "0 g n 100 1 0.500000 2.000000 4 20 3 1 0.250000 2.000000 0.500000\n" +
                                       "\nOverall power at level 0.01: 0.000000\n" + kReportHeader +
                                       "0 g n 100 1 0.500000 2.000000 4 20 3 1 0.000000 2.000000 0.250000\n");
}

TEST(Report, TransformCodeZeroPrintsItsByte) {
  const auto r = rows(13, 'g', '\0', 20, 2.0, 2.0, 1, 1, 3, 1, 0, {2.0}, {0});
  // The zero byte is added as a counted string, because a plain literal would end at it and drop
  // the rest of the row.
  const std::string want = std::string("\nOverall power: 0.000000\n") + kReportHeader + "13 g " +
                           std::string(1, '\0') + " 20 1 2.000000 2.000000 1 1 3 1 0.000000 2.000000 0.000000\n";
  EXPECT_EQ(report_block(r, '\0', false), want);
}

TEST(Report, TsvRowsInShortestForm) {
  // Here the same hmin keeps all its digits, unlike in the report, and transform code 0 is written
  // as the digit 0 rather than as a raw byte.
  auto r = rows(6, 'c', '\0', 50, 0.49999999999999994, 2.0, 12, 40, 2, 3, 9,
                {2.0, 0.7071067811865476}, {3, 4});
  // Changing these two fields in the second row alone shows where they land: the 18th and the 23rd
  // of 24 columns, just before the seed, 7.
  r[1].power_h_lo = 0.1;
  r[1].not_a_number = 2;
  EXPECT_EQ(tsv_rows(r, '\0', 7),
            "6\tc\t0\t50\t2\t0.49999999999999994\t2\t12\t40\t2\t3\t2\t0.25\t0.75"
            "\tsign AR(1)\t0.05\t3\t0\t0\t9\t0\t0\t0\t7\n"
            "6\tc\t0\t50\t2\t0.49999999999999994\t2\t12\t40\t2\t3\t0.7071067811865476\t0.3333333333333333\t0.75"
            "\tsign AR(1)\t0.05\t4\t0.1\t0\t9\t0\t0\t2\t7\n");
  // The header names as many columns as a row has.
  const std::string header = tsv_header();
  EXPECT_EQ(static_cast<int>(std::count(header.begin(), header.end(), '\t')) + 1, kTsvFields);
}

TEST(Wilson, EndsAndAKnownInterval) {
  // At 0 and n the outer ends are exactly 0 and 1; the inner ends are
  // z^2 / (n + z^2) away from them.
  const double z2 = 1.959963984540054 * 1.959963984540054;
  for (const int n : {1, 20, 1000}) {
    // For n = 20 the inner ends are about 3.84 / 23.84 = 0.161 away from 0 and 1, so even no
    // rejections at all leave a wide interval.
    const Interval none = wilson95(0, n), all = wilson95(n, n);
    // The outer ends are compared exactly, so a rounding error that left a tiny negative number or
    // a value just under 1 would fail.
    EXPECT_EQ(none.lo, 0.0);
    EXPECT_EQ(all.hi, 1.0);
    EXPECT_NEAR(none.hi, z2 / (n + z2), 1e-15) << n;
    EXPECT_NEAR(all.lo, n / (n + z2), 1e-15) << n;
  }
  // 50 of 1000: the score interval, computed apart in Python.
  const Interval mid = wilson95(50, 1000);
  // The interval is not centred on 0.05: it reaches about 0.012 below and 0.015 above.
  EXPECT_NEAR(mid.lo, 0.03813026239274882, 1e-15);
  EXPECT_NEAR(mid.hi, 0.06531382024425081, 1e-15);
  // Symmetric about 1/2, and the point estimate inside.
  const Interval a = wilson95(3, 10), b = wilson95(7, 10);
  // Swapping rejections and non-rejections, 3 of 10 against 7 of 10, must mirror the interval.
  EXPECT_NEAR(a.lo, 1 - b.hi, 1e-15);
  EXPECT_LT(a.lo, 0.3);
  EXPECT_GT(a.hi, 0.3);
}

}  // namespace
