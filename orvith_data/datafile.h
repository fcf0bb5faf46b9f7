// datafile.h: reading a series from a data file.
//   bool read_text(std::FILE* in, std::string& text, std::string& reason);
//   ReadResult parse_series(const char* text, std::size_t size, bool omit_missing_ends = false);
//   ReadResult parse_column(const char* text, std::size_t size, const ColumnSpec& col);
//   std::size_t column_count(const char* text, std::size_t size, char sep);
// parse_series: white-space separated decimal numbers, the series in file
// order; no header, no comments. Every token must be a whole finite number
// (as strtod reads it in the C locale): a token such as "abc", "1,5" or
// "nan" stops the reading with an error that names it and its line, so a
// p-value is never computed from a misread file.
// parse_column: one column of a delimited file (CSV, TSV, ...), chosen by
// its header name or its number from 1. The separator is given, or taken
// from the first line: a tab if it holds one, else a comma, else a
// semicolon. Fields may be quoted ("a, b" and "say ""x""", across line ends
// too), blanks around a field are dropped, blank lines skipped. The first
// line is a header when the column is chosen by name, or when its field in
// the chosen column is not a number. An empty field or a missing-value mark
// (NA, N/A, NULL) is refused with its line: dropping it would change the
// time spacing of the series.
// With omit_missing_ends (col.omit_missing_ends for a column), missing
// values before the first number and after the last are left out, as
// differencing and lags leave them; the marks above, "nan" and (in a
// column) an empty field count as missing. One between two numbers is
// still refused with its line.
// column_count: the fields of the first non-blank line (0 for none), with
// sep as parse_column takes it (0: from the first line).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace orvith_data {

struct ReadResult {
  std::vector<double> values;
  int missing_at_ends = 0;  // missing values left out at the start and end
  std::string error;  // empty when the whole file was read
};

struct ColumnSpec {
  std::string name;  // a header name or a number from 1; "" reads white-space separated numbers
  char sep = 0;      // 0: taken from the first line
  bool omit_missing_ends = false;
};

// Reads the whole stream; false with the system's reason when reading fails.
bool read_text(std::FILE* in, std::string& text, std::string& reason);

ReadResult parse_series(const char* text, std::size_t size, bool omit_missing_ends = false);
ReadResult parse_column(const char* text, std::size_t size, const ColumnSpec& col);
std::size_t column_count(const char* text, std::size_t size, char sep);

}  // namespace orvith_data
