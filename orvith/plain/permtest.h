// permtest.h: the permutation test of serial independence and its
// minimum-p combination over the bandwidths.
//   void   shuffle(Stream& rng, double* x1, const double* x, int N);
//   double permtest(Stream& rng, const Shape& shape, const double* x, double* x1,
//                   double* Q, double* pval, double* T,
//                   const double* h, int B, char Ker);
//   double combine_pvalues(Stream& rng, const double* Q, double* pval, double* T,
//                          int B, int Nh, double tol);
//   bool   statistic_is_nan(const double* row, int Nh);
// Row 0 of Q is the statistic of x, rows 1..B-1 those of B-1 random
// permutations of it. pval[b][k] = (G + ceil(U ptail)) / B, where G counts
// the replicates with a larger statistic and ptail those that tie with it
// (b itself included): a random place among its ties. Statistics tie when
// they are equal up to the statistic's rounding error (ties.h), so that
// statistics equal in exact arithmetic tie in every engine and build. A
// statistic that is not a number gets the p-value 1 (its draw is still
// made) and counts in no other replicate's G or ptail. T[b] is
// the smallest p-value of replicate b; the result is the overall p-value
// (C + ceil(U Ttail)) / B with C counting T[b] < T[0], Ttail T[b] == T[0].
//
// The draws on the stream come in exactly this order, and reproducing a
// run needs it: the N-1 draws of each shuffle (replicate 1 first), one
// tie-break per (b, k) in row order, then one final draw, in all
// (B-1)(N-1) + B Nh + 1 uniforms. Callers guarantee B >= 1, N >= (M-1) L and a
// kernel letter from shaped_statistic_for().
//
// Several embedding dimensions in one test (permtest_dims): every replicate's
// statistic at each dimension dims[d] and each bandwidth, all dimensions on
// the delay vectors of the largest (shape.M is ignored; each dimension's
// shape has vectors = N - (Mmax-1) L). Q and pval are then B rows of
// dims.size() Nh columns, dimension-major (column d Nh + k is dims[d] at
// bandwidth k), and the rest is the single test with Nh replaced by that
// number of columns: the same shuffles, one tie-break per (b, column) in row
// order, the final draw, and the tie tolerance the largest of the
// dimensions'. One dimension is exactly permtest().
#pragma once

#include <vector>

#include "orvith/plain/rng.h"
#include "orvith/plain/settings.h"

namespace testcore {

// Forward Fisher-Yates over a[0..n-1], one draws.next() per slot i < n - 1:
// slot i takes the element at i + floor(U (n - i)), one of the n - i not yet
// placed. shuffle() runs it on values with ran1, the fast engine on
// positions with a UniformRun (fast_stream.h), taken by reference and not
// wrapped in a lambda, which would keep the compiler from holding the
// run's state in registers (a quarter slower).
template <class T, class Draws>
inline void fisher_yates(T* a, int n, Draws& draws) {
  for (int i = 0; i < n - 1; ++i) {
    const double U = draws.next();
    const int j = i + static_cast<int>(U * (n - i));
    const T tmp = a[i];
    a[i] = a[j];
    a[j] = tmp;
  }
}

// ran1 draws, for fisher_yates.
struct Ran1Draws {
  Stream& rng;
  double next() { return ran1(rng); }
};

void shuffle(Stream& rng, double* x1, const double* x, int N);

double permtest(Stream& rng, const Shape& shape, const double* x, double* x1, double* Q,
                double* pval, double* T, const double* h, int B, char Ker);

double permtest_dims(Stream& rng, const Shape& shape, const std::vector<int>& dims, const double* x,
                     double* x1, double* Q, double* pval, double* T, const double* h, int B, char Ker);

// The shape of dimension dims[d] in a test over dims (ascending, dims.back()
// the largest): its M, and the largest M's delay vectors unless d is it.
Shape dimension_shape(const Shape& shape, const std::vector<int>& dims, std::size_t d);

// The tie tolerance of a test over dims: the largest of the dimensions'.
double dims_tie_tolerance(const Shape& shape, const std::vector<int>& dims);

// Steps after the statistics: per-bandwidth p-values with their tie-break
// draws, the per-replicate minimum and the overall p-value with its draw.
// Q is B rows of Nh; pval (B x Nh) and T (B) are written. Statistics less
// than tol apart are one tie (tie_groups(), ties.h); permtest passes
// tie_tolerance(N, M, L), and tol = 0 ties exactly equal values only.
double combine_pvalues(Stream& rng, const double* Q, double* pval, double* T, int B, int Nh,
                       double tol);

// True when the statistic row (Nh entries) is not a number at some bandwidth,
// as for a series that holds a NaN or an infinity: its p-value is 1 there.
bool statistic_is_nan(const double* row, int Nh);

// The number of uniforms one test draws: (B-1)(N-1) + B Nh + 1 for N >= 1.
long long test_draws(int N, int B, int Nh);

}  // namespace testcore
