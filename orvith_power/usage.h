// usage.h: the text of orvith_power --help.
#pragma once

namespace orvith_power {

// Holds the whole help text as one compile-time string; being inline, the constant can sit in a
// header that several sources include and still be one object. The raw literal keeps line breaks
// and column spacing exactly as typed, so realigning the source realigns the output, and the text
// starts right after the opening delimiter so that no blank line comes first. A closing
// parenthesis directly followed by a double quote would end the literal early. Defaults and limits
// are typed in, not computed, so a changed setting needs its wording changed here too. By the
// low-8-bits rule, Trans 366 (256 + 110) means 110.
inline constexpr const char* kUsage =
    R"(Usage: orvith_power [M L Ker Trans B Nsim Nh hmin hmax] [options]

Monte Carlo power study of the permutation test of serial independence: for
each of 14 built-in processes (model 0 independent noise, models 1 to 13
serially dependent) simulates Nsim series, tests each one and reports how
often the test rejects at the 5% level (or the levels chosen), overall and
per bandwidth. A series whose statistic is not a number is not rejected.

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

Options (anywhere on the line, each at most once; --opt=value or --opt value):
  --seed=S       every block starts the random stream from -S,
                 1 <= S <= 2147483646 (default 1)
  --models=LIST  processes to run, e.g. 0,4-6 (default: all 14)
  --length=LIST  tested series lengths, e.g. 50,100,500 (2 to 100000000);
                 every process generates that many values after its
                 burn-in (default: 100; model 6: 50; models 11-13: the
                 first 20 of 100)
  --alpha=LIST   levels, each in (0, 1]; p <= alpha rejects (default 0.05)
  --dims=LIST    the power of one test over several embedding dimensions,
                 e.g. 2,3 or 2-4 (ascending; instead of M, or with M the
                 largest): one row per (M, bandwidth), M in its column, and
                 the overall power that of the combined p-value
  --threads=N    use at most N threads (default: all cores); the report
                 never depends on it
  --format=tsv   write a tidy tab-separated table instead of the report:
                 one header line and one row per process, length, level
                 and bandwidth (model kernel transform N Nh hmin hmax Nsim
                 B M L bandwidth power_h power name alpha rejections_h
                 power_h_lo power_h_hi rejections power_lo power_hi
                 not_a_number seed; lo..hi are 95% Wilson intervals), each
                 block written as soon as it is done; for R, pandas or
                 scripts/plot_power.py
  --resume=FILE  complete the table FILE that an interrupted --format=tsv
                 run with the same settings left (implies --format=tsv);
                 a missing, empty or cut header starts it afresh
  --engine=reference  compute with the plain single-threaded statistic
  -h, --help     this text          --version     the version

Output: per model an "Overall power" line, a header and one row per
bandwidth on standard output; progress ("Model: ..." and a running
"nsim = ..." counter) on standard error.

Exit status: 0 the study ran; 1 its storage cannot be had or its output
cannot be written; 2 a setting or option outside its range, an option
given twice, or a --resume table of other settings or counts; 130/143 stopped by SIGINT/SIGTERM between
simulations (the finished blocks stay written).
)";

}  // namespace orvith_power
