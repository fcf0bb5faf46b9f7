// settle.h: the fast engine's ties made the plain statistic's.
//   void settle_near_ties(double* Q, int B, int cols, double tol, double spread,
//                         const RecomputeFn& recompute);
//   double fast_spread(int n);
//   bool gap_near_tolerance(const double* q, std::size_t stride, int B, double tol, int n);
//
// The p-values group each column's statistics (one bandwidth, or one
// dimension at one bandwidth) into ties (ties.h), and the groups must be
// those of the plain statistic. A fast statistic f differs from the plain
// value p of the same entry by rounding, f = p + c + e: c is common to the
// column (long sums of equal kernel values round alike in every replicate)
// and the e of one column lie within an interval of width `spread`.
// Differences of fast values are thus those of plain values up to spread.
//
// Every entry stands for an interval holding its plain value: the plain
// value itself once recomputed; else its fast value, less the column's
// estimate of c (the midpoint of the recomputed entries' f - p) once the
// column has one, give or take spread (spread / 2 before: the e of one
// column are within spread / 2 of their midpoint). Grouping the intervals'
// values gives the plain values' groups when
//   - within a group, neighbours' intervals lie within tol at their far
//     ends, so their plain values are within tol of each other, and
//   - at a split, the highest upper end of everything below lies more than
//     tol under the lowest lower end of everything above.
// Each round recomputes, in one call of recompute, every entry whose
// interval breaks one of these; rounds repeat until none does. A column of
// fast values alone is settled only where a neighbour gap lies in
// (tol - spread, tol + spread]. Entries not recomputed in a column that has
// any recomputed get its estimate of c subtracted, so that Q groups as the
// plain values do. Entries that are not numbers are in no group, as in
// tie_groups.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace testcore {

// One entry of the table: Q[replicate * cols + column].
struct TableEntry {
  int replicate;
  int column;
};

// Writes values[i] = the plain statistic of entries[i]; entries come
// sorted by replicate, then column, without repeats.
using RecomputeFn = std::function<void(const std::vector<TableEntry>& entries, std::vector<double>& values)>;

// The fast engine's spread of e within a column, in tie tolerances, for a
// series of n values: 0.1 (100/n)^(1/3), 0.1 up to 100 values. The
// tolerance grows as n and the rounding more slowly: the widest spreads
// measured by bench/settle_spread, on series with and without ties, every
// kernel, transform, embedding dimension, path and instruction set, are
// 0.025 at 100 values (Poisson counts), 0.009 at 1500 and 0.002 at 5000,
// a quarter or less of this bound. The plain statistic sums
// row by row, so most of e is the fast engine's own rounding.
double fast_spread(int n);

void settle_near_ties(double* Q, int B, int cols, double tol, double spread, const RecomputeFn& recompute);

// True when a column of fast values (B entries, stride apart) holds a
// neighbour gap that settle_near_ties settles at a spread of fast_spread(n)
// tolerances.
bool gap_near_tolerance(const double* q, std::size_t stride, int B, double tol, int n);

}  // namespace testcore
