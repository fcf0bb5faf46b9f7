// power.cpp: orvith::power, the power study as a library call; see orvith.h.
// The study itself is orvith/power/study.h; this file turns the options
// into its settings, checks them, and turns its counts into rows.
#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "orvith/checks.h"
#include "orvith/options.h"
#include "orvith/orvith.h"
#include "orvith/plain/settings.h"
#include "orvith/power_records.h"
#include "orvith/power/study.h"
#include "orvith/power_run.h"
#include "orvith/support/storage.h"

namespace orvith {
namespace {

using orvith_power::Block;
using orvith_power::Counts;
using orvith_power::StudySettings;

// Only translates the options; their values are checked afterwards by study_problem, in power.
StudySettings settings_of(const PowerOptions& o) {
  StudySettings s;
  s.test = detail::settings_of(o.dims, o.lag, o.kernel, o.transform, o.reps, o.nbandwidths, o.hmin, o.hmax);
  s.Nsim = o.nsim;
  s.seed = o.seed;
  s.models = o.models;
  // unique drops only neighbouring duplicates, hence the sort first. A model listed twice is
  // studied once, and the order in which the caller listed the models is lost.
  std::sort(s.models.begin(), s.models.end());
  s.models.erase(std::unique(s.models.begin(), s.models.end()), s.models.end());
  s.lengths = o.lengths;
  s.alpha = o.alpha;
  if (o.dims.size() > 1) s.dims = o.dims;  // the largest's delay vectors (s.test.M) serve every dimension
  return s;
}

// The counts as the flat integers that combine sums.
std::vector<long long> flatten(const Counts& c) {
  // The layout is overall, then per_bandwidth, then not_a_number last: 2 overall and 5
  // per-bandwidth counts make 8 integers, with not_a_number at index 7. unflatten reads the same
  // order, so change both together.
  std::vector<long long> v(c.overall.begin(), c.overall.end());
  v.insert(v.end(), c.per_bandwidth.begin(), c.per_bandwidth.end());
  v.push_back(c.not_a_number);
  return v;
}

// The sizes come from c, not from v: c must have the shape it had when flattened, v must keep its
// length, and each sum must fit an int.
void unflatten(const std::vector<long long>& v, Counts& c) {
  std::size_t i = 0;
  for (int& x : c.overall) x = static_cast<int>(v[i++]);
  for (int& x : c.per_bandwidth) x = static_cast<int>(v[i++]);
  c.not_a_number = static_cast<int>(v[i]);
}

}  // namespace

std::vector<PowerRecord> power(const PowerOptions& opt) { return power(opt, PowerRun{}); }

// Only these four fields are filled in and the rest keep their defaults, so a warning that depends
// on another setting needs that one copied here too.
std::vector<std::string> power_warnings(const PowerOptions& opt) {
  testcore::TestSettings s;
  s.Trans = detail::transform_code(opt.transform);
  s.B = opt.reps;
  s.hmin = opt.hmin;
  s.hmax = opt.hmax;
  return detail::study_warnings(s, opt.alpha);
}

std::vector<PowerRecord> power(const PowerOptions& opt, const PowerRun& run) {
  const StudySettings s = settings_of(opt);
  // Settings are checked before storage, because the column and byte counts below are computed
  // from them.
  if (std::string bad = detail::study_problem(s); !bad.empty()) throw SettingsError(bad);
  detail::check_run(opt.seed, opt.threads, opt.engine);
  // Shares are numbered from 0: shares = 4 admits 0, 1, 2 and 3.
  if (run.shares < 1 || run.share < 0 || run.share >= run.shares)
    throw SettingsError("share must be from 0 to shares - 1");
  if (std::string bad = testcore::test_storage_problem(s.test.B, orvith_power::study_columns(s)); !bad.empty())
    throw StorageError(bad);
  const testcore::EngineOptions engine{opt.engine == Engine::reference, opt.threads};
  // The storage estimate takes the thread count that engine_threads returns, not the requested
  // one.
  const int threads = testcore::engine_threads(engine);
  if (!testcore::bytes_fit(orvith_power::study_bytes(s, threads, run.shares)))
    throw StorageError(orvith_power::study_storage_phrase(s, threads, run.shares));

  std::vector<double> h(static_cast<std::size_t>(s.test.Nh));
  testcore::makegrid(h.data(), s.test.Nh, s.test.hmin, s.test.hmax);
  std::vector<PowerRecord> all;
  orvith_power::StudyHooks hooks;
  // Wrapped only when the caller gave a callback; otherwise the hook would be set and would call
  // an empty one.
  if (run.on_block_start)
    hooks.begin_block = [&](const Block& b) { run.on_block_start(b.model, b.length.tested); };
  hooks.simulation_done = run.on_simulation;
  hooks.interrupt = opt.interrupt;
  hooks.skip_blocks = run.skip_blocks;
  hooks.shares = run.shares;
  hooks.share = run.share;
  if (run.combine) {
    hooks.combine = [&](Counts& c) {
      std::vector<long long> v = flatten(c);
      run.combine(v);
      unflatten(v, c);
    };
  }
  // The hooks capture s, h, all and run by reference, so these must outlive run_study. on_block
  // sees the rows before they are moved into all; after the move their contents are gone.
  hooks.end_block = [&](const Block& b, const Counts& c) {
    std::vector<PowerRecord> rows = orvith_power::block_rows(b, c, s, h);
    if (run.on_block) run.on_block(rows);
    all.insert(all.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  };
  try {
    // If the study throws, all is discarded, and only the rows already passed to on_block have
    // reached the caller. Exceptions other than the two caught here pass through unchanged.
    orvith_power::run_study(s, engine, hooks);
  } catch (const orvith_power::Interrupted&) {
    throw Interrupted("interrupted");
  } catch (const std::bad_alloc&) {
    throw StorageError("out of memory");
  }
  return all;
}

}  // namespace orvith
