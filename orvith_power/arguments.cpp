// arguments.cpp: see arguments.h.
#include "orvith_power/arguments.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "cli/positional_reading.h"
#include "orvith/checks.h"
#include "orvith/plain/settings.h"
#include "orvith/settings.h"

namespace orvith_power {

using testcore::read_int;
using testcore::read_real;

// Turns the study's argument texts into numbers and settings. Positional arguments overwrite the
// defaults of a fresh StudySettings one by one, while the list readers split their text at commas
// and append to the caller's vector, which they do not clear. They stop at the first bad item with
// a phrase, leaving earlier values appended. check_study_settings judges the assembled settings as
// a whole, so it belongs after the options are applied.
StudySettings read_arguments(const std::vector<const char*>& arg) {
  StudySettings s;
  testcore::TestSettings& t = s.test;
  const std::size_t n = arg.size();
  if (n > 0) t.M = read_int(arg[0]);
  if (n > 1) t.L = read_int(arg[1]);
  if (n > 2) t.Ker = arg[2][0];
  if (n > 3) t.Trans = testcore::read_trans(arg[3]);
  if (n > 4) t.B = read_int(arg[4]);
  if (n > 5) s.Nsim = read_int(arg[5]);
  if (n > 6) t.Nh = read_int(arg[6]);
  if (n > 7) t.hmin = read_real(arg[7]);
  if (n > 8) t.hmax = read_real(arg[8]);
  return s;
}

namespace {

// Keeps empty items, so "1,,2" gives three and "" gives one; both list readers then refuse the
// empty item.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

// A whole decimal number, digits only (no sign, no space).
bool whole(const std::string& s, long long& v) {
  // Twelve digits fit a long long, so stoll cannot throw out_of_range here.
  if (s.empty() || s.size() > 12) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  v = std::stoll(s);
  return true;
}

}  // namespace

std::string read_int_list(const std::string& text, int lo, int hi, bool ranges,
                          std::vector<int>& out) {
  for (const std::string& item : split(text)) {
    const std::size_t dash = ranges ? item.find('-') : std::string::npos;
    long long a = 0, b = 0;
    // A single number becomes the range a to a through the comma operator. With ranges on, "-3"
    // fails on its empty first half and "1-2-3" on its second half "2-3".
    const bool ok = dash == std::string::npos
                        ? whole(item, a) && (b = a, true)
                        : whole(item.substr(0, dash), a) && whole(item.substr(dash + 1), b);
    if (!ok) return "'" + item + "' is not a whole number" + (ranges ? " or a range a-b" : "");
    if (a > b) return "the range '" + item + "' runs backwards";
    if (a < lo || b > hi)
      return "'" + item + "' is outside " + std::to_string(lo) + " to " + std::to_string(hi);
    // Counting in long long lets v step past b even when b is the largest int; the range check
    // above makes the cast exact.
    for (long long v = a; v <= b; ++v) out.push_back(static_cast<int>(v));
  }
  return "";
}

std::string read_level_list(const std::string& text, std::vector<double>& out) {
  for (const std::string& item : split(text)) {
    char* end = nullptr;
    errno = 0;
    const double v = item.empty() ? 0 : std::strtod(item.c_str(), &end);
    // The empty test must come first, because end is still null then. Writing the range as a
    // negated condition also refuses nan, for which both comparisons are false.
    if (item.empty() || *end != '\0' || errno != 0 || !(v > 0 && v <= 1))
      return "'" + item + "' is not a level above 0 and at most 1";
    out.push_back(v);
  }
  return "";
}

std::string check_study_settings(const StudySettings& s) {
  return orvith::render(orvith::detail::study_problem(s), orvith::Face::cli);
}

}  // namespace orvith_power
