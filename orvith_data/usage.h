// usage.h: the text of orvith_data --help.
#pragma once

namespace orvith_data {

inline constexpr const char* kUsage =
    R"(Usage: orvith_data FILE [M L Ker Trans B Nh hmin hmax] [options]

Tests the series in FILE for serial independence and prints the overall
p-value; small values speak against independence. FILE holds decimal numbers
separated by white space, in time order; "-" reads standard input.

Positional arguments (to give one, give every earlier one):
  FILE   the data file, or - for standard input
  M      embedding dimension, at least 1                   default 3
  L      lag between the coordinates, at least 1           default 1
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
  Nh     number of bandwidths, at least 1                  default 5
  hmin   last bandwidth of the geometric grid, > 0         default 0.5
  hmax   first bandwidth of the grid, > 0                  default 2.0

Options (anywhere on the line):
  --seed=S       start the random stream from -S, 1 <= S <= 2147483646
                 (default 1); different seeds give independent replicates
  --threads=N    use at most N threads (default: all cores); the result
                 never depends on it
  --format=json  write one JSON object with the settings, bandwidths,
                 per-bandwidth p-values and overall p-value on standard
                 output, instead of the bandwidth listing
  --engine=reference  compute with the plain single-threaded statistic
  -h, --help     this text          --version     the version

Output: the bandwidth listing on standard output; progress and the line
"p-value: ..." on standard error.

Exit status: 0 the test ran; 1 the file cannot be read, holds something
that is not a finite number, is too short for the embedding, is constant, or
its storage cannot be had; 2 a setting or option outside its range.
)";

}  // namespace orvith_data
