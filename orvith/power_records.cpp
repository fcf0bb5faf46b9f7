// power_records.cpp: see power_records.h.
#include "orvith/power_records.h"

#include "orvith/options.h"
#include "orvith/power/processes.h"
#include "orvith/power/wilson.h"
#include "orvith/settings.h"

namespace orvith_power {

// Turns a block's rejection counts into table rows. block_rows walks the levels and, within each,
// the columns, and hands row_record the counts of one cell; row_record joins them to the settings
// and works out the rates and intervals. The indices are not checked, so the counts and h must
// come from the same settings s.
orvith::PowerRecord row_record(const Block& b, const StudySettings& s, const std::vector<double>& h,
                               RowCounts c) {
  orvith::PowerRecord r;
  r.model = b.model;
  r.name = kModelNames[b.model];
  r.kernel = orvith::detail::kernel_of(s.test.Ker);
  r.transform = orvith::transform_of_code(static_cast<unsigned char>(s.test.Trans));
  r.n = b.length.tested;
  r.nbandwidths = s.test.Nh;
  // The division and multiplication can round, so simplifying this to hmin could change the last
  // digits.
  r.hmin = s.test.hmin / s.test.hmax * s.test.hmax;  // as the report has always shown it
  r.hmax = s.test.hmax;
  r.nsim = s.Nsim;
  r.reps = s.test.B;
  r.dim = column_dim(s, c.column);  // the row's dimension
  r.lag = s.test.L;
  r.alpha = s.alpha[c.level];
  // Bandwidths run fastest within a column index: with Nh = 5, column 7 is h[2].
  r.bandwidth = h[c.column % s.test.Nh];
  r.rejections_h = c.rejections_h;
  r.power_h = static_cast<double>(c.rejections_h) / s.Nsim;
  const Interval ch = wilson95(c.rejections_h, s.Nsim);
  r.power_h_lo = ch.lo;
  r.power_h_hi = ch.hi;
  r.rejections = c.rejections;
  r.power = static_cast<double>(c.rejections) / s.Nsim;
  const Interval ci = wilson95(c.rejections, s.Nsim);
  r.power_lo = ci.lo;
  r.power_hi = ci.hi;
  r.not_a_number = c.not_a_number;
  r.seed = s.seed;
  return r;
}

std::vector<orvith::PowerRecord> block_rows(const Block& b, const Counts& c, const StudySettings& s,
                                            const std::vector<double>& h) {
  std::vector<orvith::PowerRecord> rows;
  const int columns = study_columns(s);
  // With 4 columns, level 1 and column 2 read per_bandwidth[6]; the level's overall counts repeat
  // on each of its rows.
  for (std::size_t a = 0; a < s.alpha.size(); ++a)
    for (int k = 0; k < columns; ++k)
      rows.push_back(row_record(b, s, h,
                                {a, k, c.per_bandwidth[a * columns + k], c.overall[a], c.not_a_number}));
  return rows;
}

}  // namespace orvith_power
