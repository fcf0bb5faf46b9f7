// The data-file reader: what reads as a series and what is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "orvith_data/datafile.h"

using orvith_data::parse_series;

namespace {

// Passes the length explicitly, so a NUL byte inside the text reaches the reader as data instead
// of ending it.
orvith_data::ReadResult parse(const std::string& s) { return parse_series(s.data(), s.size()); }

// Both texts spell the same five numbers with different whitespace, signs and exponents, and the
// second ends without a line end. The comparison is exact, so .5 and +0.5E0 must convert to the
// same double.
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
  // The length 6 is needed because a string built from the literal alone would stop at the NUL.
  // That byte is neither a blank nor an end of input, so it stays in the token 2, which ends at
  // the next space.
  const std::string with_nul("1 2\0 3", 6);
  EXPECT_EQ(parse(with_nul).error, "line 1: '2\\x00' is not a number");
}

}  // namespace

namespace {

// A separator of 0 leaves the reader to detect it from the text. The column is passed as text even
// when it is a number.
orvith_data::ReadResult column(const std::string& text, const std::string& name, char sep = 0) {
  return orvith_data::parse_column(text.data(), text.size(), {name, sep});
}

TEST(ParseColumn, ChoosesTheColumnByNameOrNumber) {
  // Column numbers count from 1. With date,price the first line is taken as a header even when the
  // column is given as 2, while 1.5,7 is already data and yields the first value. In x;y the comma
  // in 1,5 does not split the field, so y is 2.
  const struct { const char* text; const char* column; char sep; std::vector<double> want; const char* note; } kCases[] = {
      {"date,price\n2024-01-02,1.5\n2024-01-03,-2e-1\n", "price", 0, {1.5, -0.2}, "csv, header, by name"},
      {"date,price\n2024-01-02,1.5\n2024-01-03,-2e-1\n", "2", 0, {1.5, -0.2}, "csv, header detected, by number"},
      {"1.5,7\n2.5,8\n", "1", 0, {1.5, 2.5}, "csv without header"},
      {"a\tb\n3\t4\n5\t6\n", "b", 0, {4, 6}, "tab detected before a comma"},
      {"x;y\n1,5;2\n", "y", 0, {2}, "semicolon: commas are part of the field"},
      {"\xEF\xBB\xBFv\r\n1\r\n\r\n2\r\n", "v", 0, {1, 2}, "byte-order mark, CRLF, a blank line"},
      {"k|v\n\"a|b\"|3\n", "v", '|', {3}, "given separator, quoted separator"},
      {"name,v\n\"say \"\"hi\"\"\", 4 \n\"two\nlines\",5\n", "v", 0, {4, 5}, "doubled quotes, blanks, a line end in quotes"},
      {"\"p\",\"q\"\n\"1\",\"2\"\n", "q", 0, {2}, "quoted header and numbers"},
      {"only\n9\n", "1", 0, {9}, "one column, no separator"},
  };
  for (const auto& c : kCases) {
    const auto r = column(c.text, c.column, c.sep);
    EXPECT_EQ(r.error, "") << c.note;
    EXPECT_EQ(r.values, c.want) << c.note;
  }
}

TEST(ParseColumn, RefusesGapsAndMisreadsWithTheirLine) {
  const struct { const char* text; const char* column; const char* error; } kCases[] = {
      {"t,v\n1,2\n2,NA\n", "v", "line 3: 'NA' in column 'v' marks a missing value, which cannot be "
       "left out, since that would change the time spacing of the series"},
      {"t,v\n1,\n", "v", "line 2: the field in column 'v' is empty; a missing value cannot be left "
       "out, since that would change the time spacing of the series"},
      {"NA,1\n", "1", "line 1: 'NA' in column 1 marks a missing value, which cannot be left out, "
       "since that would change the time spacing of the series"},
      {"t,v\n1,x2\n", "v", "line 2: 'x2' in column 'v' is not a number"},
      {"t,v\n1,nan\n", "2", "line 2: 'nan' in column 2 is not a finite number"},
      {"t,v\n1\n", "v", "line 2: no column 'v': the line has 1 field"},
      {"1,2\n", "3", "line 1: no column 3: the line has 2 fields"},
      {"t,v\n1,2\n", "w", "line 1: no column is named 'w' (the first line holds 't', 'v')"},
      {"v,v\n1,2\n", "v", "line 1: two columns are named 'v'"},
      {"t,v\n1,\"2\n", "v", "line 2: a quoted field is not closed"},
      {"t,v\n1,\"2\"x\n", "v", "line 2: text after the closing quote of a field"},
  };
  for (const auto& c : kCases) EXPECT_EQ(column(c.text, c.column).error, c.error) << c.text;
}

}  // namespace

namespace {

// --omit-missing-ends: missing values before the first number and after the
// last are left out, in both readers; one between numbers is still refused.
TEST(MissingEnds, LeftOutAtTheEndsAndRefusedInside) {
  const char* kInside =
      " marks a missing value inside the series, which cannot be left out, since that would change the "
      "time spacing of the series";
  const struct { const char* text; const char* column; std::vector<double> want; int left_out; std::string error; } kCases[] = {
      {"NA\nnan\n1\n2\nNaN\nNULL\n", "", {1, 2}, 4, ""},
      {"1 2 3", "", {1, 2, 3}, 0, ""},
      {"NA NA", "", {}, 2, ""},
      {"1\nNA\nnan\n2\n", "", {}, 0, std::string("line 2: 'NA'") + kInside},
      {"inf\n1\n", "", {}, 0, "line 1: 'inf' is not a finite number"},
      {"d,v\n1,\n2,NA\n3,1.5\n4,-2\n5,n/a\n6,\n", "v", {1.5, -2}, 4, ""},
      {"d,v\n1,nan\n2,4\n", "2", {4}, 1, ""},
      {"d,v\n1,1\n2,\n3,2\n", "v", {}, 0, std::string("line 3: the empty field in column 'v'") + kInside},
      {"d,v\n1,1\n2,NA\n3,\n4,2\n", "2", {}, 0, std::string("line 3: 'NA' in column 2") + kInside},
      {"d,v\n1,x\n", "v", {}, 0, "line 2: 'x' in column 'v' is not a number"},
  };
  for (const auto& c : kCases) {
    const std::string text = c.text;
    const orvith_data::ReadResult r =
        *c.column == '\0' ? parse_series(text.data(), text.size(), true)
                          : orvith_data::parse_column(text.data(), text.size(), {c.column, 0, true});
    EXPECT_EQ(r.error, c.error) << c.text;
    // For a refused case only the message is checked, not the values or the count listed beside
    // it.
    if (!c.error.empty()) continue;
    EXPECT_EQ(r.values, c.want) << c.text;
    EXPECT_EQ(r.missing_at_ends, c.left_out) << c.text;
  }
}

TEST(ColumnCount, FieldsOfTheFirstLine) {
  // Leading blank lines are skipped, and a separator inside quotes does not split: the quoted x,y
  // followed by a tab and 2 gives two fields.
  const struct { const char* text; char sep; std::size_t want; } kCases[] = {
      {"a,b,c\n1,2,3\n", 0, 3}, {"\n\n\"x,y\"\t2\n", 0, 2}, {"5\n6\n", 0, 1}, {"", 0, 0}, {"a|b\n", '|', 2},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(orvith_data::column_count(c.text, std::strlen(c.text), c.sep), c.want) << c.text;
}

}  // namespace
