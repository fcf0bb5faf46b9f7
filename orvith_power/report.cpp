// report.cpp: see report.h.
#include "orvith_power/report.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "orvith/options.h"
#include "testcore/table_text.h"

namespace orvith_power {
namespace {

using testcore::letter_or_code;
using testcore::shortest;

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

std::string tsv_rows(std::span<const orvith::PowerRecord> rows, char Trans, std::int32_t seed) {
  std::string out;
  for (const orvith::PowerRecord& r : rows) {
    out += std::to_string(r.model) + '\t' + letter_or_code(orvith::detail::kernel_letter(r.kernel)) + '\t' +
           letter_or_code(Trans) + '\t' + std::to_string(r.n) + '\t' +
           std::to_string(r.nbandwidths) + '\t' + shortest(r.hmin) + '\t' + shortest(r.hmax) + '\t' +
           std::to_string(r.nsim) + '\t' + std::to_string(r.reps) + '\t' + std::to_string(r.dim) +
           '\t' + std::to_string(r.lag) + '\t' + shortest(r.bandwidth) + '\t' + shortest(r.power_h) +
           '\t' + shortest(r.power) + '\t' + r.name + '\t' + shortest(r.alpha) + '\t' +
           std::to_string(r.rejections_h) + '\t' + shortest(r.power_h_lo) + '\t' +
           shortest(r.power_h_hi) + '\t' + std::to_string(r.rejections) + '\t' +
           shortest(r.power_lo) + '\t' + shortest(r.power_hi) + '\t' +
           std::to_string(r.not_a_number) + '\t' + std::to_string(seed) + '\n';
  }
  return out;
}

}  // namespace orvith_power
