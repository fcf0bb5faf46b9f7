// arguments.h: the study's positional arguments, its list options and the
// lengths a --length list may hold (checks.h).
//   StudySettings read_arguments(const std::vector<const char*>& arg);
//   std::string   read_int_list(const std::string& text, int lo, int hi, bool ranges,
//                               std::vector<int>& out);
//   std::string   read_level_list(const std::string& text, std::vector<double>& out);
// Positions: M L Ker Trans B Nsim Nh hmin hmax. An argument is read only
// when present (a later one only with all earlier ones); integers by their
// leading decimal integer, reals by their leading number, Ker by its first
// character, Trans as a code whose low 8 bits are the character; a missing
// argument keeps its default and arguments after the ninth are ignored.
#pragma once

#include <string>
#include <vector>

#include "orvith/checks.h"
#include "orvith/power/study.h"

namespace orvith_power {

// Tested lengths a --length list may hold: the library's range.
using orvith::detail::kMaxLength;
using orvith::detail::kMinLength;

StudySettings read_arguments(const std::vector<const char*>& arg);

// A comma-separated list of whole numbers in [lo, hi], with ranges "a-b"
// (a <= b) when ranges is true, appended to out in the order given. Returns
// "" or a phrase saying what is wrong with the list.
std::string read_int_list(const std::string& text, int lo, int hi, bool ranges,
                          std::vector<int>& out);

// A comma-separated list of levels, decimal numbers in (0, 1]. Returns ""
// or a phrase.
std::string read_level_list(const std::string& text, std::vector<double>& out);

// The first setting the study cannot run with, as a phrase for an error
// line, or "" if none: the library's check (orvith::detail::study_problem)
// as the program prints it.
std::string check_study_settings(const StudySettings& s);

}  // namespace orvith_power
