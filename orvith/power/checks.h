// checks.h: the settings a power study can run with.
//   std::string check_study_settings(const StudySettings& s);
#pragma once

#include <string>

#include "orvith/power/study.h"

namespace orvith_power {

// Models 11 to 13 test series of this length, the shortest of the study
// with each process's own length.
inline constexpr int kShortestTested = 20;
// Tested lengths a --length list may hold.
inline constexpr int kMinLength = 2;
inline constexpr int kMaxLength = 100000000;

// The first setting the study cannot run with, as a phrase for an error
// line, or "" if none: those of testcore::check_settings, Nsim < 1,
// processes outside 0..13, lengths outside [kMinLength, kMaxLength],
// levels outside (0, 1], and an embedding (M - 1) L as long as the
// shortest tested series or longer.
std::string check_study_settings(const StudySettings& s);

}  // namespace orvith_power
