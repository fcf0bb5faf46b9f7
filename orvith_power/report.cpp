// report.cpp: see report.h.
#include "orvith_power/report.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "cli/table_text.h"
#include "orvith/options.h"
#include "orvith/power_columns.h"

namespace orvith_power {
namespace {

using testcore::letter_or_code;
using testcore::shortest;

// n is the length of the whole formatted text, so that text has to fit in 511 characters.
// Appending by length keeps a zero byte that a C string would end at.
void append(std::string& out, const char* fmt, auto... v) {
  char buf[512];
  const int n = std::snprintf(buf, sizeof buf, fmt, v...);
  out.append(buf, static_cast<std::size_t>(n));
}

}  // namespace

std::string report_block(std::span<const orvith::PowerRecord> rows, char Trans, bool show_level) {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const orvith::PowerRecord& r = rows[i];
    // A new level is seen only by comparing neighbours, so a level's rows must stand together:
    // alphas 0.05, 0.05, 0.01 start blocks at rows 0 and 2. The overall power comes from the
    // level's first row.
    if (i == 0 || r.alpha != rows[i - 1].alpha) {
      if (show_level)
        append(out, "\nOverall power at level %g: %f\n", r.alpha, r.power);
      else
        append(out, "\nOverall power: %f\n", r.power);
      out += kReportHeader;
    }
    // %c of a '\0' writes the byte itself, which snprintf's count includes.
    append(out, "%d %c %c %d %d %f %f %d %d %d %d %f %f %f\n", r.model, orvith::detail::kernel_letter(r.kernel), Trans,
           r.n, r.nbandwidths, r.hmin, r.hmax, r.nsim, r.reps, r.dim, r.lag, r.power, r.bandwidth,
           r.power_h);
  }
  return out;
}

// Walks the same column list as tsv_rows, which keeps names and fields aligned.
std::string tsv_header() {
  std::string out;
  for (const orvith::PowerColumn& c : orvith::power_columns()) {
    if (!out.empty()) out += '\t';
    out += c.name;
  }
  return out + "\n";
}

std::string tsv_rows(std::span<const orvith::PowerRecord> rows, char Trans, std::int32_t seed) {
  using Type = orvith::PowerColumn::Type;
  const std::string transform = letter_or_code(Trans);
  std::string out;
  for (const orvith::PowerRecord& r : rows) {
    // The row is copied because the input is const and block_rows leaves the seed unset; the
    // column readers then find it in the copy.
    orvith::PowerRecord row = r;
    row.seed = seed;
    // Reset for each row: out already holds earlier rows, so testing it for emptiness, as
    // tsv_header does, would put a tab before the second row.
    bool first = true;
    for (const orvith::PowerColumn& c : orvith::power_columns()) {
      if (!first) out += '\t';
      first = false;
      // The transform is printed as the code given, which Transform::none forgets.
      if (std::string_view(c.name) == "transform") out += transform;
      else if (c.type == Type::integer) out += std::to_string(c.integer(row));
      else if (c.type == Type::real) out += shortest(c.real(row));
      else out += c.text(row);
    }
    out += '\n';
  }
  return out;
}

}  // namespace orvith_power
