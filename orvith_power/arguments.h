// arguments.h: the study's positional arguments and the start-up checks.
//   StudySettings read_arguments(const std::vector<const char*>& arg);
//   std::string   check_study_settings(const StudySettings& s);
// Positions: M L Ker Trans B Nsim Nh hmin hmax. An argument is read only
// when present (a later one only with all earlier ones); integers by their
// leading decimal integer, reals by their leading number, Ker by its first
// character, Trans as a code whose low 8 bits are the character; a missing
// argument keeps its default and arguments after the ninth are ignored.
#pragma once

#include <string>
#include <vector>

#include "orvith_power/study.h"

namespace orvith_power {

// Models 11 to 13 test series of this length, the shortest of the study.
inline constexpr int kShortestTested = 20;

StudySettings read_arguments(const std::vector<const char*>& arg);

// The first setting the study cannot run with, as a phrase for an error
// line, or "" if none: those of testcore::check_settings, Nsim < 1, and an
// embedding (M - 1) L of kShortestTested lags or more.
std::string check_study_settings(const StudySettings& s);

}  // namespace orvith_power
