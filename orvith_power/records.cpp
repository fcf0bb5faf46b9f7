// records.cpp: see records.h.
#include "orvith_power/records.h"

#include <utility>

#include "orvith_power/processes.h"
#include "orvith_power/wilson.h"

namespace orvith_power {

// Gives s.alpha.size() * study_columns(s) rows. c.overall needs a count per level, c.per_bandwidth
// one per level and column, and h at least Nh values.
std::vector<orvith::PowerRecord> block_rows(const Block& b, const Counts& c, const StudySettings& s,
                                 const std::vector<double>& h) {
  std::vector<orvith::PowerRecord> rows;
  const int Nh = s.test.Nh, columns = study_columns(s);
  for (std::size_t a = 0; a < s.alpha.size(); ++a) {
    const int overall = c.overall[a];
    const Interval ci = wilson95(overall, s.Nsim);
    for (int k = 0; k < columns; ++k) {
      orvith::PowerRecord r;
      r.model = b.model;
      r.name = kModelNames[b.model];
      r.kernel = s.test.Ker;
      r.transform = s.test.Trans;
      r.n = b.length.tested;
      r.bandwidths = Nh;
      // Rounding in the division and product can change the last digits, so this may differ from
      // s.test.hmin, and the table's shortest round-trip form would show it.
      r.hmin = s.test.hmin / s.test.hmax * s.test.hmax;  // as the report has always shown it
      r.hmax = s.test.hmax;
      r.nsim = s.Nsim;
      r.reps = s.test.B;
      r.dim = column_dim(s, k);  // the row's dimension
      r.lag = s.test.L;
      r.alpha = s.alpha[a];
      // The grid repeats after every Nh columns: with Nh = 5, column 7 takes h[2].
      r.bandwidth = h[k % Nh];
      // Counts are stored level by level: with 10 columns, level 1 and column 3 read entry 13.
      r.rejections_h = c.per_bandwidth[a * columns + k];
      r.power_h = static_cast<double>(r.rejections_h) / s.Nsim;
      const Interval ch = wilson95(r.rejections_h, s.Nsim);
      r.power_h_lo = ch.lo;
      r.power_h_hi = ch.hi;
      r.rejections = overall;
      r.power = static_cast<double>(overall) / s.Nsim;
      r.power_lo = ci.lo;
      r.power_hi = ci.hi;
      r.not_a_number = c.not_a_number;
      rows.push_back(std::move(r));
    }
  }
  return rows;
}

}  // namespace orvith_power
