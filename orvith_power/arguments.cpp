// arguments.cpp: see arguments.h.
#include "orvith_power/arguments.h"

#include <cstdint>

#include "testcore/settings.h"

namespace orvith_power {

using testcore::read_int;
using testcore::read_real;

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

std::string check_study_settings(const StudySettings& s) {
  if (std::string bad = testcore::check_settings(s.test); !bad.empty()) return bad;
  if (s.Nsim < 1) return "Nsim must be an integer of at least 1, got " + std::to_string(s.Nsim);
  // M, L >= 1 here, so the lag span fits easily in 64 bits.
  const std::int64_t span = (static_cast<std::int64_t>(s.test.M) - 1) * s.test.L;
  if (span >= kShortestTested)
    return "M = " + std::to_string(s.test.M) + " and L = " + std::to_string(s.test.L) +
           " give (M - 1) L = " + std::to_string(span) + ", which must be below " +
           std::to_string(kShortestTested) + ": models 11 to 13 test series of " +
           std::to_string(kShortestTested) + " values";
  return "";
}

}  // namespace orvith_power
