// orvith/power_run.h: the power study run block by block, for a program
// that reports as the study goes, resumes an interrupted table or shares
// the study between processes.
//   std::vector<PowerRecord> orvith::power(const PowerOptions& opt, const PowerRun& run);
// A block is one process at one tested length; every hook may be empty and
// all are called on the calling thread, in the order of the study.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "orvith/orvith.h"

namespace orvith {

struct PowerRun {
  std::function<void(int model, int n)> on_block_start = {};
  std::function<void(int nsim)> on_simulation = {};  // simulation nsim of the block is counted
  std::function<void(std::span<const PowerRecord> rows)> on_block = {};  // a block's rows, alpha-major
  int skip_blocks = 0;  // resuming: the first blocks that would run are not run (nor returned)
  // Several processes sharing one study (MPI ranks): this one tests the
  // simulations i with i % shares == share, and combine sums the counts of
  // all of them in place, as integers: per level the combined rejections,
  // then per level and bandwidth the bandwidth's own, then the series
  // whose statistic was not a number.
  int shares = 1, share = 0;
  std::function<void(std::vector<long long>& counts)> combine = {};
};

std::vector<PowerRecord> power(const PowerOptions& opt, const PowerRun& run);

}  // namespace orvith
