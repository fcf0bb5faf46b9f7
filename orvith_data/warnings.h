// warnings.h: settings a user would want to hear about before trusting a result.
//   std::vector<std::string> setting_warnings(const TestSettings& s);
// Each is one phrase; the program writes it as "orvith_data: warning: ..."
// and puts it in the JSON and tsv output. A warning never changes a number.
// Only settings given as options are warned about: the positional form
// keeps its output as it always was.
//   - B < 20: no p-value can reach 0.05 (the smallest is 1/B).
//   - transform u (117) with a grid whose smallest bandwidth exceeds the
//     standard deviation of the rank scores, 1/sqrt(12) = 0.29: every
//     bandwidth then smooths over most of the scores' spread.
#pragma once

#include <string>
#include <vector>

#include "orvith/plain/settings.h"

namespace orvith_data {

inline constexpr double kRankScoreSd = 0.28867513459481287;  // 1/sqrt(12), scores uniform on (0, 1)

std::vector<std::string> setting_warnings(const testcore::TestSettings& s);

}  // namespace orvith_data
