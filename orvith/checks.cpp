// checks.cpp: see checks.h.
#include "orvith/checks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>

#include "orvith/settings.h"
#include "orvith/power/processes.h"
#include "orvith/plain/kernels.h"

namespace orvith::detail {
namespace {

using testcore::KernelInfo;

// The caller has already found h unusable for k; this only words the refusal. The name goes
// between braces, so "hmin" becomes {hmin}, the placeholder form render takes.
std::string unusable_bandwidth(const char* name, const KernelInfo& k, double h) {
  using testcore::Kernel;
  // Every kernel but these two falls through to 4h^2, so a kernel added with another scale needs
  // its own branch here or the message names the wrong one.
  const char* scale = k.kernel == Kernel::doubexp ? "4h" : k.kernel == Kernel::cauchy ? "h^2" : "4h^2";
  const testcore::BandwidthRange r = testcore::bandwidth_range(k.kernel);
  char buf[320];
  std::snprintf(buf, sizeof buf,
                "{%s} must lie between 2^%d (about %.3g) and 2^%d (about %.3g) for the %s kernel, so that "
                "its scale %s and the scale's reciprocal are finite normal numbers; got %.6g",
                name, r.lo, std::ldexp(1.0, r.lo), r.hi, std::ldexp(1.0, r.hi), k.name, scale, h);
  return buf;
}

}  // namespace

// Returns at the first problem, and the order matters: the kernel is known to exist before its
// bandwidth range is looked up, and the bandwidths are known to be positive and finite before they
// are compared with it.
std::string settings_problem(const testcore::TestSettings& s) {
  if (s.M < 1) return "{dim} must be an integer of at least 1, got " + std::to_string(s.M);
  if (s.L < 1) return "{lag} must be an integer of at least 1, got " + std::to_string(s.L);
  // This return is what allows the unchecked dereference of kernel_info(s.Ker) further down.
  if (testcore::kernel_info(s.Ker) == nullptr) {
    std::string letters;  // "g (Gaussian), c (Cauchy) or d (double exponential)"
    const std::size_t count = std::size(testcore::kKernels);
    for (std::size_t i = 0; i < count; ++i) {
      // The first entry is tested before the last, so a table of one kernel would get no
      // separator.
      letters += i == 0 ? "" : i + 1 == count ? " or " : ", ";
      letters += std::string(1, testcore::kKernels[i].letter) + " (" + testcore::kKernels[i].name + ")";
    }
    return "{kernel} must begin with " + letters;
  }
  if (s.B < 1) return "{reps} must be an integer of at least 1, got " + std::to_string(s.B);
  if (s.Nh < 1) return "{nbandwidths} must be an integer of at least 1, got " + std::to_string(s.Nh);
  // isfinite turns away NaN and infinity, the comparison zero and negative values.
  if (!(std::isfinite(s.hmin) && s.hmin > 0)) return "{hmin} must be a positive finite number";
  if (!(std::isfinite(s.hmax) && s.hmax > 0)) return "{hmax} must be a positive finite number";
  // The grid lies between hmin and hmax (makegrid) and the scale grows with
  // the bandwidth, so the two ends decide; one bandwidth is hmax alone.
  const KernelInfo& k = *testcore::kernel_info(s.Ker);
  // With Nh = 1 an hmin of 1e-200 passes, since it only has to be positive and finite there.
  if (s.Nh > 1 && !testcore::bandwidth_usable(k.kernel, s.hmin)) return unusable_bandwidth("hmin", k, s.hmin);
  if (!testcore::bandwidth_usable(k.kernel, s.hmax)) return unusable_bandwidth("hmax", k, s.hmax);
  return "";
}

std::string check_settings(const testcore::TestSettings& s) { return render(settings_problem(s), Face::cli); }

// The shared settings come first because the span below relies on M and L of at least 1; models
// and lengths are checked before chosen_blocks is given them.
std::string study_problem(const orvith_power::StudySettings& s) {
  using namespace orvith_power;
  if (std::string bad = settings_problem(s.test); !bad.empty()) return bad;
  if (s.Nsim < 1) return "{nsim} must be an integer of at least 1, got " + std::to_string(s.Nsim);
  // The 13 in the message is written out and has to follow kModels.
  for (int m : s.models)
    if (m < 0 || m >= kModels) return "{models:}the processes are 0 to 13, got " + std::to_string(m);
  for (int n : s.lengths)
    if (n < kMinLength || n > kMaxLength)
      return "{lengths} must be from " + std::to_string(kMinLength) + " to " + std::to_string(kMaxLength) +
             ", got " + std::to_string(n);
  if (s.alpha.empty()) return "{alpha:}at least one level is needed";
  // Written as a negated range so that a NaN level, which fails both comparisons, is refused too.
  for (double a : s.alpha)
    if (!(a > 0 && a <= 1)) return "{alpha:}levels must be above 0 and at most 1";
  // M, L >= 1 here, so the lag span fits easily in 64 bits.
  const std::int64_t span = (static_cast<std::int64_t>(s.test.M) - 1) * s.test.L;
  // The common opening of the three refusals below; for M = 5 and L = 5 it reports a span of 20.
  const std::string give = "{dim,lag:}M = " + std::to_string(s.test.M) + " and L = " +
                           std::to_string(s.test.L) + " give (M - 1) L = " + std::to_string(span);
  int shortest = 0, shortest_model = 0;
  for (const Block& b : chosen_blocks(s)) {
    // 0 means no block seen yet. The comparison is strict, so among blocks of equal length the
    // first one's model is named.
    if (shortest == 0 || b.length.tested < shortest) {
      shortest = b.length.tested;
      shortest_model = b.model;
    }
  }
  // A delay vector covers span + 1 values, so the span must be strictly smaller: against 20
  // values, M = 4 and L = 5 (span 15) pass, M = 5 and L = 5 (span 20) do not.
  if (span < shortest) return "";
  if (!s.lengths.empty())
    return give + ", which must be below the shortest tested length, " + std::to_string(shortest);
  // Several models share this length, so the message names them together instead of
  // shortest_model.
  if (shortest == kShortestTested)
    return give + ", which must be below " + std::to_string(kShortestTested) + ": models 11 to 13 test series of " +
           std::to_string(kShortestTested) + " values";
  return give + ", which must be below " + std::to_string(shortest) + ": model " + std::to_string(shortest_model) +
         " tests series of " + std::to_string(shortest) + " values";
}

namespace {

std::string rank_score_warning(const testcore::TestSettings& s) {
  // hmin and hmax may come in either order. A grid from 0.5 to 2 has lo = 0.5, above 0.29, and is
  // reported as 1.7 to 6.9 standard deviations.
  const double lo = std::min(s.hmin, s.hmax), hi = std::max(s.hmin, s.hmax);
  if (s.Trans != 'u' || !(lo > kRankScoreSd)) return "";
  char buf[400];
  std::snprintf(buf, sizeof buf,
                "transform u gives rank scores in (0, 1) with standard deviation %.2f, so "
                "bandwidths from %g to %g are %.1f to %.1f standard deviations and most of the "
                "test's power is lost; {=hmin}0.15 {=hmax}0.6 match the default grid's 0.5 to "
                "2 standard deviations",
                kRankScoreSd, lo, hi, lo / kRankScoreSd, hi / kRankScoreSd);
  return buf;
}

}  // namespace

std::vector<std::string> study_warnings(const testcore::TestSettings& s, const std::vector<double>& alpha) {
  std::vector<std::string> out;
  char buf[300];
  for (double a : alpha) {
    // B is tested first to keep the division from a zero. The comparison is strict because a
    // p-value equal to the level can still reject: B = 50 gives 0.02, which warns for the level
    // 0.01 but not for 0.05.
    if (s.B >= 1 && 1.0 / s.B > a) {
      std::snprintf(buf, sizeof buf,
                    "with {reps} = %d the smallest p-value is 1/B = %.3g, so no series can be rejected at "
                    "the level %g: its powers are 0",
                    s.B, 1.0 / s.B, a);
      out.emplace_back(buf);
    }
  }
  if (std::string w = rank_score_warning(s); !w.empty()) out.push_back(std::move(w));
  return out;
}

std::vector<std::string> setting_warnings(const testcore::TestSettings& s) {
  std::vector<std::string> out;
  char buf[400];
  // 20 is the first B whose 1/B comes down to 0.05; 19 gives 0.0526.
  if (s.B < 20) {
    std::snprintf(buf, sizeof buf,
                  "with {reps} = %d the smallest p-value is 1/B = %.3g, so the test can never reject "
                  "at the 5%% level; give {reps} of at least 20 (1000 for p-values in steps of 0.001)",
                  s.B, 1.0 / s.B);
    out.emplace_back(buf);
  }
  if (std::string w = rank_score_warning(s); !w.empty()) out.push_back(std::move(w));
  return out;
}

}  // namespace orvith::detail
