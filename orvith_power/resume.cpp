// resume.cpp: see resume.h.
#include "orvith_power/resume.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "orvith/power_records.h"
#include "orvith/power_columns.h"
#include "orvith_power/report.h"
#include "cli/table_text.h"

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

const char* column_name(std::size_t k) { return orvith::power_columns()[k].name; }
constexpr std::size_t kRejectionsH = 16, kRejections = 19, kNotANumber = 22;

// A count of series as the table prints it: digits only, at most nsim.
bool read_count(const std::string& text, int nsim, int& v) {
  if (text.empty() || text.size() > 10) return false;
  long long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  v = static_cast<int>(n);
  return n <= nsim;
}

// A field of the file as a one-line message quotes it.
std::string shown(const std::string& field) { return testcore::printable(field, "\\x%02x"); }

std::string row_text(const orvith::PowerRecord& r, char Trans, std::int32_t seed) {
  std::string text = tsv_rows({&r, 1}, Trans, seed);
  text.pop_back();  // its line end
  return text;
}

// Reads a row's counts into c: "" or what is wrong with them. Each is at
// most Nsim, and with the series whose statistic was not a number (they
// reject nothing) a rejection count still is.
std::string read_counts(const std::vector<std::string>& got, int nsim, RowCounts& c) {
  const std::string bound = "Nsim = " + std::to_string(nsim);
  for (const auto& [k, v] : {std::pair{kRejectionsH, &c.rejections_h}, std::pair{kRejections, &c.rejections},
                             std::pair{kNotANumber, &c.not_a_number}})
    if (!read_count(got[k], nsim, *v))
      return std::string(column_name(k)) + " '" + shown(got[k]) + "' is not a whole number from 0 to " + bound;
  for (const auto& [k, v] : {std::pair{kRejectionsH, c.rejections_h}, std::pair{kRejections, c.rejections}})
    if (static_cast<long long>(v) + c.not_a_number > nsim)
      return std::string(column_name(k)) + " " + got[k] + " and not_a_number " + got[kNotANumber] +
             " add up to more than " + bound;
  return "";
}

}  // namespace

std::string check_resume(const std::string& table, const StudySettings& s, ResumePoint& at) {
  at = {};
  const std::string header = tsv_header();
  // Nothing, or a header cut short (a full disk leaves one): no block yet.
  if (table.size() < header.size() && header.compare(0, table.size(), table) == 0) return "";
  if (table.compare(0, header.size(), header) != 0)
    return "its first line is not the header of an orvith_power --format=tsv table";
  std::vector<double> h(static_cast<std::size_t>(s.test.Nh));
  testcore::makegrid(h.data(), s.test.Nh, s.test.hmin, s.test.hmax);
  const std::vector<Block> blocks = chosen_blocks(s);
  const int columns = study_columns(s);
  const std::size_t per_block = s.alpha.size() * static_cast<std::size_t>(columns);

  std::size_t pos = header.size(), row = 0, block_end = pos;
  int level_rejections = 0, block_not_a_number = 0;  // as the level's, the block's first row has them
  while (pos < table.size()) {
    const std::size_t nl = table.find('\n', pos);
    if (nl == std::string::npos) break;  // a partial last row
    const std::size_t b = row / per_block, in_block = row % per_block;
    if (b >= blocks.size()) return "it holds more rows than this study writes";
    RowCounts c{in_block / columns, static_cast<int>(in_block % columns)};
    const std::string number = "row " + std::to_string(row + 1);
    const std::vector<std::string> got = fields(table.substr(pos, nl - pos));

    // The row's settings and place, then its counts, then what it prints for them.
    const std::vector<std::string> settings = fields(row_text(row_record(blocks[b], s, h, c), s.test.Trans, s.seed));
    if (got.size() != settings.size())
      return number + " has " + std::to_string(got.size()) + " columns, not " + std::to_string(settings.size());
    for (std::size_t k = 0; k < settings.size(); ++k)
      if (identity_column(k) && got[k] != settings[k])
        return number + " has " + column_name(k) + " '" + shown(got[k]) + "' where this run has '" +
               settings[k] + "'";
    if (const std::string bad = read_counts(got, s.Nsim, c); !bad.empty()) return number + ": " + bad;
    if (in_block == 0) block_not_a_number = c.not_a_number;
    if (c.column == 0) level_rejections = c.rejections;
    if (c.not_a_number != block_not_a_number)
      return number + ": not_a_number " + got[kNotANumber] + " differs from its block's first row, " +
             std::to_string(block_not_a_number);
    if (c.rejections != level_rejections)
      return number + ": rejections " + got[kRejections] + " differs from its level's first row, " +
             std::to_string(level_rejections);
    const std::vector<std::string> printed = fields(row_text(row_record(blocks[b], s, h, c), s.test.Trans, s.seed));
    for (std::size_t k = 0; k < printed.size(); ++k)
      if (got[k] != printed[k])
        return number + ": " + column_name(k) + " '" + shown(got[k]) + "' is not what its counts print, '" +
               printed[k] + "'";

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
