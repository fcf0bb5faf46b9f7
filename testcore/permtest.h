// permtest.h: the permutation test of serial independence and its
// minimum-p combination over the bandwidths.
//   void   shuffle(Stream& rng, double* x1, const double* x, int N);
//   double permtest(Stream& rng, const double* x, int N, double* x1,
//                   double* Q, double* pval, double* T,
//                   const double* h, int B, char Ker);
// Row 0 of Q is the statistic of x, rows 1..B-1 those of B-1 random
// permutations of it. pval[b][k] = (G + ceil(U ptail)) / B, where G counts
// the replicates with a strictly larger statistic and ptail those with an
// equal one (b itself included): a random place among its ties. T[b] is
// the smallest p-value of replicate b; the result is the overall p-value
// (C + ceil(U Ttail)) / B with C counting T[b] < T[0], Ttail T[b] == T[0].
//
// The draws on the stream come in exactly this order, and reproducing a
// run needs it: the N-1 draws of each shuffle (replicate 1 first), one
// tie-break per (b, k) in row order, then one final draw, in all
// (B-1)(N-1) + B Nh + 1 uniforms. Reads the process-wide Nh (and, through
// the statistic, M and L). Callers guarantee B >= 1, N >= (M-1) L and a
// kernel letter from statistic_for().
#pragma once

#include "testcore/rng.h"

namespace testcore {

void shuffle(Stream& rng, double* x1, const double* x, int N);

double permtest(Stream& rng, const double* x, int N, double* x1, double* Q, double* pval,
                double* T, const double* h, int B, char Ker);

// Steps after the statistics: per-bandwidth p-values with their tie-break
// draws, the per-replicate minimum and the overall p-value with its draw.
// Q is B rows of Nh; pval (B x Nh) and T (B) are written.
double combine_pvalues(Stream& rng, const double* Q, double* pval, double* T, int B);

// The number of uniforms one test draws: (B-1)(N-1) + B Nh + 1 for N >= 1.
long long test_draws(int N, int B, int Nh);

}  // namespace testcore
