// ties.h: when two statistics of one test count as equal, for the p-values.
//   double tie_tolerance(int N, int M, int L);
//   int    tie_groups(const double* q, std::size_t stride, int B, double tol, int* group);
// Replicates whose statistics are equal in exact arithmetic (a permutation
// and its reverse, any permutation when M = 1, ...) come out of the
// statistic a few rounding errors apart, and which one is larger depends on
// the summation order, the engine, the build and the instruction set. The
// p-values treat statistics within the rounding error of each other as one
// tie, so that the tie-break draws decide between them, as for exact ties.
//
// tie_tolerance is a margin over the rounding error of a statistic
// Q = J - 2W (statistic.h): every kernel is at most 1, so J, W and every
// partial sum of their Nvec^2 + Nvec terms lie within J + 2W <= 3, and the
// error is absolute, of the order of DBL_EPSILON times the number of rows
// summed (Nvec); the M factors of each w are sums of N kernel values. The
// tolerance is 16 DBL_EPSILON (Nvec + M sqrt(N) + 1). Measured over the three
// kernels, bandwidths from 0.02 to 8 and series of 3 to 1500 values (M = 1,
// reversed pairs, single delay vectors), statistics equal in exact
// arithmetic never differed by more than a fortieth of it in either engine;
// the two engines' values of one statistic were seen up to a fifteenth of it
// apart (an outlier among values below 1, where the fast engine's kernels
// derived by squaring carry more rounding). On continuous series of ordinary
// length a gap that small between distinct statistics is rare; where one
// lies near the tolerance, the fast engine settles it (settle.h).
//
// tie_groups sorts one bandwidth's column (B entries, stride apart) from the
// largest statistic down and starts a new group only where the gap between
// neighbours exceeds tol; group[b] is the rank of b's group (0 the largest),
// or -1 for a statistic that is not a number. The groups depend on the
// multiset of values alone, not on the order of the replicates. Returns the
// number of groups.
#pragma once

#include <cstddef>

namespace testcore {

double tie_tolerance(int N, int M, int L);

int tie_groups(const double* q, std::size_t stride, int B, double tol, int* group);

}  // namespace testcore
