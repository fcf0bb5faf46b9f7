// Reading the study's positional arguments and the start-up refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvith_power/arguments.h"

using namespace orvith_power;

namespace {

// The expected fields stand in the order of the positional arguments, and the rows are filled by
// position, so moving a field would silently change what each row means. The list in arg starts at
// M, with no program name before it.
struct Args {
  std::vector<const char*> arg;
  int M, L;
  char Ker, Trans;
  int B, Nsim, Nh;
  double hmin, hmax;
  const char* note;
};

// Rows give what is read, valid or not: "many" becomes B = 0 and "-3" stays as Nsim, because
// refusing such values is left to check_study_settings. Trans is given as a character code cut to
// one byte: 373 = 256 + 117, which is 'u'.
const Args kArgs[] = {
    {{}, 3, 1, 'g', 'n', 100, 1000, 5, 0.5, 2.0, "no arguments: the defaults"},
    {{"2", "3", "c", "117", "40", "7", "4"}, 2, 3, 'c', 'u', 40, 7, 4, 0.5, 2.0,
     "seven arguments keep both bandwidths"},
    {{"2", "3", "c", "117", "40", "7", "4", "0.25"}, 2, 3, 'c', 'u', 40, 7, 4, 0.25, 2.0,
     "eight take hmin only"},
    {{"2", "3", "d", "99", "40", "7", "4", "0.25", "1.5", "extra"}, 2, 3, 'd', 'c', 40, 7, 4, 0.25,
     1.5, "nine are all read, a tenth is ignored"},
    {{" 4x", "+2", "double", "373", "many", "-3", "6abc", "1e-1x", ".75"}, 4, 2, 'd', 'u', 0, -3, 6,
     0.1, 0.75, "leading numbers, first letter, low 8 bits of the code"},
    {{"3", "1", "g", "u"}, 3, 1, 'g', '\0', 100, 1000, 5, 0.5, 2.0,
     "a letter for Trans is not a number: code 0"},
    {{"3", "1", "g", "366"}, 3, 1, 'g', 'n', 100, 1000, 5, 0.5, 2.0, "366 is 110 in its low 8 bits"},
};

TEST(Arguments, PositionalReading) {
  for (const Args& a : kArgs) {
    const StudySettings s = read_arguments(a.arg);
    EXPECT_EQ(s.test.M, a.M) << a.note;
    EXPECT_EQ(s.test.L, a.L) << a.note;
    EXPECT_EQ(s.test.Ker, a.Ker) << a.note;
    EXPECT_EQ(s.test.Trans, a.Trans) << a.note;
    EXPECT_EQ(s.test.B, a.B) << a.note;
    EXPECT_EQ(s.Nsim, a.Nsim) << a.note;
    EXPECT_EQ(s.test.Nh, a.Nh) << a.note;
    // Exact equality is meant for the bandwidths: "1e-1x" has to give the same double as the
    // literal 0.1.
    EXPECT_EQ(s.test.hmin, a.hmin) << a.note;
    EXPECT_EQ(s.test.hmax, a.hmax) << a.note;
    // No position sets the seed, so it stays at 1 even in the row with a tenth argument.
    EXPECT_EQ(s.seed, 1) << a.note;
  }
}

struct Check {
  std::vector<const char*> arg;
  const char* error;  // "" for accepted
};

// One message comes back even when several settings are bad, so the rows also fix the order of the
// checks. With M = 0 and L = 30 the product is -30, which would pass the limit of 20, so M has to
// be refused first. With B and Nsim both 0, B is named. The two largest ints give a product far
// beyond 32 bits, which must be computed in a wider type.
const Check kChecks[] = {
    {{}, ""},
    {{"3", "1", "g", "0", "1", "1", "1"}, ""},  // B = 1, Nsim = 1, Nh = 1, no transform
    {{"3", "1", "g", "110", "100", "0"}, "Nsim must be an integer of at least 1, got 0"},
    {{"3", "1", "g", "110", "100", "-5"}, "Nsim must be an integer of at least 1, got -5"},
    {{"3", "9"}, ""},    // (M - 1) L = 18
    {{"20", "1"}, ""},   // 19
    {{"3", "10"},
     "M = 3 and L = 10 give (M - 1) L = 20, which must be below 20: models 11 to 13 test series "
     "of 20 values"},
    {{"21", "1"},
     "M = 21 and L = 1 give (M - 1) L = 20, which must be below 20: models 11 to 13 test series "
     "of 20 values"},
    {{"2147483647", "2147483647"},
     "M = 2147483647 and L = 2147483647 give (M - 1) L = 4611686011984936962, which must be below "
     "20: models 11 to 13 test series of 20 values"},
    {{"0", "30"}, "M must be an integer of at least 1, got 0"},  // the shared checks come first
    {{"3", "1", "G"}, "Ker must begin with g (Gaussian), c (Cauchy) or d (double exponential)"},
    {{"3", "1", "g", "110", "0", "0"}, "B must be an integer of at least 1, got 0"},
};

TEST(Arguments, StartUpRefusals) {
  for (const Check& c : kChecks) {
    std::string line;
    for (const char* a : c.arg) line += std::string(a) + " ";
    EXPECT_EQ(check_study_settings(read_arguments(c.arg)), c.error) << line;
  }
}

TEST(Arguments, ListsAndRanges) {
  struct Case {
    const char* text;
    bool ranges;
    std::vector<int> want;
    const char* error;
  };
  // "-1" is refused for its form, not as out of range, since the minus sign counts as a range mark
  // with nothing before it. Rows with an error leave want empty.
  const Case cases[] = {
      {"0,4-6", true, {0, 4, 5, 6}, ""},
      {"13", true, {13}, ""},
      {"3-3,1", true, {3, 1}, ""},  // as given; the study sorts the processes
      {"6-4", true, {}, "the range '6-4' runs backwards"},
      {"0,14", true, {}, "'14' is outside 0 to 13"},
      {"0,,1", true, {}, "'' is not a whole number or a range a-b"},
      {"-1", true, {}, "'-1' is not a whole number or a range a-b"},
      {"4-", true, {}, "'4-' is not a whole number or a range a-b"},
      {"50,100,5000", false, {50, 100, 5000}, ""},
      {"50-100", false, {}, "'50-100' is not a whole number"},
      {" 50", false, {}, "' 50' is not a whole number"},
      {"1", false, {}, "'1' is outside 2 to 100000000"},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    // Process numbers run from 0 to 13 and may be ranges; series lengths use the other bounds and
    // must be single numbers.
    const int lo = c.ranges ? 0 : kMinLength, hi = c.ranges ? 13 : kMaxLength;
    EXPECT_EQ(read_int_list(c.text, lo, hi, c.ranges, got), c.error) << c.text;
    // After a refusal the contents of got are left unchecked, so callers should not rely on them.
    if (*c.error == '\0') {
      EXPECT_EQ(got, c.want) << c.text;
    }
  }
}

TEST(Arguments, Levels) {
  std::vector<double> got;
  EXPECT_EQ(read_level_list("0.05,0.01,1", got), "");
  EXPECT_EQ(got, (std::vector<double>{0.05, 0.01, 1.0}));
  // The accepted levels exclude 0 and include 1. "nan" needs care because comparisons with it are
  // false, so a test for "too small or too large" would let it through.
  for (const char* bad : {"0", "1.5", "-0.05", "0.05x", "", "nan", "0.05,"}) {
    std::vector<double> v;
    EXPECT_NE(read_level_list(bad, v), "") << bad;
  }
}

TEST(Arguments, TheEmbeddingMustFitTheShortestTestedSeries) {
  StudySettings s = read_arguments({"3", "10"});  // (M - 1) L = 20
  // The limit of 20 came from models 11 to 13; without them the shortest tested series has 100
  // values, and 20 is below that.
  s.models = {0, 4};
  EXPECT_EQ(check_study_settings(s), "") << "processes 0 and 4 test 100 values";
  s.models = {0, 6};
  // Now (3 - 1) * 25 = 50 equals the 50 values of model 6, and equality is already refused.
  s.test.L = 25;
  EXPECT_EQ(check_study_settings(s),
            "M = 3 and L = 25 give (M - 1) L = 50, which must be below 50: model 6 tests series of 50 values");
  // Given lengths replace the processes' own, and the smallest counts wherever it stands in the
  // list.
  s.lengths = {200, 40};
  EXPECT_EQ(check_study_settings(s),
            "M = 3 and L = 25 give (M - 1) L = 50, which must be below the shortest tested length, 40");
  // 50 is below 51, so this passes although model 6 would by itself test 50 values.
  s.lengths = {51};
  EXPECT_EQ(check_study_settings(s), "");
}

}  // namespace
