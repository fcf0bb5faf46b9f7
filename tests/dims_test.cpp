// Tests over several embedding dimensions: the statistic on fewer delay
// vectors than the series has (every fast path against the reference), a
// small test recomputed from the definition, the fast engine against the
// reference, the draws, and one dimension giving the single test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "orvith/engine/engine.h"
#include "orvith/engine/fast_statistic.h"
#include "orvith/plain/permtest.h"
#include "orvith/plain/rng.h"
#include "orvith/plain/settings.h"
#include "orvith/plain/statistic.h"
#include "orvith/engine/settle.h"
#include "orvith/plain/ties.h"
#include "orvith/plain/transforms.h"
#include "tests/each_target.h"
#include "tests/same_stream.h"

using namespace testcore;

namespace {

std::vector<double> normal_series(Stream& rng, int n) {
  std::vector<double> x(n);
  for (double& v : x) v = gasdev(rng);
  return x;
}

std::vector<double> grid(int nh, double hmin, double hmax) {
  std::vector<double> h(nh);
  makegrid(h.data(), nh, hmin, hmax);
  return h;
}

// The Gaussian statistic from its definition, on the first `vectors` delay
// vectors, with C1 over all values: J - 2 W.
double gauss_by_definition(const std::vector<double>& x, int m, int l, int vectors, double h) {
  const int n = static_cast<int>(x.size());
  auto K = [&](double d) { return std::exp(-d * d / (4 * h * h)); };
  std::vector<double> c1(n, 0.0);
  for (int t = 0; t < n; ++t)
    for (int j = 0; j < n; ++j) c1[t] += K(x[t] - x[j]) / n;
  double J = 0, W = 0;
  for (int i = 0; i < vectors; ++i) {
    for (int j = 0; j < vectors; ++j) {
      double k = 1;
      for (int c = 0; c < m; ++c) k *= K(x[i + c * l] - x[j + c * l]);
      J += k;
    }
    double w = 1;
    for (int c = 0; c < m; ++c) w *= c1[i + c * l];
    W += w;
  }
  return J / (static_cast<double>(vectors) * vectors) - 2 * W / vectors;
}

TEST(FewerDelayVectors, ReferenceFollowsTheDefinition) {
  Stream rng;
  const std::vector<double> x = normal_series(rng, 13);
  const std::vector<double> h = grid(2, 0.6, 1.4);
  for (const auto& [m, l, vectors] : {std::tuple{1, 1, 9}, {2, 2, 5}, {3, 1, 11}, {2, 1, 1}}) {
    const Shape shape{13, m, l, 2, vectors};
    std::vector<double> Q(2);
    sqdist_gauss(Q.data(), x.data(), shape, h.data());
    for (int k = 0; k < 2; ++k)
      EXPECT_NEAR(Q[k], gauss_by_definition(x, m, l, vectors, h[k]), 1e-14)
          << "M " << m << " L " << l << " vectors " << vectors << " k " << k;
  }
}

void agree_on_fewer_vectors(const std::string& target) {
  Stream rng;
  struct Case {
    int n;
    long long part_pairs;
  };
  for (const Case c : {Case{7, fast::kPartPairs}, {40, fast::kPartPairs}, {300, 1000}})
    for (char ker : {'g', 'c', 'd'})
      for (int nh : {5, 3, 1})
        for (int m : {1, 2, 3})
          for (int l : {1, 2})
            for (int fewer : {1, 3}) {
              const std::vector<double> x = normal_series(rng, c.n);
              const std::vector<double> h = grid(nh, nh == 3 ? 0.3 : 0.5, nh == 3 ? 1.7 : 2.0);
              const Shape shape{c.n, m, l, nh, static_cast<int>(delay_vectors(c.n, m, l)) - fewer * l};
              if (shape.vectors < 1) continue;
              std::vector<double> ref(nh), fast(nh);
              shaped_statistic_for(ker)(ref.data(), x.data(), shape, h.data());
              for (const auto path : {fast::Path::table, fast::Path::root_table, fast::Path::direct}) {
                fast::fast_sqdist(ker, fast.data(), x.data(), shape, h.data(), path, c.part_pairs);
                for (int k = 0; k < nh; ++k)
                  EXPECT_NEAR(fast[k], ref[k], 1e-12 * (std::fabs(ref[k]) + 1))
                      << target << " Ker " << ker << " N " << c.n << " M " << m << " L " << l << " Nh " << nh
                      << " vectors " << shape.vectors << " path " << static_cast<int>(path) << " k " << k;
              }
            }
}

// Every fast path, on fewer delay vectors than the series has: the table
// (whose diagonals then end before its last rows), the root table, the
// direct paths, and parts of long series; on every instruction set this
// processor runs, whose vector widths decide the table's layout.
TEST(FewerDelayVectors, EveryFastPathAgreesWithTheReference) {
  for_each_target([](const std::string& target) { agree_on_fewer_vectors(target); });
}

// One plan over several dimensions: each dimension's block of the row is
// the reference's statistic of that dimension on the delay vectors of the
// largest, on every fast path, with M = 1 in the list, a smallest M that
// leaves many more vectors than are used, and long replicates in parts; the
// grids give roots every bandwidth, every other one, or the first alone.
// Short series with L = 2 have residue classes shorter than the largest M
// (left out of the table's layout) beside longer ones, and the shortest
// leave one to three delay vectors. Nine bandwidths take two vectors per
// entry, or one and a derived bandwidth past it, on AVX-512 too; three from
// 0.3 are squared twice.
void agree_over_dims(const std::string& target) {
  Stream rng;
  struct Case {
    int n, L;
    std::vector<int> dims;
    long long part_pairs;
  };
  const std::vector<Case> cases = {{9, 1, {1, 2}, fast::kPartPairs},
                                   {40, 2, {1, 3, 5}, fast::kPartPairs},
                                   {300, 1, {2, 3, 4}, 1000},
                                   {300, 3, {1, 4}, 3000},
                                   {60, 2, {2, 3, 4}, fast::kPartPairs},
                                   {31, 1, {1, 3}, fast::kPartPairs},
                                   {33, 2, {2, 4}, fast::kPartPairs},
                                   {13, 2, {1, 2, 4}, fast::kPartPairs},
                                   {7, 2, {1, 3}, fast::kPartPairs},
                                   {8, 2, {2, 4}, fast::kPartPairs},
                                   {7, 1, {1, 2, 3, 4}, fast::kPartPairs},
                                   {4, 1, {2, 4}, fast::kPartPairs}};
  for (const Case& c : cases)
    for (char ker : {'g', 'c', 'd'})
      for (const auto& [nh, hmin, hmax] :
           {std::tuple{5, 0.5, 2.0}, {2, 0.5, 2.0}, {5, 1.0, 2.0}, {9, 0.5, 2.0}, {3, 0.3, 1.7}}) {
        const std::vector<double> x = normal_series(rng, c.n);
        const std::vector<double> h = grid(nh, hmin, hmax);
        const Shape shape{c.n, 99, c.L, nh};
        const std::size_t cols = c.dims.size() * nh;
        std::vector<double> ref(cols), fast(cols);
        for (std::size_t d = 0; d < c.dims.size(); ++d)
          shaped_statistic_for(ker)(ref.data() + d * nh, x.data(), dimension_shape(shape, c.dims, d), h.data());
        for (const auto path : {fast::Path::table, fast::Path::root_table, fast::Path::direct}) {
          fast::fast_sqdist_dims(ker, fast.data(), x.data(), shape, c.dims, h.data(), path, c.part_pairs);
          for (std::size_t i = 0; i < cols; ++i)
            EXPECT_NEAR(fast[i], ref[i], 1e-12 * (std::fabs(ref[i]) + 1))
                << target << " Ker " << ker << " N " << c.n << " L " << c.L << " Nh " << nh << " hmin " << hmin
                << " path " << static_cast<int>(path) << " column " << i;
        }
      }
}

TEST(SeveralDimensions, OnePlanGivesEachDimensionsStatistic) {
  for_each_target([](const std::string& target) { agree_over_dims(target); });
}

struct Outcome {
  std::vector<double> x1, Q, pval, T;
  double p = 0;
  Stream rng;
};

Outcome run_dims(bool reference, int threads, const std::vector<double>& x, const std::vector<int>& dims, int L,
                 const std::vector<double>& h, int B, char Ker, std::int32_t seed = -7) {
  Outcome r;
  const int n = static_cast<int>(x.size()), nh = static_cast<int>(h.size());
  r.x1.assign(n, 0.0);
  r.Q.assign(static_cast<std::size_t>(B) * nh * dims.size(), 0.0);
  r.pval.assign(r.Q.size(), 0.0);
  r.T.assign(B, 0.0);
  r.rng.seed = seed;
  r.p = run_permtest_dims({reference, threads, 0}, Shape{n, 99, L, nh}, dims, r.rng, x.data(), r.x1.data(),
                          r.Q.data(), r.pval.data(), r.T.data(), h.data(), B, Ker);
  return r;
}

// N = 12, dimensions 1 and 2, B = 5: the statistics from the definition on
// the shuffles the stream gives, then the p-values and their combination
// counted by hand with the tie-break draws that follow.
TEST(SeveralDimensions, SmallTestRecomputedFromTheDefinition) {
  Stream data;
  const std::vector<double> x = normal_series(data, 12);
  const std::vector<double> h = grid(2, 0.5, 2.0);
  const std::vector<int> dims = {1, 2};
  const int B = 5, cols = 4;
  for (const bool reference : {true, false}) {
    const Outcome got = run_dims(reference, 1, x, dims, 1, h, B, 'g');

    Stream rng;
    rng.seed = -7;
    std::vector<std::vector<double>> Q(B, std::vector<double>(cols));
    std::vector<double> x1(12);
    for (int b = 0; b < B; ++b) {
      if (b > 0) shuffle(rng, x1.data(), x.data(), 12);
      const std::vector<double>& s = b == 0 ? x : x1;
      for (int d = 0; d < 2; ++d)
        for (int k = 0; k < 2; ++k) Q[b][d * 2 + k] = gauss_by_definition(s, dims[d], 1, 11, h[k]);
    }
    std::vector<double> T(B, 1.0);
    for (int b = 0; b < B; ++b)
      for (int c = 0; c < cols; ++c) {
        int G = 0;  // a continuous series: no ties but b with itself
        for (int b1 = 0; b1 < B; ++b1) G += Q[b1][c] > Q[b][c] ? 1 : 0;
        const double U = ran1(rng);
        const double p = (G + std::ceil(U)) / B;
        EXPECT_DOUBLE_EQ(got.pval[b * cols + c], p) << "b " << b << " column " << c;
        EXPECT_NEAR(got.Q[b * cols + c], Q[b][c], 1e-13) << "b " << b << " column " << c;
        T[b] = std::min(T[b], p);
      }
    int C = 0, tail = 0;
    for (int b = 0; b < B; ++b) {
      C += T[b] < T[0] ? 1 : 0;
      tail += T[b] == T[0] ? 1 : 0;
    }
    EXPECT_EQ(got.T, T);
    EXPECT_DOUBLE_EQ(got.p, (C + std::ceil(ran1(rng) * tail)) / B);
    expect_same_stream(got.rng, rng, reference ? "reference" : "fast");
  }
}

TEST(SeveralDimensions, FastEngineGivesTheReferenceResultsAndDraws) {
  Stream data;
  struct Case {
    std::vector<int> dims;
    int n, L, B;
    char ker;
  };
  const std::vector<Case> cases = {
      {{1, 2}, 30, 1, 40, 'g'},    {{2, 3, 4}, 100, 1, 30, 'g'}, {{1, 3}, 60, 2, 25, 'c'},
      {{2, 3}, 120, 1, 25, 'd'},   {{2, 4}, 400, 1, 6, 'g'},     {{1, 2, 3}, 300, 1, 5, 'c'},
      {{2, 3}, 500, 1, 5, 'd'},
  };
  for (const Case& c : cases) {
    const std::vector<double> x = normal_series(data, c.n);
    const std::vector<double> h = grid(5, 0.5, 2.0);
    const Outcome ref = run_dims(true, 1, x, c.dims, c.L, h, c.B, c.ker);
    for (int threads : {1, 4}) {
      const Outcome fast = run_dims(false, threads, x, c.dims, c.L, h, c.B, c.ker);
      const std::string note = std::string("Ker ") + c.ker + " N " + std::to_string(c.n) + " largest M " +
                               std::to_string(c.dims.back()) + " threads " + std::to_string(threads);
      EXPECT_EQ(fast.pval, ref.pval) << note;
      EXPECT_EQ(fast.T, ref.T) << note;
      EXPECT_EQ(fast.p, ref.p) << note;
      EXPECT_EQ(fast.x1, ref.x1) << note;
      expect_same_stream(fast.rng, ref.rng, note.c_str());
      for (std::size_t i = 0; i < ref.Q.size(); ++i)
        ASSERT_NEAR(fast.Q[i], ref.Q[i], 1e-11 * std::fabs(ref.Q[i]) + 1e-15) << note << " entry " << i;
    }
  }
}

TEST(SeveralDimensions, GapsNearTheTieToleranceTieAsInTheReference) {
  // The outlier series of the single test's case (engine_test.cpp): at
  // M = 2, the largest here, a Cauchy column holds statistics 0.5 to 1.5
  // tolerances apart, which the fast engine settles (settle.h).
  std::vector<double> x = {1, 3, 24, 3592618, 0.9964857066, 0.0140077727, 0.0552462201, 0.2087763010, 0.6607550286, 0.8966312832, 0.3707345009, 0.9331617229, 0.2494836872, 0.7489663080, 0.7520631099, 0.7458567545, 0.7582178250, 0.7332942194, 0.7822952288, 0.6812376152, 0.8686117073, 0.4565016370, 0.9924315697, 0.0300445968, 0.1165676760, 0.4119186116, 0.9689666761, 0.1202810269, 0.4232540060, 0.9764402096, 0.0920189067, 0.3342057102, 0.8900490138, 0.3914470673, 0.9528650432, 0.1796530106, 0.5895112256, 0.9679509620, 0.1240875888, 0.4250, 0.7332942194, 0.7822952288, 0.6812376152, 0.8686117073, 0.4565016370, 0.9924315697, 0.0300445968, 0.1165676760, 0.4119186116, 0.9689666761, 0.1202810269, 0.4232540060, 0.9764402096, 0.0920189067, 0.3342057102, 0.8900490138, 0.3914470673, 0.9528650432, 0.1796530106, 0.5895112256, 0.9679509620, 0.1240875888, 0.4347594363, 0.9829746754};
  normalise(x.data(), static_cast<int>(x.size()));
  const std::vector<double> h = grid(3, kDefaultHmin, kDefaultHmax);
  const std::vector<int> dims = {1, 2};
  const Outcome ref = run_dims(true, 1, x, dims, 1, h, 8, 'c', -1);
  EXPECT_TRUE(gap_near_tolerance(ref.Q.data() + 4, 6, 8, dims_tie_tolerance(Shape{64, 2, 1, 3}, dims), 64));
  for (int threads : {1, 2}) {
    const Outcome fast = run_dims(false, threads, x, dims, 1, h, 8, 'c', -1);
    EXPECT_EQ(fast.pval, ref.pval);
    EXPECT_EQ(fast.p, ref.p);
    expect_same_stream(fast.rng, ref.rng, "outlier");
  }
}

TEST(SeveralDimensions, DrawsOneTestWithEveryColumn) {
  // (B-1)(N-1) shuffle draws, one per (b, column), one final draw.
  Stream data;
  const std::vector<double> x = normal_series(data, 20);
  const std::vector<double> h = grid(3, 0.5, 2.0);
  for (const bool reference : {true, false}) {
    const Outcome got = run_dims(reference, 2, x, {2, 3, 5}, 1, h, 11, 'g');
    Stream expected;
    expected.seed = -7;
    for (long long i = 0; i < test_draws(20, 11, 9); ++i) ran1(expected);
    expect_same_stream(got.rng, expected, reference ? "reference" : "fast");
  }
}

TEST(SeveralDimensions, OneDimensionIsTheSingleTest) {
  Stream data;
  const std::vector<double> x = normal_series(data, 50);
  const std::vector<double> h = grid(5, 0.5, 2.0);
  for (const bool reference : {true, false})
    for (const int m : {1, 3}) {
      const Outcome dims = run_dims(reference, 1, x, {m}, 2, h, 30, 'g');
      Outcome one;
      one.x1.assign(50, 0.0);
      one.Q.assign(150, 0.0);
      one.pval.assign(150, 0.0);
      one.T.assign(30, 0.0);
      one.rng.seed = -7;
      one.p = run_permtest({reference, 1, 0}, Shape{50, m, 2, 5}, one.rng, x.data(), one.x1.data(), one.Q.data(),
                           one.pval.data(), one.T.data(), h.data(), 30, 'g');
      EXPECT_EQ(dims.Q, one.Q);
      EXPECT_EQ(dims.pval, one.pval);
      EXPECT_EQ(dims.p, one.p);
      expect_same_stream(dims.rng, one.rng, "one dimension");
    }
}

}  // namespace
