// statistic.h: the kernel quadratic-form statistic of one series, all
// bandwidths in one pass (the plain reference implementation).
//   int sqdist_gauss  (double* Q, const double* x, const Shape& shape, const double* h);  (and so on)
// Each overwrites Q[0..Nh-1] with Q[k] = J_k - 2 W_k for bandwidth h[k],
// for the shape given:
//   J_k = (1/Nvec^2) sum_i sum_j prod_l K_k(x[i+lL] - x[j+lL])
//   W_k = (1/Nvec)   sum_i prod_l C1[k][i+lL],
//   C1[k][t] = (1/N) sum_j K_k(x[t] - x[j]),   Nvec = N - (M-1) L
// (or shape.vectors when set: the first Nvec delay vectors, C1 still over
// all N values).
// The marginal term (mean of C1)^M is left out: it depends only on the
// multiset of values, so permuting x leaves it unchanged and it cannot move
// a permutation p-value. These functions are the reference any faster
// engine is checked against, so they stay plain: every ordered pair is
// evaluated. Their order of summation is fixed so that a permutation's
// statistic can be recomputed in parts, on several threads, to the same
// last bit (the fast engine settles its near-ties that way):
//   - C1[k][t] sums over the values in ascending order, so it depends only
//     on x[t] and the multiset, not on the permutation: marginal_rows;
//   - J_k sums each row i over j ascending into r[i][k]: pair_rows;
//   - Q[k] then folds the rows in order i, each as + r[i][k] / Nvec^2
//     - 2 prod_l C1[k][i+lL] / Nvec: fold_rows.
// Each bandwidth is computed apart from the others, so a subset of them
// gives the same values. Callers guarantee 0 <= Nvec <= N - (M-1) L.
#pragma once

#include "orvith/plain/kernels.h"
#include "orvith/plain/settings.h"

namespace testcore {

int plain_statistic(Kernel ker, double* Q, const double* x, const Shape& shape, const double* h);
int sqdist_gauss(double* Q, const double* x, const Shape& shape, const double* h);
int sqdist_cauchy(double* Q, const double* x, const Shape& shape, const double* h);
int sqdist_doubexp(double* Q, const double* x, const Shape& shape, const double* h);

// The statistic that a kernel letter selects, or nullptr for any other letter.
using ShapedStatisticFn = int (*)(double* Q, const double* x, const Shape& shape, const double* h);
ShapedStatisticFn shaped_statistic_for(char Ker);

// The parts of plain_statistic. v: the kernel's scales of h[0..nh-1].
void kernel_scales(Kernel ker, const double* h, int nh, double* v);
// C1[k * n + t] for t0 <= t < t1; sorted: the n values of the multiset in
// ascending order (x[t] need not be among the first n of x).
void marginal_rows(Kernel ker, const double* x, const double* sorted, int n, const double* v, int nh, int t0,
                   int t1, double* C1);
// r[(i - i0) * Nh + k] = sum_j prod_l K_k(x[i+lL] - x[j+lL]) for i0 <= i < i1.
void pair_rows(Kernel ker, const double* x, const Shape& shape, const double* v, int i0, int i1, double* r);
// Q[0..Nh-1] from every row of r and C1 (of x's own order).
void fold_rows(const double* r, const double* C1, const Shape& shape, double* Q);

}  // namespace testcore
