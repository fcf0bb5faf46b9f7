// orvith::test, the library's test of one series: the numbers orvith_data
// prints (its golden JSON run), the observed statistic, the refusals with
// the programs' messages, the interrupt hook, and tests on several threads
// at once giving what each gives alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "orvith/options.h"
#include "orvith/orvith.h"
#include "orvith/plain/rng.h"
#include "orvith/plain/settings.h"
#include "orvith/plain/statistic.h"
#include "orvith/plain/transforms.h"
#include "orvith/power_columns.h"
#include "orvith/settings.h"
#include "orvith/test_run.h"
#include "orvith/plain/statistic.h"

namespace {

using orvith::Kernel;
using orvith::TestOptions;
using orvith::Transform;

// The seed is passed as a positive number and negated, as a negative state makes the generator
// initialise itself: seed 7 starts from -7. The same seed always gives the same values, and a
// longer series begins with the values of a shorter one.
std::vector<double> normal_series(int n, std::int32_t seed) {
  testcore::Stream s;
  s.seed = -seed;
  std::vector<double> x(n);
  for (double& v : x) v = testcore::gasdev(s);
  return x;
}

// tests/golden/forms.txt and data_json.stdout: orvith_data forms.txt 2 1 c 117 15 3 --format=json.
TEST(OrvithTest, SameNumbersAsTheDataProgram) {
  // The ten values are written in mixed notations, as in the text file the program reads; as
  // doubles they are ordinary numbers.
  const std::vector<double> forms = {-1.5e-3, 7, 2.385, .5, 4e-1, -2.25, 3.125, -0.0625, 1.75, -7.5};
  // Both engines must reproduce the same figures, so the expected values below are written once.
  for (const orvith::Engine engine : {orvith::Engine::fast, orvith::Engine::reference}) {
    const orvith::TestResult r = orvith::test(
        forms, {.dims = {2}, .kernel = Kernel::cauchy, .transform = Transform::uniform, .reps = 15,
                .nbandwidths = 3, .engine = engine});
    EXPECT_EQ(r.n, 10);
    EXPECT_EQ(r.bandwidths, (std::vector<double>{2.0, 1.0, 0.5}));
    // With B = 15 a p-value is a multiple of 1/15: 0.4 is 6/15 at each of the three bandwidths,
    // and the combined 0.4666666666666667 is 7/15. The comparison is exact, so a change in the
    // number or order of draws is likely to show here.
    EXPECT_EQ(r.pvalues, (std::vector<double>{0.4, 0.4, 0.4}));
    EXPECT_EQ(r.pvalue, 0.4666666666666667);
  }
}

TEST(OrvithTest, StatisticIsTheObservedSeriesRow) {
  // Pairs the library's enumerators with the letter and the plain function that stand for the same
  // kernel and transform, so the expected statistic is computed without going through
  // orvith::test.
  struct Case {
    Kernel kernel;
    Transform transform;
    char trans;
    testcore::ShapedStatisticFn sqdist;
  };
  const Case cases[] = {{Kernel::gauss, Transform::normalise, 'n', testcore::sqdist_gauss},
                        {Kernel::cauchy, Transform::cauchy, 'c', testcore::sqdist_cauchy},
                        {Kernel::doubexp, Transform::absolute, 'a', testcore::sqdist_doubexp},
                        {Kernel::gauss, Transform::none, 0, testcore::sqdist_gauss}};
  const std::vector<double> x = normal_series(60, 7);
  for (const Case& c : cases) {
    // Lag, number of bandwidths and bandwidth range are all given here and repeated by hand below;
    // a change in one place needs the same change in the other.
    const orvith::TestResult r = orvith::test(
        x, {.dims = {2}, .lag = 2, .kernel = c.kernel, .transform = c.transform, .reps = 20, .nbandwidths = 4,
            .hmin = 0.3, .hmax = 1.7});
    // transform works in place, so it gets a copy and x stays as it was for the next case.
    std::vector<double> t = x, h(4), q(4);
    testcore::transform(c.trans, t.data(), 60);
    testcore::makegrid(h.data(), 4, 0.3, 1.7);
    // q receives one statistic per bandwidth, in the order of h, which is the order r.statistics
    // is checked in.
    c.sqdist(q.data(), t.data(), testcore::Shape{.N = 60, .M = 2, .L = 2, .Nh = 4}, h.data());
    EXPECT_EQ(r.bandwidths, h);
    ASSERT_EQ(r.statistics.size(), 4u);
    // The tolerance is relative, 1e-12 of the expected value, so the engine may round differently
    // from the plain function but not compute something else.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(r.statistics[k], q[k], 1e-12 * std::fabs(q[k])) << c.trans << k;
    for (double p : r.pvalues) EXPECT_EQ(std::round(p * 20), p * 20);  // multiples of 1/B
    // The combined test's statistic, as Python's and R's results name it.
    EXPECT_EQ(r.statistic, *std::min_element(r.pvalues.begin(), r.pvalues.end())) << c.trans;
  }
}

TEST(OrvithTest, SameResultForAnyNumberOfThreads) {
  const std::vector<double> x = normal_series(150, 3);
  const orvith::TestResult one = orvith::test(x, {.reps = 199, .threads = 1});
  // Leaving threads out means 0, all available. The p-values are compared exactly, so neither the
  // draws nor the tie-breaks may depend on how the replicates are shared among threads.
  const orvith::TestResult all = orvith::test(x, {.reps = 199});
  EXPECT_EQ(one.pvalues, all.pvalues);
  EXPECT_EQ(one.pvalue, all.pvalue);
}

// Runs a test that must throw E with exactly this message. The handler for E stands before the one
// for std::exception, since handlers are tried in order and the general one would otherwise take E
// as well.
template <class E>
void expect_refusal(std::span<const double> x, const TestOptions& opt, const std::string& message) {
  try {
    orvith::test(x, opt);
    // Reached only if the test returned, so a setting that is accepted fails here instead of
    // passing unnoticed.
    ADD_FAILURE() << "no exception; expected: " << message;
  } catch (const E& e) {
    // One side is a std::string, so the texts are compared and not the pointers.
    EXPECT_EQ(e.what(), message);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "another exception: " << e.what() << "; expected: " << message;
  }
}

TEST(OrvithTest, RefusesBadSettingsWithTheProgramsMessages) {
  const std::vector<double> x = normal_series(30, 1);
  using orvith::SettingsError;
  // Up to the storage case, each call changes a single setting and leaves the others at their
  // defaults on a usable series, so the refusal can come from that setting alone.
  expect_refusal<SettingsError>(x, {.dims = {0}}, "M must be an integer of at least 1, got 0");
  expect_refusal<SettingsError>(x, {.lag = -2}, "L must be an integer of at least 1, got -2");
  // The cast makes a value that is none of the named kernels, as a caller converting from an
  // integer could.
  expect_refusal<SettingsError>(x, {.kernel = static_cast<Kernel>(9)},
                                "Ker must begin with g (Gaussian), c (Cauchy) or d (double exponential)");
  expect_refusal<SettingsError>(x, {.reps = 0}, "B must be an integer of at least 1, got 0");
  expect_refusal<SettingsError>(x, {.nbandwidths = 0}, "Nh must be an integer of at least 1, got 0");
  // NaN compares false with everything, so a check for hmin <= 0 alone would let it through; it
  // has to be refused as not finite.
  expect_refusal<SettingsError>(x, {.hmin = std::nan("")}, "hmin must be a positive finite number");
  expect_refusal<SettingsError>(x, {.hmax = 0}, "hmax must be a positive finite number");
  // The upper limit 2147483646 is 2^31 - 2, one below the largest 32-bit signed integer.
  expect_refusal<SettingsError>(x, {.seed = 0}, "seed needs a whole number from 1 to 2147483646, got 0");
  expect_refusal<SettingsError>(x, {.threads = -1},
                                "threads needs a whole number of at least 0 (0: all available), got -1");
  // Both numbers are valid on their own, but B times Nh is about 4.6e18 values. That overflows an
  // int, and at 8 bytes a value the size in bytes, about 3.7e19, exceeds 64 bits too. The refusal
  // must therefore come as a StorageError with both numbers in its text.
  expect_refusal<orvith::StorageError>(
      x, {.reps = 2147483647, .nbandwidths = 2147483647},
      "cannot obtain storage for B = 2147483647 replicates of Nh = 2147483647 bandwidths");
}

TEST(OrvithPower, RefusesASeedOrThreadCountOutsideItsRange) {
  // The texts are the same as those of orvith::test for these two settings, so a change of wording
  // has to be made in both tests.
  const struct { orvith::PowerOptions opt; const char* message; } kCases[] = {
      {{.seed = 0}, "seed needs a whole number from 1 to 2147483646, got 0"},
      {{.threads = -1}, "threads needs a whole number of at least 0 (0: all available), got -1"},
  };
  for (const auto& c : kCases) {
    try {
      orvith::power(c.opt);
      ADD_FAILURE() << "not refused: " << c.message;
    } catch (const orvith::SettingsError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(OrvithTest, RefusesSeriesThatCannotBeTested) {
  using orvith::SeriesError;
  const double inf = std::numeric_limits<double>::infinity();
  // The least length is (M - 1) L + 1, the span of one embedded vector: for M = 3 and L = 2 that
  // is 2 * 2 + 1 = 5, so three values are too few.
  expect_refusal<SeriesError>(std::vector<double>{1, 2, 3}, {.dims = {3}, .lag = 2},
                              "a series of 3 values is too short for M = 3 and L = 2: at least 5 values are needed");
  // An empty series gets the ordinary message about length, with the default M = 3 and L = 1
  // giving 3.
  expect_refusal<SeriesError>(std::vector<double>{}, {},
                              "a series of 0 values is too short for M = 3 and L = 1: at least 3 values are needed");
  // The value 2.5 is finite and the length suffices, so being constant is the one ground for
  // refusal.
  expect_refusal<SeriesError>(std::vector<double>(8, 2.5), {},
                              "all 8 values are equal: every permutation of a constant series is the same "
                              "series, so it cannot be tested");
  // The position is counted from 0, so the NaN in third place is value 2. The series has four
  // values, enough for the defaults, so the length check does not come first.
  expect_refusal<SeriesError>(std::vector<double>{1, 2, std::nan(""), 4}, {},
                              "value 2 of the series (counting from 0) is not a finite number");
  expect_refusal<SeriesError>(std::vector<double>{-inf, 2, 3, 4}, {},
                              "value 0 of the series (counting from 0) is not a finite number");
  // The series itself is not constant, but |x| is 2 throughout, so equality has to be checked
  // again after the transform. The 97 in the message is the character code of 'a'.
  expect_refusal<SeriesError>(std::vector<double>{-2, 2, 2, -2, 2}, {.transform = Transform::absolute},
                              "the transform with code 97 makes all 5 values equal: every permutation of a "
                              "constant series is the same series, so it cannot be tested");
  // Values whose squares overflow are standardised all the same.
  EXPECT_EQ(orvith::test(std::vector<double>{1e200, -1e200, 3e200, 2e200}, {.dims = {2}, .reps = 10}).n, 4);
}

// Where the series sits and its unit decide nothing: the values are
// multiples of 2^-10, so adding 1e12 is exact, and scaling by 2^k is exact.
TEST(OrvithTest, LocationAndScaleDecideNothing) {
  std::vector<double> x = normal_series(120, 7);
  // Runs forward and in place, so x[t - 1] already holds its final value: that makes the recursion
  // autoregressive. Reading from an untouched copy would give a moving average instead.
  for (std::size_t t = 1; t < x.size(); ++t) x[t] += 0.6 * x[t - 1];  // AR(1)
  // This rounding is what makes the shift exact. 1e12 lies between 2^39 and 2^40, where
  // neighbouring doubles are 2^-13 apart, so a multiple of 2^-10 added to it loses no bits.
  for (double& v : x) v = std::round(v * 1024) / 1024;
  // Shifts first and scales afterwards, always from the original x. With exponent 0 it only
  // shifts, and with shift 0 it only scales.
  const auto moved = [&](double shift, int exponent) {
    std::vector<double> y = x;
    for (double& v : y) v = std::ldexp(v + shift, exponent);
    return y;
  };
  for (const Transform t : {Transform::normalise, Transform::absolute, Transform::uniform, Transform::cauchy}) {
    const TestOptions opt{.dims = {2}, .transform = t, .reps = 200, .nbandwidths = 4};
    const orvith::TestResult base = orvith::test(x, opt);
    // A factor of 2^400 or 2^-400 changes the exponent of a double and none of its digits, so even
    // the statistics are compared exactly.
    for (const int e : {400, -400}) {
      const orvith::TestResult r = orvith::test(moved(0, e), opt);
      EXPECT_EQ(r.pvalues, base.pvalues) << "2^" << e;
      EXPECT_EQ(r.statistics, base.statistics) << "2^" << e;
    }
    // The shifts below are tried on the normalised series alone; the other transforms are finished
    // after the scaling.
    if (t != Transform::normalise) continue;
    EXPECT_LT(base.pvalue, 0.05);  // the dependence is there to be lost
    for (const double shift : {1e12, -1e12}) {
      const orvith::TestResult r = orvith::test(moved(shift, 0), opt);
      EXPECT_EQ(r.pvalues, base.pvalues) << shift;
      EXPECT_EQ(r.pvalue, base.pvalue) << shift;
      // The shift itself is exact, but a mean near 1e12 is rounded more coarsely than one near 0,
      // so the statistics get a relative tolerance of 1e-9. The p-values above must still be equal
      // to the last digit, as they depend on the order of the statistics.
      for (std::size_t k = 0; k < r.statistics.size(); ++k)
        EXPECT_NEAR(r.statistics[k], base.statistics[k], 1e-9 * std::fabs(base.statistics[k])) << shift << " " << k;
    }
  }
}

// A series of two values one apart in the 15th digit: whether it is tested,
// and its transform, must not depend on the order of the values.
TEST(OrvithTest, OrderOfTheValuesDecidesNoRefusal) {
  // Near 1 doubles are about 2.2e-16 apart, so b is just a few steps above a, and the rounding of
  // a sum or a mean is comparable to the difference between the values.
  const double a = 1, b = 1.000000000000001;
  // The rows are rearrangements of three collections: the first four hold two a and six b, the
  // next two hold two a and five b, and the last two hold four of each. Since rounding in a sum
  // depends on its order, rows with the same values could be treated differently.
  const std::vector<std::vector<double>> orders = {
      {a, b, b, b, b, b, b, a}, {b, b, a, b, a, b, b, b}, {a, a, b, b, b, b, b, b}, {b, b, b, b, b, b, a, a},
      {a, b, a, b, b, b, b}, {b, b, b, a, b, a, b}, {b, a, a, b, a, b, a, b}, {a, b, a, a, b, b, a, b}};
  for (const Transform t : {Transform::normalise, Transform::absolute, Transform::cauchy})
    for (const std::vector<double>& x : orders) {
      // A refusal would throw out of the loop and fail the test, so reaching the next line already
      // shows that the series was accepted.
      const orvith::TestResult r = orvith::test(x, {.dims = {1}, .transform = t, .reps = 20, .nbandwidths = 2});
      EXPECT_EQ(r.n, static_cast<int>(x.size()));
      // A spread rounded to 0 would turn the division into infinity or NaN, which this would
      // catch.
      for (double q : r.statistics) EXPECT_TRUE(std::isfinite(q));
    }
}

TEST(OrvithTest, InterruptHookStopsBetweenChunksAndLeavesNothingBehind) {
  // At N = 2000 one thread computes 25 replicates between two calls of the
  // hook, so B = 60 passes it three times inside the engine.
  const std::vector<double> x = normal_series(2000, 5);
  // threads = 1 fixes the chunk size the counts below rely on; with more threads the number of
  // calls could differ.
  const TestOptions base{.reps = 60, .nbandwidths = 2, .threads = 1};
  const orvith::TestResult alone = orvith::test(x, base);

  int calls = 0;
  TestOptions counted = base;
  // calls is incremented before the comparison and so is at least 1, which makes the answer false:
  // the hook counts and lets the test go on.
  counted.interrupt = [&] { return ++calls < 0; };
  const orvith::TestResult watched = orvith::test(x, counted);
  EXPECT_EQ(watched.pvalues, alone.pvalues);
  EXPECT_EQ(watched.pvalue, alone.pvalue);
  EXPECT_EQ(calls, 5);  // before, before each of three chunks, after

  // calls is 5 here, so the three stops fall at the first call, before any work; at the third,
  // before the second chunk, with one chunk done; and at the last, when all replicates are
  // computed.
  for (int stop_at : {1, 3, calls}) {
    int n = 0;
    TestOptions stopping = base;
    stopping.interrupt = [&] { return ++n == stop_at; };
    EXPECT_THROW(orvith::test(x, stopping), orvith::Interrupted) << stop_at;
    // The hook must not be asked again once it has answered true; a further call would raise n
    // above stop_at.
    EXPECT_EQ(n, stop_at);
  }
  // Deliberately not derived from std::exception, so it arrives below only if the library passes
  // on a foreign exception as it is.
  struct Cancelled {};
  TestOptions throwing = base;
  // The return type is written out because the body has no return statement: the lambda would
  // otherwise return void and not the bool a hook gives.
  throwing.interrupt = [&]() -> bool { throw Cancelled{}; };
  EXPECT_THROW(orvith::test(x, throwing), Cancelled);

  // Runs after three stops and one foreign exception, so anything those left behind in shared
  // state would change this result.
  const orvith::TestResult again = orvith::test(x, base);
  EXPECT_EQ(again.pvalues, alone.pvalues);
  EXPECT_EQ(again.pvalue, alone.pvalue);
}

TEST(OrvithTest, ProgressHookCountsTheReplicatesAndChangesNothing) {
  // The fast engine tells before each of its three chunks (as above) and at
  // the end; the reference (on a shorter series, as it is slow) at the end.
  for (const orvith::Engine engine : {orvith::Engine::fast, orvith::Engine::reference}) {
    // Selects both the length of the series and the expected number of reports.
    const bool fast = engine == orvith::Engine::fast;
    const std::vector<double> x = normal_series(fast ? 2000 : 200, 5);
    const TestOptions opt{.reps = 60, .nbandwidths = 2, .threads = 1, .engine = engine};
    // The run without the hook is made with the same options and engine, so any difference in the
    // results below is due to the hook.
    const orvith::TestResult alone = orvith::test(x, opt);
    std::vector<int> done;
    // The hook receives the replicates finished so far and the total. done is filled without a
    // lock, which relies on threads = 1 in opt.
    const orvith::TestResult told = orvith::test(x, opt, orvith::TestRun{[&](int d, int reps) {
      EXPECT_EQ(reps, 60);
      done.push_back(d);
    }});
    EXPECT_EQ(told.pvalues, alone.pvalues);
    EXPECT_EQ(told.statistics, alone.statistics);
    // With chunks of 25 the fast engine reports 0, 25, 50 and 60, four numbers for three chunks.
    // This is an ASSERT because front and back of an empty vector are undefined.
    ASSERT_EQ(done.size(), fast ? 4u : 1u);
    // Sorted and without equal neighbours together mean strictly ascending, so no count is
    // reported twice.
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()) && std::adjacent_find(done.begin(), done.end()) == done.end());
    EXPECT_EQ(done.front(), fast ? 0 : 60);
    EXPECT_EQ(done.back(), 60);
  }
}

TEST(OrvithTest, ConcurrentTestsGiveWhatEachGivesAlone) {
  // The four settings differ in dimension, lag, kernel, threads, seed and engine, so state shared
  // between simultaneous tests would mix unlike values and show up.
  const std::vector<TestOptions> settings = {
      {.reps = 99, .threads = 2},
      {.dims = {2}, .lag = 3, .kernel = Kernel::cauchy, .reps = 150, .nbandwidths = 3, .threads = 1},
      {.dims = {4}, .kernel = Kernel::doubexp, .transform = Transform::uniform, .reps = 80, .seed = 77},
      {.dims = {1}, .reps = 60, .nbandwidths = 1, .hmax = 0.8, .engine = orvith::Engine::reference},
  };
  std::vector<std::vector<double>> series;
  std::vector<orvith::TestResult> alone;
  for (std::size_t i = 0; i < settings.size(); ++i) {
    // The lengths are 120, 160, 200 and 240 and the seeds 10 to 13, so no two series share a size
    // or their values.
    series.push_back(normal_series(120 + 40 * static_cast<int>(i), 10 + static_cast<int>(i)));
    // Computed before any thread starts, to have results that no other test could have disturbed.
    alone.push_back(orvith::test(series[i], settings[i]));
  }
  // Sized in advance to 12 slots, three for each setting: t, t + 4 and t + 8 run the same test.
  // Each thread writes its own element and the vector is not resized, so no lock is needed.
  std::vector<orvith::TestResult> together(settings.size() * 3);
  std::vector<std::thread> threads;
  // t is captured by value, since the loop changes it while the threads are running; the vectors
  // are captured by reference and outlive the threads.
  for (std::size_t t = 0; t < together.size(); ++t)
    threads.emplace_back([&, t] { together[t] = orvith::test(series[t % 4], settings[t % 4]); });
  // All threads must be joined before together is read, and a std::thread destroyed while still
  // joinable would end the program.
  for (std::thread& th : threads) th.join();
  for (std::size_t t = 0; t < together.size(); ++t) {
    const orvith::TestResult& a = alone[t % 4];
    EXPECT_EQ(together[t].pvalues, a.pvalues) << t;
    EXPECT_EQ(together[t].pvalue, a.pvalue) << t;
    EXPECT_EQ(together[t].statistics, a.statistics) << t;
    EXPECT_EQ(together[t].n, a.n) << t;
  }
}

}  // namespace

TEST(OrvithDims, OneDimensionIsTheTestAtThatDimension) {
  // The options hold only the list: one dimension is the plain test at that
  // M, and no dimension is refused.
  const std::vector<double> x = normal_series(80, 4);
  for (const orvith::Engine engine : {orvith::Engine::fast, orvith::Engine::reference})
    EXPECT_EQ(orvith::test(x, {.dims = {2}, .reps = 40, .engine = engine}).dims, std::vector<int>(5, 2));
  expect_refusal<orvith::SettingsError>(x, {.dims = {}}, "dims must hold at least one embedding dimension");
}

TEST(OrvithDims, EntriesAreDimensionMajorOnTheLargestDimensionsVectors) {
  const std::vector<double> x = normal_series(40, 9);
  const orvith::TestResult r = orvith::test(x, {.dims = {1, 3}, .reps = 20, .nbandwidths = 2});
  // The entries run through the bandwidths of the first dimension, then those of the next, so
  // entry d * 2 + k belongs to dimension d and bandwidth k. The bandwidths are held once, which is
  // why there are four p-values but two bandwidths.
  EXPECT_EQ(r.dims, (std::vector<int>{1, 1, 3, 3}));
  ASSERT_EQ(r.pvalues.size(), 4u);
  ASSERT_EQ(r.bandwidths.size(), 2u);
  // The observed statistic at M = 1 on the 38 vectors of M = 3, from the
  // reference on the normalised series; at M = 3 the usual one.
  std::vector<double> v = x, Q(2);
  testcore::transform('n', v.data(), 40);
  // The last field, 38, is 40 - (3 - 1) * 1. Without it M = 1 would use all 40 values, and the
  // statistic would not be comparable with that of M = 3.
  testcore::sqdist_gauss(Q.data(), v.data(), testcore::Shape{40, 1, 1, 2, 38}, r.bandwidths.data());
  EXPECT_NEAR(r.statistics[0], Q[0], 1e-13);
  EXPECT_NEAR(r.statistics[1], Q[1], 1e-13);
  // M = 3 gives 38 vectors by itself, so the count is left out. Q is overwritten, hence the checks
  // for M = 1 come before this line.
  testcore::sqdist_gauss(Q.data(), v.data(), testcore::Shape{40, 3, 1, 2}, r.bandwidths.data());
  EXPECT_NEAR(r.statistics[2], Q[0], 1e-13);
  const double smallest = *std::min_element(r.pvalues.begin(), r.pvalues.end());
  EXPECT_GE(r.pvalue, smallest);  // the combination is calibrated, never below the smallest
}

TEST(OrvithDims, LargestDimensionIsTheUsualTestOnTheSamePermutations) {
  // All shuffles come first, so the permutations are the single test's; at
  // the largest M the statistics are the usual ones, and on a continuous
  // series (no ties) its p-values do not depend on the tie-break draws.
  const std::vector<double> x = normal_series(60, 5);
  for (const orvith::Engine engine : {orvith::Engine::fast, orvith::Engine::reference}) {
    const orvith::TestResult both = orvith::test(x, {.dims = {2, 3}, .reps = 50, .engine = engine});
    const orvith::TestResult three = orvith::test(x, {.dims = {3}, .reps = 50, .engine = engine});
    // With the default five bandwidths, entries 0 to 4 belong to M = 2 and those from 5 on to M =
    // 3.
    EXPECT_EQ(std::vector<double>(both.pvalues.begin() + 5, both.pvalues.end()), three.pvalues);
    // The statistics may differ in rounding, as they can be accumulated in another way when two
    // dimensions are computed together; the p-values above may not.
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(both.statistics[5 + k], three.statistics[k], 1e-12);
  }
}

TEST(OrvithDims, PowerStudyOfOneDimensionIsThePlainStudy) {
  // Few replicates and simulations keep the study short; the comparison needs equal counts, not a
  // meaningful power.
  const orvith::PowerOptions plain{.dims = {2}, .reps = 10, .nsim = 6, .nbandwidths = 2, .models = {0, 3}};
  orvith::PowerOptions listed = plain;
  listed.dims = {2};
  const std::vector<orvith::PowerRecord> a = orvith::power(plain), b = orvith::power(listed);
  // An ASSERT, since the loop below indexes b by the size of a.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].dim, b[i].dim);
    EXPECT_EQ(a[i].rejections, b[i].rejections);
    EXPECT_EQ(a[i].rejections_h, b[i].rejections_h);
  }
  listed.dims = {2, 3};
  const std::vector<orvith::PowerRecord> c = orvith::power(listed);
  // Two models times four entries, which are two dimensions with two bandwidths each.
  ASSERT_EQ(c.size(), 2u * 4u);
  EXPECT_EQ(c[1].dim, 2);
  // Within a model the records follow the same dimension-major order: 0 and 1 are M = 2, 2 and 3
  // are M = 3. Record 2 therefore has the bandwidth of record 0.
  EXPECT_EQ(c[2].dim, 3);
  EXPECT_EQ(c[2].bandwidth, c[0].bandwidth);
  listed.dims = {3, 2};
  EXPECT_THROW(orvith::power(listed), orvith::SettingsError);
}

TEST(OrvithDims, RefusesListsItCannotTest) {
  const std::vector<double> x = normal_series(10, 1);
  using orvith::SettingsError;
  // In a list the message speaks of dims, whereas a single dimension of 0 is refused under the
  // name M.
  expect_refusal<SettingsError>(x, {.dims = {0, 2}},
                                "dims: every embedding dimension must be an integer of at least 1, got 0");
  // The message names the first pair out of order, and an equal pair counts as one, as the next
  // case shows.
  expect_refusal<SettingsError>(x, {.dims = {3, 2}}, "dims must be in ascending order without repeats, got 3 before 2");
  expect_refusal<SettingsError>(x, {.dims = {2, 2}}, "dims must be in ascending order without repeats, got 2 before 2");
  // The largest dimension sets the length needed: (11 - 1) * 1 + 1 = 11, one more than the series
  // has, although M = 2 alone would fit.
  expect_refusal<orvith::SeriesError>(
      x, {.dims = {2, 11}}, "a series of 10 values is too short for M = 11 and L = 1: at least 11 values are needed");
}

// Each refusal names its setting as every face calls it, from the one table
// of names: the command line's in what(), Python's and R's in message().
TEST(OrvithSettings, RefusalsNameTheSettingInEveryFace) {
  const std::vector<double> x = normal_series(30, 1);
  // One bad setting with its expected text for the command line, Python and R. Only the leading
  // name changes between them; the rest of the sentence has to match.
  const struct {
    TestOptions opt;
    const char* cli;
    const char* python;
    const char* r;
  } kCases[] = {
      {{.dims = {0}}, "M must be an integer of at least 1, got 0", "dim (M) must be an integer of at least 1, got 0",
       "'m' (M) must be an integer of at least 1, got 0"},
      {{.reps = 0}, "B must be an integer of at least 1, got 0", "reps (B) must be an integer of at least 1, got 0",
       "'B' must be an integer of at least 1, got 0"},
      {{.nbandwidths = 0}, "Nh must be an integer of at least 1, got 0",
       "nbandwidths (Nh) must be an integer of at least 1, got 0", "'nh' (Nh) must be an integer of at least 1, got 0"},
      {{.hmax = 0}, "hmax must be a positive finite number", "hmax must be a positive finite number",
       "'hmax' must be a positive finite number"},
      {{.dims = {2, 2}}, "dims must be in ascending order without repeats, got 2 before 2",
       "dims must be in ascending order without repeats, got 2 before 2",
       "'dims' must be in ascending order without repeats, got 2 before 2"},
      {{.seed = 0}, "seed needs a whole number from 1 to 2147483646, got 0",
       "seed needs a whole number from 1 to 2147483646, got 0",
       "'seed' needs a whole number from 1 to 2147483646, got 0"},
  };
  for (const auto& c : kCases) {
    try {
      orvith::test(x, c.opt);
      ADD_FAILURE() << "not refused: " << c.cli;
    } catch (const orvith::SettingsError& e) {
      // what() has to equal the command line's text in full, so programs can print it unchanged.
      EXPECT_STREQ(e.what(), c.cli);
      EXPECT_EQ(e.message(orvith::Face::python), c.python);
      EXPECT_EQ(e.message(orvith::Face::r), c.r);
    }
  }
  // A message about several settings leads with their names outside the
  // command line, whose text is as the programs print it.
  try {
    // Here (22 - 1) * 1 = 21 reaches the limit of 20 in a power study, so two valid settings are
    // refused for what they give together.
    orvith::power({.dims = {22}, .nsim = 1});
    ADD_FAILURE() << "not refused";
  } catch (const orvith::SettingsError& e) {
    // rfind with position 0 can match at the start only, so this tests for a prefix and leaves the
    // remainder of the message free.
    EXPECT_EQ(std::string(e.what()).rfind("M = 22 and L = 1 give (M - 1) L = 21, which must be below 20", 0), 0u);
    EXPECT_EQ(e.message(orvith::Face::r).rfind("'m' and 'lag': M = 22 and L = 1 give", 0), 0u);
  }
  // A single dimension and a list together are refused as contradictory; with neither, the default
  // of TestOptions applies, and a single value becomes a list of one.
  EXPECT_THROW(orvith::dims_of(2, std::vector<int>{2, 3}), orvith::SettingsError);
  EXPECT_EQ(orvith::dims_of(std::nullopt, std::nullopt), TestOptions{}.dims);
  EXPECT_EQ(orvith::dims_of(4, std::nullopt), std::vector<int>{4});
}

// The warnings orvith_data gives come with the result, worded per face.
TEST(OrvithSettings, WarningsComeWithTheResult) {
  const std::vector<double> x = normal_series(30, 1);
  // Ten replicates allow no p-value below 1/10, so even the strongest evidence gives 0.1, and the
  // result has to say so.
  const orvith::TestResult few = orvith::test(x, {.reps = 10});
  ASSERT_EQ(few.warnings.size(), 1u);
  EXPECT_EQ(orvith::render(few.warnings[0], orvith::Face::cli).rfind("with B = 10 the smallest p-value is 1/B = 0.1,", 0),
            0u);
  // Here the cause is the bandwidth range: the defaults are kept while the values are transformed
  // to uniform ones.
  const orvith::TestResult ranks = orvith::test(x, {.transform = Transform::uniform});
  ASSERT_EQ(ranks.warnings.size(), 1u);
  // Searched for anywhere in the text, as the suggested range stands after a semicolon and not at
  // the start.
  EXPECT_NE(orvith::render(ranks.warnings[0], orvith::Face::python).find("; hmin=0.15 hmax=0.6 match"),
            std::string::npos);
  // Taking over the range the warning suggests must silence it, so the numbers here and in the
  // text above belong together.
  EXPECT_TRUE(orvith::test(x, {.transform = Transform::uniform, .hmin = 0.15, .hmax = 0.6}).warnings.empty());
}

TEST(OrvithSettings, TablesAndCodes) {
  // Looks up each kernel by its own letter, so a letter used twice or assigned to another kernel
  // in the table is noticed.
  for (const orvith::KernelName& k : orvith::kernel_names())
    EXPECT_EQ(orvith::detail::kernel_of(k.letter), k.kernel) << k.word;
  // The first four codes are the characters n, u, c and a. 366 is 256 + 110, so just the low byte
  // counts and it reads as n; 2^40 has a low byte of 0 and means no transform, like 0 and 5. The
  // field is a long long so that 2^40 is not cut off before the call.
  const struct { long long code; Transform t; } kCodes[] = {
      {110, Transform::normalise}, {117, Transform::uniform}, {99, Transform::cauchy}, {97, Transform::absolute},
      {366, Transform::normalise}, {0, Transform::none}, {5, Transform::none}, {1LL << 40, Transform::none}};
  for (const auto& c : kCodes) EXPECT_EQ(orvith::transform_of_code(c.code), c.t) << c.code;
  std::vector<std::string> names;
  for (const orvith::PowerColumn& c : orvith::power_columns()) names.emplace_back(c.name);
  // A column added or removed changes this count, and the two checks below fix which names stand
  // first and last.
  EXPECT_EQ(names.size(), 24u);
  EXPECT_EQ(names.front(), "model");
  EXPECT_EQ(names.back(), "seed");
}
