// checks.h: the one check of every setting the test and the study take,
// and the warnings about settings that run but mislead (internal to the
// library and its programs, not installed).
//   std::string settings_problem(const testcore::TestSettings& s);
//   std::string study_problem(const orvith_power::StudySettings& s);
//   std::vector<std::string> setting_warnings(const testcore::TestSettings& s);
//   std::vector<std::string> study_warnings(const testcore::TestSettings& s, alpha);
//   std::string check_settings(const testcore::TestSettings& s);
// A problem is "" or the first setting out of range, as a message that
// names settings by placeholder (orvith/settings.h); check_settings renders
// it as the programs print it.
#pragma once

#include <string>
#include <vector>

#include "orvith/power/study.h"
#include "orvith/plain/settings.h"

namespace orvith::detail {

// M, L, Ker, B, Nh, hmin and hmax: the bandwidths must be positive finite
// numbers within the kernel's range (testcore/kernels.h), where h, its
// scale (4h^2, h^2 or 4h) and the scale's reciprocal are finite normal
// numbers; the message names the range: hmax = 1e-310 is refused, and so
// are hmin = 1e-200 and hmax = 1e200 for the Gaussian kernel. One
// bandwidth (Nh = 1) is hmax alone.
std::string settings_problem(const testcore::TestSettings& s);

// Models 11 to 13 test series of this length, the shortest of the study
// with each process's own length.
inline constexpr int kShortestTested = 20;
// The tested lengths a study may be given.
inline constexpr int kMinLength = 2;
inline constexpr int kMaxLength = 100000000;

// settings_problem's, then Nsim < 1, processes outside 0..13, lengths
// outside [kMinLength, kMaxLength], levels outside (0, 1], and an
// embedding (M - 1) L as long as the shortest tested series or longer.
std::string study_problem(const orvith_power::StudySettings& s);

// settings_problem rendered for the command line.
std::string check_settings(const testcore::TestSettings& s);

// Settings a user would want to hear about before trusting a result:
//   - B < 20: no p-value can reach 0.05 (the smallest is 1/B).
//   - transform u (117) with a grid whose smallest bandwidth exceeds the
//     standard deviation of the rank scores, 1/sqrt(12) = 0.29: every
//     bandwidth then smooths over most of the scores' spread.
inline constexpr double kRankScoreSd = 0.28867513459481287;  // 1/sqrt(12), scores uniform on (0, 1)
std::vector<std::string> setting_warnings(const testcore::TestSettings& s);

// A study's: per level that 1/B exceeds, then the transform's as above.
std::vector<std::string> study_warnings(const testcore::TestSettings& s, const std::vector<double>& alpha);

}  // namespace orvith::detail
