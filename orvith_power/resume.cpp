// resume.cpp: see resume.h.
#include "orvith_power/resume.h"

#include <vector>

#include "orvith_power/records.h"
#include "orvith_power/report.h"

namespace orvith_power {
namespace {

std::vector<std::string> fields(const std::string& row) {
  std::vector<std::string> f;
  std::size_t start = 0;
  for (std::size_t tab; (tab = row.find('\t', start)) != std::string::npos; start = tab + 1)
    f.push_back(row.substr(start, tab - start));
  f.push_back(row.substr(start));
  return f;
}

// The columns that name a row's settings and place in the study; the
// others hold its counts and powers.
bool identity_column(std::size_t c) { return c <= 11 || c == 14 || c == 15 || c == 23; }

const char* const kColumnNames[kTsvFields] = {
    "model", "kernel", "transform", "N", "Nh", "hmin", "hmax", "Nsim", "B", "M", "L",
    "bandwidth", "power_h", "power", "name", "alpha", "rejections_h", "power_h_lo", "power_h_hi",
    "rejections", "power_lo", "power_hi", "not_a_number", "seed"};

}  // namespace

std::string check_resume(const std::string& table, const StudySettings& s, ResumePoint& at) {
  at = {};
  if (table.empty()) return "";
  const std::string header = kTsvColumns;
  if (table.compare(0, header.size(), header) != 0)
    return "its first line is not the header of an orvith_power --format=tsv table";
  // The rows this run would write, with zero counts: their identity columns.
  std::vector<double> h(static_cast<std::size_t>(s.test.Nh));
  testcore::makegrid(h.data(), s.test.Nh, s.test.hmin, s.test.hmax);
  const std::vector<Block> blocks = chosen_blocks(s);
  const std::size_t per_block = s.alpha.size() * static_cast<std::size_t>(study_columns(s));
  const Counts none(static_cast<int>(s.alpha.size()), study_columns(s));

  std::size_t pos = header.size(), row = 0, block_end = pos;
  std::vector<std::string> want;
  while (pos < table.size()) {
    const std::size_t nl = table.find('\n', pos);
    if (nl == std::string::npos) break;  // a partial last row
    const std::size_t b = row / per_block;
    if (b >= blocks.size()) return "it holds more rows than this study writes";
    if (row % per_block == 0) {
      const std::string text = tsv_rows(block_rows(blocks[b], none, s, h), s.seed);
      want.clear();
      for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        want.push_back(text.substr(start, end - start));
    }
    const std::vector<std::string> got = fields(table.substr(pos, nl - pos));
    const std::vector<std::string> exp = fields(want[row % per_block]);
    if (got.size() != exp.size())
      return "row " + std::to_string(row + 1) + " has " + std::to_string(got.size()) +
             " columns, not " + std::to_string(exp.size());
    for (std::size_t c = 0; c < exp.size(); ++c)
      if (identity_column(c) && got[c] != exp[c])
        return "row " + std::to_string(row + 1) + " has " + kColumnNames[c] + " '" + got[c] +
               "' where this run has '" + exp[c] + "'";
    pos = nl + 1;
    ++row;
    if (row % per_block == 0) {
      at.blocks = static_cast<int>(row / per_block);
      block_end = pos;
    }
  }
  at.keep = block_end;
  return "";
}

}  // namespace orvith_power
