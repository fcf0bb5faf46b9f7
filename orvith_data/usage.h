// usage.h: the text of orvith_data --help.
#pragma once

namespace orvith_data {

// Holds the help text as one fixed string, so nothing in it is computed from the code it
// describes. Defaults, ranges, option names, transform codes and exit statuses are typed in by
// hand and have to be edited along with the code that sets them; the warning at B < 20, for one,
// repeats the threshold tested in setting_warnings. The text covers two ways of calling: settings
// by position, where a later one needs the earlier ones, and settings by name, where the remaining
// arguments become files tested in order. The reading and output options go with either form.
inline constexpr const char* kUsage =
    R"(Usage: orvith_data FILE [M L Ker Trans B Nh hmin hmax] [options]
       orvith_data [--dim M] [--lag L] [--kernel K] ... FILE... [options]

Tests the series in FILE for serial independence and prints the overall
p-value; small values speak against independence. FILE holds decimal numbers
separated by white space, in time order; "-" reads standard input. What the
test computes and how to choose its settings: docs/method.md.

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
A setting that is not wholly a number keeps that reading, with a warning.
  B      replicates: the series and B - 1 permutations     default 100
  Nh     number of bandwidths, at least 1                  default 5
  hmin   last bandwidth of the geometric grid, > 0         default 0.5
  hmax   first bandwidth of the grid, > 0                  default 2.0

Settings by name, read strictly (the whole value, in range, or exit 2); as
--opt=value or --opt value. Given any of them, every other argument names a
data file, tested in order, each as a run on it alone would; each file's
result is written as soon as it is done. A file that cannot be read or
tested gets its error line (no tsv rows; in JSON Lines {"file", "error"}),
the next files are still tested, and the exit status is 1:
  -m, --dim M          -l, --lag L          -B, --reps B
  -k, --kernel K       g, c, d, gauss, cauchy or doubexp
  -t, --transform T    n, u, c, a, none, or a code from 0 to 255
  --bandwidths Nh      --hmin H             --hmax H
  --dims LIST          several embedding dimensions in one test, as 2,3,4
                       or 2-4 (instead of --dim): one exact p-value over
                       every (M, bandwidth), all on the delay vectors of
                       the largest M; the listing then shows the M of each
  They also warn (one line on standard error, and in the JSON and tsv
  results) when B < 20, or the grid is far wider than transform u's scores.

Reading and output (in either form):
  --column=NAME|NUMBER  read one column of a CSV/TSV file, by its header
                 name or its number from 1; an empty field or NA is refused
  --column=LIST|all  test several columns, each as a series of its own, in
                 column order: as 1,3 or 2-4, or all; each gives what
                 --column=K alone gives, named by its column; one that
                 cannot be tested gets its error and the others go on
  --omit-missing-ends  leave out missing values (NA, nan, an empty field)
                 before the first number and after the last; one inside
                 the series is still refused with its line
  --sep=C        the column separator (default: tab, comma or semicolon,
                 from the first line); --sep=tab for tabs
  --format=json  one JSON object a line per file: settings, bandwidths,
                 observed statistics and p-values, overall p-value, warnings
  --format=tsv   a table with a header line and one row per file and
                 bandwidth, for pandas' read_csv(sep="\t") or R's read.delim
  --quiet        no progress lines; with --format, only errors on stderr.
                 Without it a test of more than about two seconds shows
                 its replicates done and the time left on one line, when
                 standard error is a terminal
  --seed=S       start the random stream from -S, 1 <= S <= 2147483646
                 (default 1); different seeds give independent replicates
  --threads=N    use at most N threads (default: all cores); the result
                 never depends on it
  --engine=reference  compute with the plain single-threaded statistic
  -h, --help     this text          --version     the version
  An option given twice is refused.

Output: the bandwidth listing on standard output; progress and the line
"p-value: ..." on standard error.

Exit status: 0 the test ran; 1 a file cannot be read, holds something
that is not a finite number, is too short for the embedding, is constant, or
its storage cannot be had, or a result cannot be written; 2 a setting or
option outside its range.
)";

}  // namespace orvith_data
