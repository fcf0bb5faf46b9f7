// orvith_data's command line: settings by name read strictly, the
// positional form read as it always was, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvith_data/options.h"

namespace {

using orvith_data::DataOptions;

// Runs both stages, the general parser with the program's own option list and then read_options.
// As in any argv, the first entry is the program name, and the static keep holds the text until
// the next call.
DataOptions read(std::vector<std::string> args) {
  static std::vector<std::string> keep;
  keep = std::move(args);
  keep.insert(keep.begin(), "orvith_data");
  std::vector<char*> argv;
  for (std::string& a : keep) argv.push_back(a.data());
  const testcore::CommandLine cl = testcore::parse_command_line(
      static_cast<int>(argv.size()), argv.data(), "text|json|tsv", orvith_data::data_option_specs());
  // The parser must accept the command line, so a refusal expected by a test below has to come
  // from read_options.
  EXPECT_EQ(cl.error, "");
  return orvith_data::read_options(cl);
}

TEST(DataOptions, EachSettingByEveryForm) {
  // The wanted values run M, L, Ker, Trans, B, Nh, hmin, hmax. Settings a case leaves out show
  // their defaults, such as M = 3, L = 1 and B = 100. A transform may be a letter or its character
  // code: 117 is 'u' and 99 is 'c', while none gives 0.
  const struct { std::vector<std::string> args; testcore::TestSettings want; } kCases[] = {
      {{"--dim=2", "--lag", "3", "--kernel=cauchy", "--transform", "u", "--reps=500",
        "--bandwidths", "4", "--hmin=0.15", "--hmax", "6e-1"},
       {2, 3, 'c', 'u', 500, 4, 0.15, 0.6}},
      {{"-m", "4", "-l=2", "-k", "d", "-t=117", "-B", "20"}, {4, 2, 'd', 'u', 20, 5, 0.5, 2.0}},
      {{"-k", "doubexp", "-t", "none"}, {3, 1, 'd', 0, 100, 5, 0.5, 2.0}},
      {{"-k", "gauss", "-t", "a"}, {3, 1, 'g', 'a', 100, 5, 0.5, 2.0}},
      {{"-t", "99"}, {3, 1, 'g', 'c', 100, 5, 0.5, 2.0}},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> args = c.args;
    // Two names go last, after options with separate values, to show that the values are not taken
    // for files.
    args.push_back("a.txt");
    args.push_back("b.txt");
    const DataOptions o = read(args);
    const testcore::TestSettings& s = o.test;
    EXPECT_EQ(o.error, "") << args[0];
    EXPECT_TRUE(o.named);
    EXPECT_EQ(o.files, (std::vector<std::string>{"a.txt", "b.txt"}));
    // All eight settings are compared at once as doubles, so the letters print as codes on
    // failure. Exact equality holds because 6e-1 and 0.6 read as the same double.
    EXPECT_EQ(std::vector<double>({double(s.M), double(s.L), double(s.Ker), double(s.Trans),
                                   double(s.B), double(s.Nh), s.hmin, s.hmax}),
              std::vector<double>({double(c.want.M), double(c.want.L), double(c.want.Ker),
                                   double(c.want.Trans), double(c.want.B), double(c.want.Nh),
                                   c.want.hmin, c.want.hmax}))
        << args[0];
  }
}

TEST(DataOptions, PositionalFormReadsAsAlways) {
  // Numbers are read up to the first character that does not fit, so 3.7 gives 3 and 2abc gives 2.
  // The kernel is the first letter of its word, and the argument after hmax is passed over without
  // an error.
  const DataOptions o = read({"x.txt", "3.7", "2abc", "gauss", "u", "50", "4", "0.25", "1.5e0", "extra"});
  EXPECT_FALSE(o.named);
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.files, std::vector<std::string>{"x.txt"});
  EXPECT_EQ(o.test.M, 3);
  EXPECT_EQ(o.test.L, 2);
  EXPECT_EQ(o.test.Ker, 'g');
  EXPECT_EQ(o.test.Trans, 0);  // a letter reads as the number 0
  EXPECT_EQ(o.test.B, 50);
  EXPECT_EQ(o.test.hmax, 1.5);
  const DataOptions col = read({"p.csv", "2", "--column=price", "--sep=tab", "--quiet"});
  EXPECT_FALSE(col.named);  // reading options leave the positional form alone
  EXPECT_EQ(col.test.M, 2);
  EXPECT_EQ(col.column.name, "price");
  EXPECT_EQ(col.column.sep, '\t');
  EXPECT_TRUE(col.quiet);
}

TEST(DataOptions, StrictRefusalsNameTheOptionAndText) {
  // Text the positional form would cut short, such as 3.7 or 1e3, is refused here. Messages use
  // the long name even when the short one was typed, and 2147483648 is one past the int range. The
  // last cases mix positions with named settings: M given both ways is a conflict, while a value
  // standing in a setting's place is reported as no file. In the final one, no_such.txt and x pass
  // in the places of M and L, and the first complaint is about cauchy.
  const struct { std::vector<std::string> args; const char* error; } kCases[] = {
      {{"--dim=3.7"}, "--dim needs a whole number of at least 1, got '3.7'"},
      {{"-m", "0"}, "--dim needs a whole number of at least 1, got '0'"},
      {{"--lag= 2"}, "--lag needs a whole number of at least 1, got ' 2'"},
      {{"-B", "1e3"}, "--reps needs a whole number of at least 1, got '1e3'"},
      {{"--reps=2147483648"}, "--reps needs a whole number of at least 1, got '2147483648'"},
      {{"--bandwidths=-2"}, "--bandwidths needs a whole number of at least 1, got '-2'"},
      {{"--kernel=G"}, "--kernel must be g, c, d, gauss, cauchy or doubexp, got 'G'"},
      {{"-t", "117x"}, "--transform must be n, u, c, a, none or a code from 0 to 255, got '117x'"},
      {{"-t", "256"}, "--transform must be n, u, c, a, none or a code from 0 to 255, got '256'"},
      {{"--hmin=0"}, "--hmin needs a positive finite number, got '0'"},
      {{"--hmax=inf"}, "--hmax needs a positive finite number, got 'inf'"},
      {{"--hmax=2,5"}, "--hmax needs a positive finite number, got '2,5'"},
      {{"--dim=2", "--dim=2"}, "--dim is given twice"},
      {{"--quiet", "a.txt", "--quiet"}, "--quiet is given twice"},
      {{"--column=0"}, "--column needs a column name or a number of at least 1, got '0'"},
      {{"--column=v", "--sep=ab"}, "--sep needs one character, or tab, got 'ab'"},
      {{"--sep=,"}, "--sep needs --column: without it a file is numbers separated by white space"},
      {{"-m", "2", "-", "-"}, "'-' (standard input) is given twice"},
      {{"x.txt", "2", "--dim=3"}, "M is given both by position ('2') and by --dim"},
      {{"x.txt", "2", "1", "g", "117", "--reps=9"}, "'2' is no file but stands where M goes; with "
       "settings given as options every argument names a data file: give M by --dim"},
      {{"x.txt", "3", "--lag=2"}, "'3' is no file but stands where M goes; with settings given as "
       "options every argument names a data file: give M by --dim"},
      {{"x.txt", "no_such.txt", "x", "cauchy", "--reps=9"}, "'cauchy' is no file but stands where "
       "Ker goes; with settings given as options every argument names a data file: give Ker by --kernel"},
  };
  for (const auto& c : kCases) EXPECT_EQ(read(c.args).error, c.error) << c.args[0];
}

}  // namespace

namespace {

TEST(DataOptions, DimsListsAndRanges) {
  // Ranges include both ends and may be mixed with single values: 1,3-5,7 becomes 1, 3, 4, 5, 7,
  // and 2-2 is just 2.
  const struct { const char* text; std::vector<int> want; } kCases[] = {
      {"2,3,4", {2, 3, 4}}, {"2-4", {2, 3, 4}}, {"1,3-5,7", {1, 3, 4, 5, 7}}, {"3", {3}}, {"2-2", {2}},
  };
  for (const auto& c : kCases) {
    const DataOptions o = read({std::string("--dims=") + c.text, "a.txt"});
    EXPECT_EQ(o.error, "") << c.text;
    EXPECT_TRUE(o.named);
    EXPECT_EQ(o.dims, c.want) << c.text;
    // With L = 1, a series of 100 has 99 delay vectors at M = 2 but 97 at M = 4, so a length that
    // suffices for the largest suffices for the rest.
    EXPECT_EQ(o.test.M, c.want.back()) << c.text;  // the largest decides the delay vectors
  }
  // Ends in an open quote; each case below appends its own text and the closing one.
  const std::string refusal =
      "--dims needs embedding dimensions of at least 1 in ascending order without repeats, as 2,3,4 or 2-4, got '";
  // Covers an empty list, a value below 1, descending and repeated values, ranges lacking an end
  // or running backwards, empty items and a non-number. In 1-3,3 the repeat appears only once the
  // range is expanded.
  for (const char* bad : {"", "0,2", "3,2", "2,2", "2-", "-3", "4-2", "2,,3", "2,3,", "1-3,3", "x"})
    EXPECT_EQ(read({std::string("--dims=") + bad, "a.txt"}).error, refusal + bad + "'") << bad;
  // Refused although 2 is also in the list: the two options conflict whatever their values.
  EXPECT_EQ(read({"--dims=2,3", "--dim=2", "a.txt"}).error,
            "--dims and --dim cannot both be given: --dims lists every dimension tested");
  EXPECT_EQ(read({"--dims=2,3", "--dims=4", "a.txt"}).error, "--dims is given twice");
  // The 3 stands in the place of M, and the message names --dims, the option actually given,
  // rather than --dim.
  EXPECT_EQ(read({"no-such-file.txt", "3", "--dims=2,3"}).error, "M is given both by position ('3') and by --dims");
}

}  // namespace
