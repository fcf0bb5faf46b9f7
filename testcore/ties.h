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
// tie_tolerance bounds the rounding error of a statistic Q = J - 2W (see
// statistic.h): every kernel is at most 1, so J, W and every partial sum
// of their Nvec^2 + Nvec terms lie within J + 2W <= 3; the accumulated error
// grows with the number of rows summed (measured at under Nvec/2 units of
// DBL_EPSILON in the reference, far less in the fast engine) and with the
// M factors of w, each a sum of N kernel values. The tolerance,
// 3 DBL_EPSILON (2 Nvec + M (N + 2)), stays an order of magnitude above the
// rounding spread measured and about a billionth of the gaps between
// different permutations of a continuous series.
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
