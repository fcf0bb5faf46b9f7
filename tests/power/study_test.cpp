// The study driver: series lengths, one simulation's steps, the re-seed
// that keeps a held deviate, and the shape and values of whole reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "orvith_power/arguments.h"
#include "orvith/power/processes.h"
#include "orvith_power/report.h"
#include "orvith/power/study.h"
#include "tests/power/run_study.h"
#include "orvith/plain/settings.h"
#include "orvith/plain/transforms.h"

using namespace orvith_power;
using testcore::EngineOptions;
using testcore::Stream;

namespace {

const EngineOptions kPlain{true, 1};

using power_test::Output;

Output study(const std::vector<const char*>& args, bool tsv = false) {
  StudySettings s = read_arguments(args);
  s.tsv = tsv;
  EXPECT_EQ(check_study_settings(s), "");
  return power_test::run_study(s, kPlain);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    v.push_back(text.substr(start, nl - start));
  EXPECT_EQ(start, text.size()) << "the report ends with a line end";
  return v;
}

// Every power in the report: the overall lines and the last two row fields
// (the overall power repeated, then the bandwidth's own).
std::vector<std::string> powers(const std::string& report) {
  std::vector<std::string> v;
  for (const std::string& l : lines(report)) {
    if (l.rfind("Overall power: ", 0) == 0) {
      v.push_back(l.substr(15));
    } else if (!l.empty() && l[0] >= '0' && l[0] <= '9') {
      const std::size_t last = l.rfind(' '), h = l.rfind(' ', last - 1), p = l.rfind(' ', h - 1);
      v.push_back(l.substr(p + 1, h - p - 1));
      v.push_back(l.substr(last + 1));
    }
  }
  return v;
}

TEST(Study, SeriesLengths) {
  for (int model = 0; model < kModels; ++model) {
    const SeriesLength len = series_length(model);
    const int generated = model == 6 ? 50 : 100, tested = model == 6 ? 50 : model >= 11 ? 20 : 100;
    EXPECT_EQ(len.generated, generated) << "model " << model;
    EXPECT_EQ(len.tested, tested) << "model " << model;
  }
}

TEST(Study, PrepareSeriesTransformsOnlyTheTestedValues) {
  // Model 11: 100 values generated, the first 20 turned into rank scores.
  Stream rng, replay;
  double x[kSeriesCapacity], raw[kSeriesCapacity];
  EXPECT_EQ(prepare_series(11, 'u', rng, x), 20);
  makeseries11(replay, raw, 100);
  std::vector<double> scores(raw, raw + 20);
  testcore::uniform(scores.data(), 20);
  for (int t = 0; t < 20; ++t) EXPECT_EQ(x[t], scores[t]) << "x[" << t << "]";
  for (int t = 20; t < 100; ++t) EXPECT_EQ(x[t], raw[t]) << "x[" << t << "]";

  // Model 6: 50 values generated and standardised (centred), the rest of x untouched.
  std::vector<double> y(kSeriesCapacity, 2.385);
  EXPECT_EQ(prepare_series(6, 'n', rng, y.data()), 50);
  makeseries6(replay, raw, 50);
  testcore::standardise(raw, 50);
  for (int t = 0; t < 50; ++t) EXPECT_EQ(y[t], raw[t]) << "y[" << t << "]";
  for (int t = 50; t < 100; ++t) EXPECT_EQ(y[t], 2.385) << "y[" << t << "]";
}

TEST(Study, RejectionsIncludeTheLevelItself) {
  Counts c(2, 4);
  const std::vector<double> alpha = {0.05, 0.01};
  const double Q0[] = {0.1, 0.2, 0.3, 0.4};
  const double p1[] = {0.05, 0.06, 0.01, 1.0};
  count_rejections(alpha, 0.05, p1, Q0, 4, c);
  const double p2[] = {0.0, 0.05, 0.050000000000000003, 0.05000000000000001};
  count_rejections(alpha, 0.06, p2, Q0, 4, c);
  EXPECT_EQ(c.per_bandwidth, (std::vector<int>{2, 1, 2, 0, 1, 0, 1, 0}));
  EXPECT_EQ(c.overall, (std::vector<int>{1, 0}));
  EXPECT_EQ(c.not_a_number, 0);
}

TEST(Study, AStatisticThatIsNotANumberRejectsNothing) {
  // p-values of 0 beside a NaN statistic (as a diverging Henon start gives)
  // are no evidence, at any level or bandwidth.
  Counts c(1, 3);
  const double p0[] = {0.0, 0.0, 0.0};
  for (const double Q0 : {std::nan(""), -std::nan("")}) {
    const double row[] = {0.5, Q0, 0.5};
    count_rejections({0.05}, 0.0, p0, row, 3, c);
  }
  EXPECT_EQ(c.per_bandwidth, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(c.overall, (std::vector<int>{0}));
  EXPECT_EQ(c.not_a_number, 2);
}

TEST(Study, ReseedWritesOnlyTheStateAndKeepsAHeldDeviate) {
  // A stream that holds a deviate and steps on from a positive state: the
  // block's first normal draw is the held one, the rest come from a
  // refilled table started at -seed.
  Stream rng;
  rng.seed = 12345;
  rng.gen.iset = 1;
  rng.gen.gset = 2.385;
  reseed(rng, 7);
  double x[100];
  makeseries0(rng, x, 100);
  Stream fresh;
  fresh.seed = -7;
  double want[99];
  makeseries0(fresh, want, 99);
  EXPECT_EQ(x[0], 2.385);
  for (int t = 1; t < 100; ++t) EXPECT_EQ(x[t], want[t - 1]) << "x[" << t << "]";
}

TEST(Study, DefaultReportShape) {
  // Defaults but B = 20 and Nsim = 2, so that rejections are possible.
  const Output o = study({"3", "1", "g", "110", "20", "2"});
  const std::vector<std::string> l = lines(o.report);
  const char* kGrid[] = {"2.000000", "1.414214", "1.000000", "0.707107", "0.500000"};
  ASSERT_EQ(l.size(), 14u * 9);  // per model: 4 lines of heading, 5 rows
  for (int model = 0; model < kModels; ++model) {
    const std::size_t at = 9u * model;
    EXPECT_EQ(l[at], "");
    ASSERT_EQ(l[at + 1].rfind("Overall power: ", 0), 0u) << l[at + 1];
    const std::string power = l[at + 1].substr(15);
    EXPECT_EQ(l[at + 2], "");
    EXPECT_EQ("\n" + l[at + 3] + "\n", kReportHeader);
    const int N = model == 6 ? 50 : model >= 11 ? 20 : 100;
    for (int k = 0; k < 5; ++k) {
      const std::string& row = l[at + 4 + k];
      const std::string own = row.substr(row.rfind(' ') + 1);
      EXPECT_TRUE(own == "0.000000" || own == "0.500000" || own == "1.000000") << row;
      const std::string want = std::to_string(model) + " g n " + std::to_string(N) +
                               " 5 0.500000 2.000000 2 20 3 1 " + power + " " + kGrid[k] + " " + own;
      EXPECT_EQ(row, want);
    }
  }
  const std::vector<std::string> p = powers(o.report);
  EXPECT_NE(std::count(p.begin(), p.end(), "1.000000"), 0) << "something is rejected";
}

TEST(Study, OneReplicateRejectsNothing) {
  const Output o = study({"3", "1", "g", "110", "1", "3"});
  const std::vector<std::string> p = powers(o.report);
  EXPECT_EQ(p.size(), 14u * 11);
  for (const std::string& v : p) EXPECT_EQ(v, "0.000000");
}

TEST(Study, OneSimulationGivesZeroOrOne) {
  const Output o = study({"3", "1", "g", "110", "20", "1"});
  const std::vector<std::string> p = powers(o.report);
  EXPECT_EQ(p.size(), 14u * 11);
  for (const std::string& v : p) EXPECT_TRUE(v == "0.000000" || v == "1.000000") << v;
  EXPECT_NE(std::count(p.begin(), p.end(), "0.000000"), 0);
  EXPECT_NE(std::count(p.begin(), p.end(), "1.000000"), 0);
}

TEST(Study, TransformCodesCountByTheirLowByte) {
  const Output u117 = study({"2", "1", "g", "117", "20", "1", "2"});
  const Output u373 = study({"2", "1", "g", "373", "20", "1", "2"});
  EXPECT_EQ(u117.report, u373.report);
  for (const std::string& l : lines(u117.report)) {
    if (!l.empty() && l[0] >= '0' && l[0] <= '9') {
      EXPECT_EQ(l.substr(l.find(' ') + 1, 4), "g u ") << l;
    }
  }
}

TEST(Study, ProgressText) {
  const Output o = study({"3", "1", "g", "110", "1", "2", "1"});
  std::string want;
  for (int model = 0; model < kModels; ++model)
    want += "\nModel: " + std::to_string(model) + "\n\r nsim = 0\r nsim = 1";
  EXPECT_EQ(o.progress, want + "\n") << "the last count's line ends";
}

TEST(Study, TsvHoldsTheReportsNumbers) {
  const std::vector<const char*> args = {"2", "1", "c", "117", "20", "3", "3", "0.3"};
  const Output text = study(args), tsv = study(args, true);
  EXPECT_EQ(tsv.progress, text.progress);
  std::vector<std::vector<std::string>> rows;
  for (const std::string& l : lines(text.report)) {
    if (l.empty() || l[0] < '0' || l[0] > '9') continue;
    rows.emplace_back();
    std::size_t start = 0;
    for (std::size_t sp; (sp = l.find(' ', start)) != std::string::npos; start = sp + 1)
      rows.back().push_back(l.substr(start, sp - start));
    rows.back().push_back(l.substr(start));
  }
  const std::vector<std::string> t = lines(tsv.report);
  ASSERT_EQ(t.size(), rows.size() + 1);
  EXPECT_EQ(t[0] + "\n", tsv_header());
  // Column order: the report's row, but the overall power moved last, then
  // the columns that the report does not have.
  const int order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 11};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (std::size_t tab; (tab = t[r + 1].find('\t', start)) != std::string::npos; start = tab + 1)
      f.push_back(t[r + 1].substr(start, tab - start));
    f.push_back(t[r + 1].substr(start));
    ASSERT_EQ(f.size(), 24u) << t[r + 1];
    for (int c = 0; c < 14; ++c) {
      const std::string& want = rows[r][order[c]];
      if (want.find('.') == std::string::npos)
        EXPECT_EQ(f[c], want) << "row " << r << " column " << c;
      else
        EXPECT_NEAR(std::stod(f[c]), std::stod(want), 5e-7) << "row " << r << " column " << c;
    }
  }
}

// The table's rows (header dropped), split into fields.
std::vector<std::vector<std::string>> table(const StudySettings& s) {
  StudySettings t = s;
  t.tsv = true;
  std::vector<std::vector<std::string>> rows;
  for (const std::string& l : lines(power_test::run_study(t, kPlain).report)) {
    rows.emplace_back();
    std::size_t start = 0;
    for (std::size_t tab; (tab = l.find('\t', start)) != std::string::npos; start = tab + 1)
      rows.back().push_back(l.substr(start, tab - start));
    rows.back().push_back(l.substr(start));
  }
  rows.erase(rows.begin());
  return rows;
}

TEST(Study, ChosenProcessesGiveTheRowsOfTheFullStudy) {
  // Nsim = 3: held normal deviates carry between blocks, so a chosen block
  // is right only if the blocks before it are replayed.
  for (const std::vector<int>& lengths : {std::vector<int>{}, std::vector<int>{30, 7}}) {
    StudySettings full = read_arguments({"2", "1", "g", "110", "20", "3", "2"});
    full.lengths = lengths;
    StudySettings some = full;
    some.models = {5, 7, 13};
    const auto all = table(full), chosen = table(some);
    std::vector<std::vector<std::string>> want;
    for (const auto& row : all)
      if (row[0] == "5" || row[0] == "7" || row[0] == "13") want.push_back(row);
    EXPECT_EQ(chosen, want) << lengths.size() << " lengths";
    EXPECT_EQ(chosen.size(), 3 * 2 * std::max<std::size_t>(1, lengths.size()));
  }
}

TEST(Study, LevelsCountEachAtTheirOwnLevel) {
  StudySettings one = read_arguments({"2", "1", "g", "110", "20", "4", "2"});
  one.models = {0, 1};
  StudySettings two = one;
  two.alpha = {0.05, 1};
  const auto at5 = table(one), both = table(two);
  ASSERT_EQ(both.size(), 2 * at5.size());
  for (std::size_t r = 0; r < both.size(); ++r) {
    const std::size_t block = r / 4, k = r % 4;  // per block: level 0.05 (2 rows), level 1 (2 rows)
    if (k < 2) {
      EXPECT_EQ(both[r], at5[block * 2 + k]) << "row " << r;
    } else {
      EXPECT_EQ(both[r][15], "1");
      EXPECT_EQ(both[r][16], "4") << "every p-value is at most 1";
      EXPECT_EQ(both[r][19], "4");
      EXPECT_EQ(both[r][21], "1") << "Wilson: the upper end at n of n";
    }
  }
}

TEST(Study, TheDrawsAProcessMakesForALength) {
  // Each process generates the length asked for after its own burn-in:
  // the stream then stands where that many normal draws (one uniform for
  // model 11) leave it, and nothing past the length changes what is tested.
  struct Case {
    int model, n, normals, uniforms;
  };
  const Case cases[] = {{0, 300, 300, 0},  {6, 300, 349, 0},  {7, 300, 347, 0}, {7, 3, 50, 0},
                        {10, 300, 351, 0}, {11, 300, 0, 1},   {12, 250, 2, 0},  {13, 300, 302, 0}};
  for (const Case& c : cases) {
    Stream rng, want;
    std::vector<double> x(series_capacity(c.n));
    EXPECT_EQ(prepare_series(c.model, series_length(c.model, c.n), '\0', rng, x.data()), c.n);
    for (int i = 0; i < c.normals; ++i) testcore::gasdev(want);
    for (int i = 0; i < c.uniforms; ++i) testcore::ran1(want);
    EXPECT_EQ(rng.seed, want.seed) << "model " << c.model;
    EXPECT_EQ(rng.gen.iset, want.gen.iset) << "model " << c.model;
  }
}

}  // namespace
