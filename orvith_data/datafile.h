// datafile.h: reading a series from a data file.
//   bool read_text(std::FILE* in, std::string& text, std::string& reason);
//   ReadResult parse_series(const char* text, std::size_t size);
//   ReadResult parse_column(const char* text, std::size_t size, const ColumnSpec& col);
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
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace orvith_data {

struct ReadResult {
  std::vector<double> values;
  std::string error;  // empty when the whole file was read
};

struct ColumnSpec {
  std::string name;  // a header name or a number from 1; "" reads white-space separated numbers
  char sep = 0;      // 0: taken from the first line
};

// Reads the whole stream; false with the system's reason when reading fails.
bool read_text(std::FILE* in, std::string& text, std::string& reason);

ReadResult parse_series(const char* text, std::size_t size);
ReadResult parse_column(const char* text, std::size_t size, const ColumnSpec& col);

}  // namespace orvith_data
