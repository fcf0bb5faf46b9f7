// checks.cpp: see checks.h.
#include "orvith/power/checks.h"

#include <cstdint>

#include "orvith/plain/settings.h"
#include "orvith/power/processes.h"

namespace orvith_power {

// Stops at the first setting that fails, so later checks can rely on earlier ones; last, it
// compares the lag span with the shortest series among the blocks that would run.
std::string check_study_settings(const StudySettings& s) {
  if (std::string bad = testcore::check_settings(s.test); !bad.empty()) return bad;
  if (s.Nsim < 1) return "Nsim must be an integer of at least 1, got " + std::to_string(s.Nsim);
  // chosen_blocks would silently drop an out-of-range model, as it matches no block.
  for (int m : s.models)
    if (m < 0 || m >= kModels) return "the processes are 0 to 13, got " + std::to_string(m);
  for (int n : s.lengths)
    if (n < kMinLength || n > kMaxLength)
      return "lengths must be from " + std::to_string(kMinLength) + " to " +
             std::to_string(kMaxLength) + ", got " + std::to_string(n);
  if (s.alpha.empty()) return "at least one level is needed";
  // Negated so that NaN, which fails every comparison, is refused too.
  for (double a : s.alpha)
    if (!(a > 0 && a <= 1)) return "levels must be above 0 and at most 1";
  // M, L >= 1 here, so the lag span fits easily in 64 bits.
  const std::int64_t span = (static_cast<std::int64_t>(s.test.M) - 1) * s.test.L;
  const std::string give = "M = " + std::to_string(s.test.M) + " and L = " +
                           std::to_string(s.test.L) + " give (M - 1) L = " + std::to_string(span);
  // 0 means no block seen yet; tested lengths are at least 2 here.
  int shortest = 0, shortest_model = 0;
  for (const Block& b : chosen_blocks(s)) {
    if (shortest == 0 || b.length.tested < shortest) {
      shortest = b.length.tested;
      shortest_model = b.model;
    }
  }
  // M = 5, L = 5 spans 20 and fails on 20 values; L = 4 spans 16 and passes.
  if (span < shortest) return "";
  // Given lengths apply to every process alike, so no model is named.
  if (!s.lengths.empty())
    return give + ", which must be below the shortest tested length, " + std::to_string(shortest);
  if (shortest == kShortestTested)
    return give + ", which must be below " + std::to_string(kShortestTested) +
           ": models 11 to 13 test series of " + std::to_string(kShortestTested) + " values";
  // Models 4 and 6, for example, test 100 and 50 values, so model 6 is named.
  return give + ", which must be below " + std::to_string(shortest) + ": model " +
         std::to_string(shortest_model) + " tests series of " + std::to_string(shortest) +
         " values";
}

}  // namespace orvith_power
