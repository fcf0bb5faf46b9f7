// datafile.h: reading a series from a text file of numbers.
//   ReadResult read_series(std::FILE* in);
// The file is white-space separated decimal numbers, the series in file
// order; no header, no comments. It is read once, into a growing array.
// Every token must be a whole finite number (as strtod reads it in the C
// locale): a token such as "abc", "1,5" or "nan" stops the reading with an
// error that names it and its line, so a p-value is never computed from a
// misread file.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace orvith_data {

struct ReadResult {
  std::vector<double> values;
  std::string error;  // empty when the whole file was read
};

ReadResult read_series(std::FILE* in);

// Parses a whole buffer in the same way; read_series reads the file and calls it.
ReadResult parse_series(const char* text, std::size_t size);

}  // namespace orvith_data
