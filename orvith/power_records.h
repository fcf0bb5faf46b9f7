// power_records.h: a block's counts as rows of the study's table.
//   orvith::PowerRecord row_record(const Block& b, const StudySettings& s,
//                                  const std::vector<double>& h, RowCounts c);
//   std::vector<orvith::PowerRecord> block_rows(const Block& b, const Counts& c,
//                                               const StudySettings& s,
//                                               const std::vector<double>& h);
// Level-major, one row per level and bandwidth h[k], powers as counts over
// Nsim with their 95% Wilson intervals. row_record is one of them, from
// the counts that row prints (a resumed table's rows are checked by it).
#pragma once

#include <cstddef>
#include <vector>

#include "orvith/orvith.h"
#include "orvith/power/study.h"

namespace orvith_power {

struct RowCounts {
  std::size_t level = 0;  // index into s.alpha
  int column = 0;         // 0 .. study_columns(s) - 1
  int rejections_h = 0, rejections = 0, not_a_number = 0;
};

orvith::PowerRecord row_record(const Block& b, const StudySettings& s, const std::vector<double>& h,
                               RowCounts c);

std::vector<orvith::PowerRecord> block_rows(const Block& b, const Counts& c, const StudySettings& s,
                                            const std::vector<double>& h);

}  // namespace orvith_power
