// report.h: a tested series' result for scripts.
//   std::string report_json(file, N, settings, seed, result, warnings);
//   std::string report_tsv(file, N, settings, seed, result, warnings);
//   std::string report_json_error(file, error);
// JSON: one object on one line (so several files make JSON Lines): the
// settings, the seed, the bandwidths, the observed statistic and p-value
// per (dimension, bandwidth) (entry i at bandwidths[i % Nh]), the overall
// p-value, the warnings, and "dims", the dimension of each entry.
// tsv: one tab-separated row per (dimension, bandwidth) under the header
// kTsvColumns, dim the row's dimension; reals in their shortest exact form.
// With several columns of a file (--column=all or a list), each column's
// rows and record also name it: "column" in JSON (after "file"), a last
// tsv field under kTsvColumnsByColumn; column 0 is a run without them.
// A file of several that fails is, in JSON Lines, {"file": ..., "error":
// the error line without the program's name}; in tsv it has no rows.
// With several dimensions M (in both) is the largest, whose delay vectors
// every dimension uses.
// The statistic is written to 8 significant digits in both, not in its
// shortest exact form: the fast and the reference engine agree on it to
// about 1e-12 relative only, and the output must not depend on the engine
// (test_series.h takes the plain value where the digits would differ).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orvith_data/test_series.h"
#include "orvith/plain/settings.h"

namespace orvith_data {

inline constexpr const char* kTsvColumns =
    "file\tN\tM\tL\tkernel\ttransform\tB\tNh\thmin\thmax\tseed\tbandwidth\tstatistic\tpvalue_h"
    "\tpvalue\twarnings\tdim\n";
inline constexpr const char* kTsvColumnsByColumn =
    "file\tN\tM\tL\tkernel\ttransform\tB\tNh\thmin\thmax\tseed\tbandwidth\tstatistic\tpvalue_h"
    "\tpvalue\twarnings\tdim\tcolumn\n";

// "%.8g" of v.
std::string statistic_text(double v);

std::string report_json(const std::string& file, int N, const testcore::TestSettings& s,
                        std::int32_t seed, const SeriesResult& r,
                        const std::vector<std::string>& warnings, int column = 0);

std::string report_tsv(const std::string& file, int N, const testcore::TestSettings& s,
                       std::int32_t seed, const SeriesResult& r,
                       const std::vector<std::string>& warnings, int column = 0);

std::string report_json_error(const std::string& file, const std::string& error, int column = 0);

}  // namespace orvith_data
