// records.h: a block's counts as rows of the study's table.
//   std::vector<orvith::PowerRecord> block_rows(const Block& b, const Counts& c,
//                                               const StudySettings& s,
//                                               const std::vector<double>& h);
// Level-major, one row per level and bandwidth h[k], powers as counts over
// Nsim with their 95% Wilson intervals.
#pragma once

#include <vector>

#include "orvith/orvith.h"
#include "orvith_power/study.h"

namespace orvith_power {

std::vector<orvith::PowerRecord> block_rows(const Block& b, const Counts& c, const StudySettings& s,
                                            const std::vector<double>& h);

}  // namespace orvith_power
