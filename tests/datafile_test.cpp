// The data-file reader: what reads as a series and what is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "orvith_data/datafile.h"

using orvith_data::parse_series;

namespace {

orvith_data::ReadResult parse(const std::string& s) { return parse_series(s.data(), s.size()); }

TEST(ParseSeries, LayoutsAndNumberForms) {
  const std::vector<double> want = {-1.5e-3, 7, 2.385, 0.5, -4};
  for (const char* text : {"-1.5e-3\n7\n2.385\n.5\n-4\n", "-1.5e-3 7\t2.385  .5 -4",
                           "\r\n  -1.5e-3\r\n7 \f2.385\v+0.5E0\n\n-4.0"}) {
    const auto r = parse(text);
    EXPECT_EQ(r.error, "") << text;
    EXPECT_EQ(r.values, want) << text;
  }
  EXPECT_TRUE(parse("").values.empty());
  EXPECT_EQ(parse("  \n\t ").error, "");
}

TEST(ParseSeries, RefusesTokensThatAreNotFiniteNumbers) {
  const struct { const char* text; const char* error; } kCases[] = {
      {"1\n2\nabc\n4", "line 3: 'abc' is not a number"},
      {"1,5 2", "line 1: '1,5' is not a number"},
      {"1 2\n\n3x", "line 3: '3x' is not a number"},
      {"1\nnan", "line 2: 'nan' is not a finite number"},
      {"-inf 1", "line 1: '-inf' is not a finite number"},
      {"1e999", "line 1: '1e999' is not a finite number"},
      {"1\n\x01\x9b", "line 2: '\\x01\\x9B' is not a number"},
      {"1 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
       "line 1: 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...' is not a number"},
  };
  for (const auto& c : kCases) EXPECT_EQ(parse(c.text).error, c.error) << c.text;
  const std::string with_nul("1 2\0 3", 6);
  EXPECT_EQ(parse(with_nul).error, "line 1: '2\\x00' is not a number");
}

}  // namespace
