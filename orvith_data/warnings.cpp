// warnings.cpp: see warnings.h.
#include "orvith_data/warnings.h"

#include <algorithm>
#include <cstdio>

namespace orvith_data {

// Checks the settings against two independent conditions and returns a phrase for each that holds,
// the one on B first; an empty vector means neither applies.
std::vector<std::string> setting_warnings(const testcore::TestSettings& s) {
  std::vector<std::string> out;
  char buf[400];
  if (s.B < 20) {
    std::snprintf(buf, sizeof buf,
                  "with B = %d the smallest p-value is 1/B = %.3g, so the test can never reject "
                  "at the 5%% level; give B of at least 20 (1000 for p-values in steps of 0.001)",
                  s.B, 1.0 / s.B);
    out.emplace_back(buf);
  }
  const double lo = std::min(s.hmin, s.hmax), hi = std::max(s.hmin, s.hmax);
  // lo is the smaller end whichever way round the grid was given. The default grid warns under u:
  // 0.5 / 0.289 = 1.7 and 2 / 0.289 = 6.9 standard deviations.
  if (s.Trans == 'u' && lo > kRankScoreSd) {
    std::snprintf(buf, sizeof buf,
                  "transform u gives rank scores in (0, 1) with standard deviation %.2f, so "
                  "bandwidths from %g to %g are %.1f to %.1f standard deviations and most of the "
                  "test's power is lost; --hmin 0.15 --hmax 0.6 match the default grid's 0.5 to "
                  "2 standard deviations",
                  kRankScoreSd, lo, hi, lo / kRankScoreSd, hi / kRankScoreSd);
    out.emplace_back(buf);
  }
  return out;
}

}  // namespace orvith_data
