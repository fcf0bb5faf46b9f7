// pvalues_fast.h: the p-value step of the permutation test in O(B log B)
// per bandwidth.
//   double combine_pvalues_sorted(Stream& rng, const double* Q, double* pval, double* T, int B, int Nh);
// Same arguments, results and draws as combine_pvalues() (permtest.h), which
// compares every replicate with every replicate (B^2 Nh comparisons). Here
// each bandwidth's column is sorted once, largest first; a run of equal
// statistics has G = the number of replicates before it (strictly larger)
// and ptail = its length. The tie-break draws then follow in the reference
// order. A NaN statistic counts in neither G nor ptail, as with IEEE
// comparisons, and -0 ties with +0.
// Working storage: the sorted column and B Nh counts, for one call.
#pragma once

#include "testcore/rng.h"

namespace testcore {

double combine_pvalues_sorted(Stream& rng, const double* Q, double* pval, double* T, int B, int Nh);

}  // namespace testcore
