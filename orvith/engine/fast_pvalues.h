// fast_pvalues.h: the p-value step of the permutation test in O(B log B)
// per bandwidth.
//   double combine_pvalues_sorted(Stream& rng, const double* Q, double* pval, double* T,
//                                 int B, int Nh, double tol);
// Same arguments, results and draws as combine_pvalues() (permtest.h), which
// compares every replicate's tie group with every other's (B^2 Nh
// comparisons). Both take the groups from tie_groups() (ties.h), which sorts
// each bandwidth's column once; here a group's G is the number of
// replicates in the groups before it and ptail its size, counted in O(B).
// The tie-break draws then follow in the reference order. A NaN statistic
// gets p-value 1 and counts in no G or ptail; -0 ties with +0.
// Working storage: the sorted column and B Nh counts, for one call.
#pragma once

#include "orvith/plain/rng.h"

namespace testcore {

double combine_pvalues_sorted(Stream& rng, const double* Q, double* pval, double* T, int B,
                              int Nh, double tol);

}  // namespace testcore
