// report.cpp: see report.h. nlohmann/json does the escaping of the file
// name and prints doubles in their shortest round-trip form; a statistic is
// first rounded to 8 significant digits.
#include "orvith_data/report.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "cli/table_text.h"

namespace orvith_data {
namespace {

using testcore::letter_or_code;
using testcore::shortest;

// A tsv field: as it is, or quoted with doubled quotes when it holds a tab,
// a line end or a quote (as pandas and R's read.delim read it).
std::string tsv_field(const std::string& s) {
  if (s.find_first_of("\t\n\r\"") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

std::string statistic_text(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.8g", v);
  return buf;
}

std::string report_json(const std::string& file, int N, const testcore::TestSettings& s,
                        std::int32_t seed, const SeriesResult& r,
                        const std::vector<std::string>& warnings, int column) {
  nlohmann::ordered_json j;
  j["file"] = file;
  if (column > 0) j["column"] = column;
  j["N"] = N;
  j["M"] = s.M;
  j["L"] = s.L;
  j["Ker"] = std::string(1, s.Ker);
  j["Trans"] = static_cast<unsigned char>(s.Trans);
  // The kernel and transform as the tsv writes them; Ker and Trans stay for
  // the scripts that read them.
  j["kernel"] = std::string(1, s.Ker);
  j["transform"] = letter_or_code(s.Trans);
  j["B"] = s.B;
  j["Nh"] = s.Nh;
  j["hmin"] = s.hmin;
  j["hmax"] = s.hmax;
  j["seed"] = seed;
  j["bandwidths"] = r.bandwidths;
  std::vector<double> statistic;
  for (double v : r.statistics) statistic.push_back(std::strtod(statistic_text(v).c_str(), nullptr));
  j["statistics"] = statistic;  // a statistic that is not a number is written as null
  j["pvalues"] = r.pvalues;
  j["pvalue"] = r.pvalue;
  // The combined test's statistic: the smallest of the p-values.
  j["statistic"] = r.pvalues.empty() ? 1.0 : *std::min_element(r.pvalues.begin(), r.pvalues.end());
  j["warnings"] = warnings;
  j["dims"] = r.dims;  // the dimension of each entry of statistics and pvalues
  // Invalid UTF-8 in a file name is replaced rather than thrown on.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string report_json_error(const std::string& file, const std::string& error, int column) {
  nlohmann::ordered_json j;
  j["file"] = file;
  if (column > 0) j["column"] = column;
  j["error"] = error;
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string report_tsv(const std::string& file, int N, const testcore::TestSettings& s,
                       std::int32_t seed, const SeriesResult& r,
                       const std::vector<std::string>& warnings, int column) {
  std::string warned;
  for (const std::string& w : warnings) warned += (warned.empty() ? "" : "; ") + w;
  const std::string head = tsv_field(file) + "\t" + std::to_string(N) + "\t" + std::to_string(s.M) +
                           "\t" + std::to_string(s.L) + "\t" + letter_or_code(s.Ker) + "\t" +
                           letter_or_code(s.Trans) + "\t" + std::to_string(s.B) + "\t" +
                           std::to_string(s.Nh) + "\t" + shortest(s.hmin) + "\t" +
                           shortest(s.hmax) + "\t" + std::to_string(seed) + "\t";
  const std::string tail = column > 0 ? std::string(1, '\t').append(std::to_string(column)) : std::string();
  std::string out;
  const std::size_t nh = r.bandwidths.size();
  for (std::size_t c = 0; c < r.pvalues.size(); ++c)
    out += head + shortest(r.bandwidths[c % nh]) + "\t" + statistic_text(r.statistics[c]) + "\t" +
           shortest(r.pvalues[c]) + "\t" + shortest(r.pvalue) + "\t" + tsv_field(warned) + "\t" +
           std::to_string(r.dims[c]) + tail + "\n";
  return out;
}

}  // namespace orvith_data
