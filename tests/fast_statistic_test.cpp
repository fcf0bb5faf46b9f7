// The fast statistic against the reference sqdist_*: both paths, every
// kernel, M, L, several grids, short and long series, parts, on every
// instruction set this processor runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "orvith/engine/fast_kernels.h"
#include "orvith/engine/fast_statistic.h"
#include "orvith/plain/rng.h"
#include "orvith/plain/settings.h"
#include "orvith/plain/statistic.h"
#include "tests/each_target.h"

using namespace testcore;

namespace {

// The shape of the case being run: a case sets M, L and Nh, and each call
// passes shape_of(its length).
int M = 1, L = 1, Nh = 1;
Shape shape_of(int n) { return Shape{n, M, L, Nh}; }

struct Grid {
  int nh;
  double hmin, hmax;
  const char* note;
};
const Grid kGrids[] = {
    {5, 0.5, 2.0, "default: scales in ratio 2 (Gaussian) and sqrt 2 (double exponential)"},
    {3, 0.3, 1.7, "no power-of-two ratios: every bandwidth exponentiated"},
    {9, 0.25, 4.0, "more bandwidths than the specialised loops take"},
    {1, 1.3, 1.3, "one bandwidth"},
};

double kernel(char ker, double d, double h) {
  switch (ker) {
    case 'g': return std::exp(-d * d / (4 * h * h));
    case 'c': return 1 / (1 + d * d / (h * h));
    default: return std::exp(-std::fabs(d) / (4 * h));
  }
}

// |J| + 2 |W| for bandwidth h, where the statistic is J - 2 W: the size of
// the terms, against which rounding is measured (J - 2 W may be a difference
// of close numbers).
double term_size(char ker, const std::vector<double>& x, double h, double Q) {
  const int n = static_cast<int>(x.size()), nvec = n - (M - 1) * L;
  if (nvec < 1) return 1.0;
  std::vector<double> c1(n, 0.0);
  for (int t = 0; t < n; ++t)
    for (int j = 0; j < n; ++j) c1[t] += kernel(ker, x[t] - x[j], h) / n;
  double W = 0;
  for (int i = 0; i < nvec; ++i) {
    double w = 1;
    for (int l = 0; l < M; ++l) w *= c1[i + l * L];
    W += w / nvec;
  }
  return std::fabs(Q + 2 * W) + 2 * W;
}

struct Setting {
  char ker;
  int m, l;
  const Grid* grid;
};

std::string describe(const Setting& s, int n, const char* path) {
  return std::string(fast::simd_target()) + " Ker " + s.ker + " M " + std::to_string(s.m) + " L " + std::to_string(s.l) +
         " N " + std::to_string(n) + " Nh " + std::to_string(s.grid->nh) + " " + path + " (" +
         s.grid->note + ")";
}

// Fast rows against the reference row, to 1e-12 of the size of the terms.
void expect_agreement(const Setting& s, const std::vector<double>& x, long long part_pairs) {
  M = s.m;
  L = s.l;
  Nh = s.grid->nh;
  const int n = static_cast<int>(x.size());
  std::vector<double> h(Nh), ref(Nh), fast(Nh);
  makegrid(h.data(), Nh, s.grid->hmin, s.grid->hmax);
  shaped_statistic_for(s.ker)(ref.data(), x.data(), shape_of(n), h.data());
  for (const auto path : {fast::Path::table, fast::Path::root_table, fast::Path::direct}) {
    // (root_table falls back to the direct path where the grid has no roots layout)
    const char* name = path == fast::Path::table ? "table" : path == fast::Path::direct ? "direct" : "root table";
    fast::fast_sqdist(s.ker, fast.data(), x.data(), shape_of(n), h.data(), path, part_pairs);
    for (int k = 0; k < Nh; ++k) {
      const double tol = 1e-12 * term_size(s.ker, x, h[k], ref[k]);
      EXPECT_NEAR(fast[k], ref[k], tol) << describe(s, n, name) << " k " << k;
    }
  }
}

std::vector<double> normal_series(Stream& rng, int n) {
  std::vector<double> x(n);
  for (double& v : x) v = gasdev(rng);
  return x;
}

TEST(FastStatistic, AgreesWithReferenceOnEveryKernelEmbeddingAndGrid) {
  for_each_target([](const std::string&) {
    Stream rng;
    for (const Grid& grid : kGrids)
      for (char ker : {'g', 'c', 'd'})
        for (int m : {1, 2, 3})
          for (int l : {1, 2})
            for (int n : {1, 2, 5, 6, 7, 8, 17, 100}) {  // (Nvec mod 4: every tail of the window sums)
              if (n < (m - 1) * l) continue;  // Nvec < 0: outside the statistic's domain
              expect_agreement({ker, m, l, &grid}, normal_series(rng, n), fast::kPartPairs);
            }
  });
}

// The table's window loops lay each diagonal out by residue class of the
// position modulo L, each class closed by the table's entry of zeros: every
// M up to 5 and L up to 3, with no pair, one pair, classes shorter than a
// window (L beyond the pairs of a diagonal), and delay vectors that stop
// short of the series (the zero entry is then not next to the last row read).
TEST(FastStatistic, TableWindowsOnEveryEmbeddingAndLag) {
  for_each_target([](const std::string& target) {
    Stream rng;
    for (const Grid* grid : {&kGrids[0], &kGrids[2]})
      for (char ker : {'g', 'c', 'd'})
        for (int m = 1; m <= 5; ++m)
          for (int l = 1; l <= 3; ++l)
            for (int nvec : {1, 2, 3, 5, 40})
              for (int fewer : {0, 2}) {
                const int n = nvec + (m - 1) * l + fewer;
                const std::vector<double> x = normal_series(rng, n);
                std::vector<double> h(grid->nh), ref(grid->nh), fast(grid->nh);
                makegrid(h.data(), grid->nh, grid->hmin, grid->hmax);
                const Shape shape{n, m, l, grid->nh, nvec};
                shaped_statistic_for(ker)(ref.data(), x.data(), shape, h.data());
                fast::fast_sqdist(ker, fast.data(), x.data(), shape, h.data(), fast::Path::table);
                for (int k = 0; k < grid->nh; ++k)
                  EXPECT_NEAR(fast[k], ref[k], 1e-12 * (std::fabs(ref[k]) + 1))
                      << target << " Ker " << ker << " M " << m << " L " << l << " Nvec " << nvec << " N " << n
                      << " Nh " << grid->nh << " k " << k;
              }
  });
}

TEST(FastStatistic, AgreesOnLongerSeriesSplitIntoParts) {
  // 300 values: beyond the table path's automatic range. Parts of 1000 pairs
  // split each replicate into about 45 row or diagonal ranges.
  for_each_target([](const std::string&) {
    Stream rng;
    for (char ker : {'g', 'c', 'd'})
      for (int m : {2, 3, 4})
        for (long long part_pairs : {fast::kPartPairs, 1000LL})
          expect_agreement({ker, m, 1, &kGrids[0]}, normal_series(rng, 300), part_pairs);
  });
}

TEST(FastStatistic, CauchyOnWideRangesSharesDivisionsOnlyWhereProductsStayFinite) {
  // Two bandwidths share one division through the product of their pair
  // denominators, about (range / h)^(4 M): finite at 1e20 times the unit
  // (about 1e253 here), not at 1e80, where each is divided alone.
  Stream rng;
  for (double scale : {1e20, 1e80}) {
    std::vector<double> x = normal_series(rng, 300);
    for (double& v : x) v *= scale;
    expect_agreement({'c', 3, 1, &kGrids[0]}, x, fast::kPartPairs);
    fast::Plan p;
    std::vector<double> h(Nh);
    makegrid(h.data(), Nh, kGrids[0].hmin, kGrids[0].hmax);
    // The agreement above is that of the sharing loop at 1e20 (where this
    // target has it) and of the rows loop at 1e80.
    fast::make_plan(p, fast::Kernel::cauchy, x.data(), shape_of(300), h.data(), fast::Path::direct, 1);
    const bool shares = scale < 1e50 && fast::cauchy_diagonals_available(p.kernel_spec(), 3, 1);
    EXPECT_EQ(p.loop, shares ? fast::Loop::cauchy_diagonals : fast::Loop::pair_rows) << scale;
    // The table path forms its last bandwidth's window products on the fly
    // from the same denominators, so only where they stay finite.
    fast::make_plan(p, fast::Kernel::cauchy, x.data(), shape_of(300), h.data(), fast::Path::table, 1);
    fast::KernelSpec trial = p.kernel_spec();
    trial.width = (Nh - 1) / static_cast<int>(fast::simd_lanes()) * static_cast<int>(fast::simd_lanes());
    trial.last_on_the_fly = true;
    const bool available = trial.width == Nh - 1 && fast::last_on_the_fly_available(trial, 3);
    EXPECT_EQ(p.last_on_the_fly, scale < 1e50 && available);
  }
}

// Every part's sums of one replicate, in part order.
std::vector<double> replicate_sums(const fast::Plan& p, const std::vector<std::int32_t>& perm, fast::Scratch& s) {
  std::vector<double> sums(static_cast<std::size_t>(p.parts) * p.sums_size());
  for (int c = 0; c < p.parts; ++c)
    fast::replicate_part(p, perm.data(), c, s, sums.data() + static_cast<std::size_t>(c) * p.sums_size());
  return sums;
}

// A plan runs the loops of the target it was laid out for: once another
// target is selected, its replicates still give the same sums to the bit
// (another target's loops would read its table and lane rows with their own
// vector width, or sum in another order). Every loop family: both tables,
// the factored double exponential, the Gaussian and Cauchy diagonals and the
// rows loop (M = 5), over one and two dimensions, in parts.
TEST(FastStatistic, PlanKeepsItsTargetWhenAnotherIsSelected) {
  const std::vector<std::string> targets = fast::runnable_targets();
  const std::string normal = fast::simd_target();
  Stream rng;
  const int n = 200;
  const std::vector<double> x = normal_series(rng, n);
  std::vector<std::int32_t> perm(n);
  std::iota(perm.begin(), perm.end(), 0);
  for (int i = 0; i + 1 < n; ++i) std::swap(perm[i], perm[i + static_cast<int>(ran1(rng) * (n - i))]);
  std::vector<double> h(5);
  makegrid(h.data(), 5, 0.5, 2.0);
  const std::vector<std::vector<int>> dim_sets = {{3}, {2, 3}, {5}};
  for (const std::string& made : targets)
    for (char Ker : {'g', 'c', 'd'})
      for (const auto path : {fast::Path::table, fast::Path::root_table, fast::Path::direct})
        for (const std::vector<int>& dims : dim_sets) {
          fast::select_target(made);
          fast::Kernel ker;
          ASSERT_TRUE(fast::kernel_of(Ker, ker));
          fast::Plan p;
          fast::make_plan(p, ker, x.data(), Shape{n, dims.back(), 1, 5}, dims, h.data(), path, 1, 4000);
          fast::Scratch s;
          const std::vector<double> before = replicate_sums(p, perm, s);
          for (const std::string& other : targets) {
            fast::select_target(other);
            EXPECT_EQ(replicate_sums(p, perm, s), before)
                << "made on " << made << ", run with " << other << " selected, Ker " << Ker << " loop "
                << static_cast<int>(p.loop) << " M " << dims.back() << " dims " << dims.size();
          }
        }
  fast::select_target(normal);
}

TEST(FastStatistic, HandCheckedRows) {
  // x = (0, 2), M = 2, h = 1: one delay vector, entry 1 - (1 + K(2))^2 / 2.
  struct Row {
    char ker;
    double expected;
    const char* note;
  };
  const Row rows[] = {{'g', 1 - std::pow(1 + std::exp(-1.0), 2) / 2, "Gaussian, K(2) = e^-1"},
                      {'c', 0.28, "Cauchy, K(2) = 0.2"},
                      {'d', 1 - std::pow(1 + std::exp(-0.5), 2) / 2, "double exponential, K(2) = e^-1/2"}};
  M = 2;
  L = 1;
  Nh = 1;
  const double x[] = {0, 2}, h = 1;
  for (const Row& r : rows)
    for (const auto path : {fast::Path::table, fast::Path::direct}) {
      double Q = 0;
      fast::fast_sqdist(r.ker, &Q, x, shape_of(2), &h, path);
      EXPECT_NEAR(Q, r.expected, 1e-15) << r.note;
    }
}

TEST(FastStatistic, ExactRows) {
  Nh = 2;
  const double h[] = {2.0, 0.5};
  for (char ker : {'g', 'c', 'd'})
    for (const auto path : {fast::Path::table, fast::Path::direct}) {
      double Q[2];
      // One value, M = 1: J = K(0) = 1 and W = C1 = 1, so exactly -1.
      M = 1;
      L = 1;
      const double one = 2.385;
      fast::fast_sqdist(ker, Q, &one, shape_of(1), h, path);
      EXPECT_EQ(Q[0], -1.0) << ker;
      EXPECT_EQ(Q[1], -1.0) << ker;
      // Nvec = 0: nothing is added, a row of zeros.
      M = 3;
      L = 2;
      const double four[] = {2.385, -0.75, 1.5, 0.125};
      fast::fast_sqdist(ker, Q, four, shape_of(4), h, path);
      EXPECT_EQ(Q[0], 0.0) << ker;
      EXPECT_EQ(Q[1], 0.0) << ker;
    }
}

TEST(FastStatistic, ConstantSeriesGivesMinusOne) {
  M = 3;
  L = 1;
  Nh = 5;
  std::vector<double> h(5), Q(5);
  makegrid(h.data(), 5, 0.5, 2.0);
  const std::vector<double> x(40, 2.385);
  for (char ker : {'g', 'c', 'd'})
    for (const auto path : {fast::Path::table, fast::Path::direct}) {
      fast::fast_sqdist(ker, Q.data(), x.data(), shape_of(40), h.data(), path);
      for (double q : Q) EXPECT_NEAR(q, -1.0, 1e-14) << ker;
    }
}

TEST(FastStatistic, EqualSequencesFromDifferentPermutationsGiveEqualRows) {
  // Values tied in pairs: swapping the two members of a pair changes the
  // permutation but not the sequence, and must not change a single bit.
  M = 2;
  L = 1;
  Nh = 5;
  std::vector<double> h(5);
  makegrid(h.data(), 5, 0.5, 2.0);
  const std::vector<double> x = {0.3, -1.1, 0.3, 2.2, -1.1, 0.7, 2.2, 0.7, 1.9, -0.4};
  std::vector<std::int32_t> a = {0, 1, 3, 5, 8, 9, 2, 4, 6, 7}, b = {2, 4, 6, 7, 8, 9, 0, 1, 3, 5};
  for (int t = 0; t < 10; ++t) ASSERT_EQ(x[a[t]], x[b[t]]);
  for (char Ker : {'g', 'c', 'd'})
    for (const auto path : {fast::Path::table, fast::Path::direct}) {
      fast::Kernel ker;
      ASSERT_TRUE(fast::kernel_of(Ker, ker));
      fast::Plan p;
      fast::make_plan(p, ker, x.data(), shape_of(10), h.data(), path, 1);
      std::vector<double> sa(2 * p.nhp), sb(2 * p.nhp), qa(5), qb(5);
      fast::Scratch s;
      ASSERT_EQ(p.parts, 1);
      fast::replicate_part(p, a.data(), 0, s, sa.data());
      fast::replicate_part(p, b.data(), 0, s, sb.data());
      const double* pa = sa.data();
      const double* pb = sb.data();
      fast::finish_row(p, &pa, qa.data());
      fast::finish_row(p, &pb, qb.data());
      EXPECT_EQ(qa, qb) << Ker;
    }
}

TEST(FastStatistic, UsableOnlyWhereItMatchesTheReference) {
  const double h[] = {1.0, 0.5};
  const double finite[] = {0.5, 1.5, -2.0};
  const double with_nan[] = {0.5, NAN, -2.0};
  const double with_inf[] = {0.5, INFINITY, -2.0};
  const double zero_h[] = {1.0, 0.0};
  const double tiny_h[] = {1.0, 1e-170};  // 4 h^2 underflows to 0
  EXPECT_TRUE(fast::usable(finite, 3, h, 2, 2, 1, fast::Kernel::gauss));
  EXPECT_FALSE(fast::usable(with_nan, 3, h, 2, 2, 1, fast::Kernel::gauss));
  EXPECT_FALSE(fast::usable(with_inf, 3, h, 2, 2, 1, fast::Kernel::cauchy));
  EXPECT_FALSE(fast::usable(finite, 3, zero_h, 2, 2, 1, fast::Kernel::doubexp));
  EXPECT_FALSE(fast::usable(finite, 3, tiny_h, 2, 2, 1, fast::Kernel::gauss));
  EXPECT_FALSE(fast::usable(finite, 3, h, 2, 3, 2, fast::Kernel::gauss));  // Nvec < 0
  EXPECT_FALSE(fast::usable(finite, 3, h, 2, 0, 1, fast::Kernel::gauss));
}

}  // namespace
