// run_permtest, the fast engine, against the plain permtest: p-values, the
// overall p-value and the stream's final state identical on continuous
// series, for any number of threads; ties where the statistics are equal in
// exact arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "orvith/engine/engine.h"
#include "orvith/plain/permtest.h"
#include "orvith/plain/rng.h"
#include "orvith/plain/settings.h"
#include "orvith/engine/settle.h"
#include "orvith/support/thread_pool.h"
#include "orvith/plain/ties.h"
#include "orvith/plain/transforms.h"
#include "tests/same_stream.h"

using namespace testcore;

namespace {

// The shape of the case being run: a case sets M, L and Nh, and each call
// passes shape_of(its length).
int M = 1, L = 1, Nh = 1;
Shape shape_of(int n) { return Shape{n, M, L, Nh}; }

struct Outcome {
  std::vector<double> x1, Q, pval, T;
  double Tpval = 0;
  Stream rng;
};

// One test of x from the stream `start`, by the reference or the fast engine
// on `threads` threads however little the work.
Outcome run(bool reference, int threads, const Stream& start, const std::vector<double>& x,
        const std::vector<double>& h, int B, char Ker) {
  Outcome r;
  const int n = static_cast<int>(x.size());
  r.x1.assign(n, 0.0);
  r.Q.assign(static_cast<std::size_t>(B) * Nh, 0.0);
  r.pval.assign(r.Q.size(), 0.0);
  r.T.assign(B, 0.0);
  r.rng = start;
  r.Tpval = reference ? permtest(r.rng, shape_of(n), x.data(), r.x1.data(), r.Q.data(), r.pval.data(),
                                 r.T.data(), h.data(), B, Ker)
                      : run_permtest({false, threads, 0}, shape_of(n), r.rng, x.data(), r.x1.data(), r.Q.data(),
                                     r.pval.data(), r.T.data(), h.data(), B, Ker);
  return r;
}

void expect_same_results(const Outcome& fast, const Outcome& ref, const std::string& note) {
  EXPECT_EQ(fast.pval, ref.pval) << note;
  EXPECT_EQ(fast.T, ref.T) << note;
  EXPECT_EQ(fast.Tpval, ref.Tpval) << note;
  EXPECT_EQ(fast.x1, ref.x1) << note;
  expect_same_stream(fast.rng, ref.rng, note.c_str());
  // Relative to J + 2W <= 3 as well: Q = J - 2W can cancel to near 0.
  for (std::size_t i = 0; i < ref.Q.size(); ++i)
    ASSERT_NEAR(fast.Q[i], ref.Q[i], 1e-11 * std::fabs(ref.Q[i]) + 1e-15) << note << " Q entry " << i;
}

int draw_int(Stream& s, int lo, int hi) { return lo + static_cast<int>(ran1(s) * (hi - lo + 1)); }

// A random continuous setting and series, drawn from `data`.
struct Draw {
  std::vector<double> x, h;
  int B;
  std::string note;
};
Draw draw_setting(Stream& data, char Ker, int n_lo, int n_hi, int B_hi) {
  Draw d;
  M = draw_int(data, 2, 3);
  L = draw_int(data, 1, 2);
  Nh = draw_int(data, 1, 6);
  d.B = draw_int(data, 1, B_hi);
  const int n = draw_int(data, std::max(n_lo, (M - 1) * L + 1), n_hi);
  d.x.resize(n);
  for (double& v : d.x) v = gasdev(data);
  d.h.resize(Nh);
  makegrid(d.h.data(), Nh, 0.2 + ran1(data), 1.0 + 2 * ran1(data));
  d.note = std::string("Ker ") + Ker + " N " + std::to_string(n) + " M " + std::to_string(M) +
           " L " + std::to_string(L) + " Nh " + std::to_string(Nh) + " B " + std::to_string(d.B);
  return d;
}

TEST(RunPermtest, SameAsReferenceOnRandomContinuousSeries) {
  // From the shortest series on: there, two of the B permutations are often
  // each other's reverse, whose statistics are equal in exact arithmetic and
  // differ by rounding; they tie in both engines alike.
  for (char Ker : {'g', 'c', 'd'}) {
    Stream data;
    data.seed = -(1000 + Ker);
    for (int rep = 0; rep < 200; ++rep) {
      const Draw d = draw_setting(data, Ker, 1, 40, 40);
      Stream start;
      start.seed = -draw_int(data, 1, 1 << 30);
      const Outcome ref = run(true, 1, start, d.x, d.h, d.B, Ker);
      expect_same_results(run(false, 1, start, d.x, d.h, d.B, Ker), ref, d.note);
    }
  }
}

TEST(RunPermtest, SameAsReferenceOnSeriesBeyondTheTable) {
  // 190 to 240 values: the largest tables of the full-table path (the others
  // are covered statistic by statistic in fast_statistic_test); several
  // threads share the replicates.
  for (char Ker : {'g', 'c', 'd'}) {
    Stream data;
    data.seed = -(2000 + Ker);
    for (int rep = 0; rep < 2; ++rep) {
      const Draw d = draw_setting(data, Ker, 190, 240, 12);
      Stream start;
      const Outcome ref = run(true, 1, start, d.x, d.h, d.B, Ker);
      expect_same_results(run(false, 3, start, d.x, d.h, d.B, Ker), ref, d.note);
    }
  }
}

TEST(RunPermtest, ResultsDoNotDependOnTheThreadCount) {
  Stream data;
  for (char Ker : {'g', 'c', 'd'})
    for (int n_lo : {30, 200}) {
      const Draw d = draw_setting(data, Ker, n_lo, n_lo + 20, 30);
      Stream start;
      const Outcome one = run(false, 1, start, d.x, d.h, d.B, Ker);
      for (int threads : {2, 5}) {
        const Outcome many = run(false, threads, start, d.x, d.h, d.B, Ker);
        EXPECT_EQ(many.Q, one.Q) << d.note << " threads " << threads;
        EXPECT_EQ(many.pval, one.pval) << d.note;
        EXPECT_EQ(many.Tpval, one.Tpval) << d.note;
        expect_same_stream(many.rng, one.rng, d.note.c_str());
      }
    }
}

TEST(RunPermtest, StatisticsEqualInExactArithmeticGiveTheSameOutputInBothEngines) {
  // Short series, whose reversed and other symmetric permutations give
  // statistics equal up to rounding, and single delay vectors (N = (M-1) L + 1,
  // where J is 1 and W a product over the whole vector). The reference's rows
  // must hold such near ties, not only exact ones, for the case to count.
  const struct { int M, L, N, B; } kCases[] = {
      {2, 1, 4, 60}, {3, 1, 5, 60}, {2, 2, 6, 80}, {3, 1, 6, 100},  // short series
      {3, 1, 3, 30}, {4, 2, 7, 60}, {20, 1, 20, 40}, {5, 4, 17, 40},  // one delay vector
  };
  int near_ties = 0;
  for (char Ker : {'g', 'c', 'd'})
    for (const auto& c : kCases) {
      M = c.M;
      L = c.L;
      Nh = 4;
      std::vector<double> h(4), x(c.N);
      makegrid(h.data(), 4, 0.3, 2.5);
      Stream data;
      for (double& v : x) v = gasdev(data);
      Stream start;
      const Outcome ref = run(true, 1, start, x, h, c.B, Ker);
      const std::string note = std::string("Ker ") + Ker + " M " + std::to_string(c.M) + " L " +
                               std::to_string(c.L) + " N " + std::to_string(c.N);
      expect_same_results(run(false, 1, start, x, h, c.B, Ker), ref, note);
      for (int k = 0; k < Nh; ++k)
        for (int b = 0; b < c.B; ++b)
          for (int b1 = 0; b1 < b; ++b1) {
            const double d = std::fabs(ref.Q[b * Nh + k] - ref.Q[b1 * Nh + k]);
            near_ties += d > 0 && d < 1e-13;
          }
    }
  EXPECT_GT(near_ties, 100);
}

TEST(RunPermtest, GapsNearTheTieToleranceTieAsInTheReference) {
  // One outlier among values below 1, standardised: the permutations' Cauchy
  // statistics are distinct but some lie within 0.5 to 1.5 tolerances of each
  // other, where the two engines' rounding could group them differently (a
  // fuzzer's find). The fast engine settles such gaps (settle.h).
  std::vector<double> x = {1, 3, 24, 3592618, 0.9964857066, 0.0140077727, 0.0552462201, 0.2087763010, 0.6607550286, 0.8966312832, 0.3707345009, 0.9331617229, 0.2494836872, 0.7489663080, 0.7520631099, 0.7458567545, 0.7582178250, 0.7332942194, 0.7822952288, 0.6812376152, 0.8686117073, 0.4565016370, 0.9924315697, 0.0300445968, 0.1165676760, 0.4119186116, 0.9689666761, 0.1202810269, 0.4232540060, 0.9764402096, 0.0920189067, 0.3342057102, 0.8900490138, 0.3914470673, 0.9528650432, 0.1796530106, 0.5895112256, 0.9679509620, 0.1240875888, 0.4250, 0.7332942194, 0.7822952288, 0.6812376152, 0.8686117073, 0.4565016370, 0.9924315697, 0.0300445968, 0.1165676760, 0.4119186116, 0.9689666761, 0.1202810269, 0.4232540060, 0.9764402096, 0.0920189067, 0.3342057102, 0.8900490138, 0.3914470673, 0.9528650432, 0.1796530106, 0.5895112256, 0.9679509620, 0.1240875888, 0.4347594363, 0.9829746754};
  M = 2;
  L = 1;
  Nh = 3;
  normalise(x.data(), static_cast<int>(x.size()));
  std::vector<double> h(3);
  makegrid(h.data(), 3, kDefaultHmin, kDefaultHmax);
  const Stream start;
  const Outcome ref = run(true, 1, start, x, h, 8, 'c');
  EXPECT_TRUE(gap_near_tolerance(ref.Q.data() + 1, 3, 8, tie_tolerance(64, 2, 1), 64));  // the case holds one
  for (int threads : {1, 2}) expect_same_results(run(false, threads, start, x, h, 8, 'c'), ref, "outlier");
}

TEST(RunPermtest, EmbeddingDimensionOneTiesEveryReplicateExactly) {
  // With M = 1 the statistic is the same for every ordering of the values:
  // every row is the observed one, so each p-value is ceil(U B) / B from its
  // own tie-break draw, and the draws are those of the reference.
  M = 1;
  L = 1;
  Nh = 3;
  const int B = 25;
  Stream data;
  std::vector<double> x(30), h(3);
  for (double& v : x) v = gasdev(data);
  makegrid(h.data(), 3, 0.5, 2.0);
  for (char Ker : {'g', 'c', 'd'}) {
    Stream start, probe;
    const Outcome fast = run(false, 1, start, x, h, B, Ker);
    for (int b = 1; b < B; ++b)
      for (int k = 0; k < Nh; ++k) ASSERT_EQ(fast.Q[b * Nh + k], fast.Q[k]) << Ker;
    for (long long i = 0; i < static_cast<long long>(B - 1) * 29; ++i) ran1(probe);
    int C = 0, Ttail = 0;
    std::vector<double> T(B, 1.0);
    for (int b = 0; b < B; ++b) {
      for (int k = 0; k < Nh; ++k) {
        const double p = std::ceil(ran1(probe) * B) / B;
        EXPECT_EQ(fast.pval[b * Nh + k], p) << Ker << " b " << b << " k " << k;
        T[b] = std::min(T[b], p);
      }
      C += T[b] < T[0];
      Ttail += T[b] == T[0];
    }
    EXPECT_EQ(fast.Tpval, (C + std::ceil(ran1(probe) * Ttail)) / B) << Ker;
    expect_same_stream(fast.rng, probe, "M = 1");
    // The reference computes every row; they differ from the observed one
    // by rounding only and tie with it, so the outputs are the same.
    const Outcome ref = run(true, 1, start, x, h, B, Ker);
    EXPECT_EQ(ref.pval, fast.pval) << Ker;
    EXPECT_EQ(ref.Tpval, fast.Tpval) << Ker;
    EXPECT_EQ(ref.x1, fast.x1) << Ker;
    expect_same_stream(fast.rng, ref.rng, "M = 1 against the reference");
  }
  // A long series, whose reference rows are sums of a million terms each.
  std::vector<double> y(1000);
  for (double& v : y) v = gasdev(data);
  for (char Ker : {'g', 'c', 'd'}) {
    Stream start;
    const Outcome ref = run(true, 1, start, y, h, 12, Ker);
    const Outcome fast = run(false, 1, start, y, h, 12, Ker);
    EXPECT_NE(ref.Q, fast.Q) << Ker;  // rounding differs, the p-values do not
    EXPECT_EQ(ref.pval, fast.pval) << Ker;
    EXPECT_EQ(ref.Tpval, fast.Tpval) << Ker;
  }
}

TEST(RunPermtest, ConstantSeriesTiesExactlyAsInTheReference) {
  // Every permutation is the series itself: all rows tie in both engines.
  M = 2;
  L = 1;
  Nh = 5;
  std::vector<double> h(5);
  makegrid(h.data(), 5, 0.5, 2.0);
  const std::vector<double> x(8, 1.25);
  for (char Ker : {'g', 'c', 'd'}) {
    Stream start;
    const Outcome ref = run(true, 1, start, x, h, 40, Ker);
    const Outcome fast = run(false, 1, start, x, h, 40, Ker);
    EXPECT_EQ(fast.pval, ref.pval) << Ker;
    EXPECT_EQ(fast.Tpval, ref.Tpval) << Ker;
    expect_same_stream(fast.rng, ref.rng, "constant series");
  }
}

TEST(RunPermtest, PermutationsGivingTheSameSequenceTieExactly) {
  // Three zeros and three ones have 20 orderings: among 80 permutations many
  // repeat one, and each repeat must reproduce its row bit for bit.
  M = 2;
  L = 1;
  Nh = 5;
  const int B = 80;
  std::vector<double> h(5);
  makegrid(h.data(), 5, 0.5, 2.0);
  const std::vector<double> x = {0, 1, 1, 0, 1, 0};
  for (char Ker : {'g', 'c', 'd'}) {
    Stream start, replay;
    const Outcome fast = run(false, 1, start, x, h, B, Ker);
    std::vector<std::vector<double>> seq(B, x);
    for (int b = 1; b < B; ++b) shuffle(replay, seq[b].data(), x.data(), 6);
    int repeats = 0;
    for (int b = 0; b < B; ++b)
      for (int c = 0; c < b; ++c)
        if (seq[b] == seq[c]) {
          ++repeats;
          for (int k = 0; k < Nh; ++k) EXPECT_EQ(fast.Q[b * Nh + k], fast.Q[c * Nh + k]) << Ker;
        }
    EXPECT_GT(repeats, 50) << Ker;
  }
}

TEST(RunPermtest, InputOutsideTheFastPathRunsTheReference) {
  // A NaN makes every row NaN; the fast engine hands such input to permtest.
  M = 2;
  L = 1;
  Nh = 2;
  std::vector<double> h = {1.0, 0.5}, x = {0.5, -1.0, NAN, 2.0, 0.25, -0.5};
  Stream start;
  const Outcome ref = run(true, 1, start, x, h, 10, 'g');
  const Outcome fast = run(false, 4, start, x, h, 10, 'g');
  for (double q : fast.Q) EXPECT_TRUE(std::isnan(q));
  for (double p : fast.pval) EXPECT_EQ(p, 1.0);  // no evidence, at every bandwidth
  EXPECT_EQ(fast.pval, ref.pval);
  EXPECT_EQ(fast.Tpval, ref.Tpval);
  expect_same_stream(fast.rng, ref.rng, "NaN series");
}

TEST(RunPermtest, ConcurrentTestsOfDifferentShapesGiveWhatEachGivesAlone) {
  // Each setting alone through the process-wide settings, then all of them
  // twice over at once on their own threads through the Shape, with the
  // process-wide settings holding another shape: a test that read them, or
  // shared a plan or buffer with another thread, would differ.
  struct Case {
    char Ker;
    Shape shape;
    int B;
    int threads;
    bool reference;
  };
  const Case kCases[] = {
      {'g', {100, 3, 1, 5}, 40, 1, false},   // full table
      {'c', {300, 2, 1, 4}, 12, 2, false},   // on the fly along diagonals
      {'d', {260, 3, 2, 6}, 10, 2, false},   // factored
      {'g', {1100, 3, 1, 5}, 4, 3, false},   // root table, replicates split into parts
      {'c', {90, 4, 2, 5}, 30, 1, false},    // table, any M and L
      {'d', {80, 1, 1, 3}, 30, 1, false},    // M = 1
      {'g', {40, 2, 3, 2}, 30, 1, true},     // the reference
  };
  constexpr int kCopies = 2;
  const int count = static_cast<int>(std::size(kCases));
  std::vector<std::vector<double>> series(count), grids(count);
  std::vector<Outcome> alone(count);
  Stream data;
  for (int c = 0; c < count; ++c) {
    const Case& k = kCases[c];
    series[c].resize(k.shape.N);
    for (double& v : series[c]) v = gasdev(data);
    grids[c].resize(k.shape.Nh);
    makegrid(grids[c].data(), k.shape.Nh, 0.4, 1.8);
    M = k.shape.M;
    L = k.shape.L;
    Nh = k.shape.Nh;
    alone[c] = run(k.reference, k.threads, Stream{}, series[c], grids[c], k.B, k.Ker);
  }
  M = 5;
  L = 7;
  Nh = 2;
  std::vector<Outcome> together(count * kCopies);
  std::vector<std::thread> threads;
  for (int i = 0; i < count * kCopies; ++i)
    threads.emplace_back([&, i] {
      const Case& k = kCases[i % count];
      Outcome& r = together[i];
      const std::size_t cells = static_cast<std::size_t>(k.B) * k.shape.Nh;
      r.x1.assign(k.shape.N, 0.0);
      r.Q.assign(cells, 0.0);
      r.pval.assign(cells, 0.0);
      r.T.assign(k.B, 0.0);
      r.Tpval = run_permtest({k.reference, k.threads, 0}, k.shape, r.rng, series[i % count].data(),
                             r.x1.data(), r.Q.data(), r.pval.data(), r.T.data(),
                             grids[i % count].data(), k.B, k.Ker);
    });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < count * kCopies; ++i) {
    const Outcome& a = alone[i % count];
    const Outcome& r = together[i];
    const std::string note = "case " + std::to_string(i % count);
    EXPECT_EQ(r.Q, a.Q) << note;
    EXPECT_EQ(r.pval, a.pval) << note;
    EXPECT_EQ(r.T, a.T) << note;
    EXPECT_EQ(r.Tpval, a.Tpval) << note;
    EXPECT_EQ(r.x1, a.x1) << note;
    expect_same_stream(r.rng, a.rng, note.c_str());
  }
}

TEST(TestThreads, OneMoreThreadPerShareOfWork) {
  const int available = available_threads();
  const EngineOptions all{false, 0};
  EXPECT_EQ(test_threads(all, {100, 3, 1, 5}, 100), 1);  // 0.3 ms of work
  EXPECT_EQ(test_threads(all, {5000, 3, 1, 5}, 100), available);
  EXPECT_EQ(test_threads({false, 2}, {5000, 3, 1, 5}, 100), std::min(available, 2));
  EXPECT_EQ(test_threads({true, 0}, {5000, 3, 1, 5}, 100), 1);
  EXPECT_EQ(test_threads({false, 0, 0}, {10, 2, 1, 1}, 2), available);
  EXPECT_EQ(test_threads(all, {3, 5, 1, 5}, 100), 1);  // no delay vector
  // More work never means fewer threads.
  int last = 1;
  for (int n = 100; n <= 3000; n += 100) {
    const int t = test_threads(all, {n, 3, 1, 5}, 100);
    EXPECT_GE(t, last) << n;
    last = t;
  }
}

TEST(EngineThreads, AllCoresCappedByTheOption) {
  const int available = available_threads();
  EXPECT_EQ(engine_threads({false, 0}), available);
  EXPECT_EQ(engine_threads({false, 1}), 1);
  EXPECT_EQ(engine_threads({false, available + 7}), available);
  EXPECT_EQ(engine_threads({true, 0}), 1);
}

}  // namespace
