// usage.h: the text of orvith_power --help.
#pragma once

namespace orvith_power {

inline constexpr const char* kUsage =
    R"(Usage: orvith_power [M L Ker Trans B Nsim Nh hmin hmax] [options]

Monte Carlo power study of the permutation test of serial independence: for
each of 14 built-in processes (model 0 independent noise, models 1 to 13
serially dependent) simulates Nsim series, tests each one and reports how
often the test rejects at the 5% level, overall and per bandwidth.

Positional arguments (to give one, give every earlier one):
  M      embedding dimension, at least 1                   default 3
  L      lag between the coordinates, at least 1           default 1
           (M - 1) L must stay below 20, the shortest tested series
  Ker    kernel, by its first letter:                      default g
           g Gaussian, c Cauchy, d double exponential
  Trans  transform, given as a character CODE:             default 110
           110 (n) divide by the standard deviation
           117 (u) rank scores (rank + 1)/(N + 1)
            99 (c) Cauchy quantiles of the rank scores, standardised
            97 (a) absolute values, standardised
           any other code: no transform. Only the low 8 bits count, and a
           letter such as "u" is not a number: it reads as 0, no transform.
  B      replicates: the series and B - 1 permutations     default 100
  Nsim   simulated series per model, at least 1            default 1000
  Nh     number of bandwidths, at least 1                  default 5
  hmin   last bandwidth of the geometric grid, > 0         default 0.5
  hmax   first bandwidth of the grid, > 0                  default 2.0

Options (anywhere on the line):
  --seed=S       every model starts the random stream from -S,
                 1 <= S <= 2147483646 (default 1)
  --threads=N    use at most N threads (default: all cores); the report
                 never depends on it
  --format=tsv   write a tidy tab-separated table instead of the report:
                 one header line and one row per model and bandwidth
                 (model kernel transform N Nh hmin hmax Nsim B M L
                 bandwidth power_h power), for R, pandas or
                 scripts/plot_power.py
  --engine=reference  compute with the plain single-threaded statistic
  -h, --help     this text          --version     the version

Output: per model an "Overall power" line, a header and one row per
bandwidth on standard output; progress ("Model: ..." and a running
"nsim = ..." counter) on standard error.

Exit status: 0 the study ran; 1 its storage cannot be had or standard output
cannot be written; 2 a setting or option outside its range.
)";

}  // namespace orvith_power
