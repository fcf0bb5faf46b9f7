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
// a permutation p-value. Every ordered pair is evaluated, in the loop order
// below; these functions are the reference any faster engine is checked
// against, so keep them plain. Scratch (v, C1, w, u) lives for one call.
// Callers guarantee 0 <= Nvec <= N - (M-1) L.
#pragma once

#include "orvith/plain/settings.h"

namespace testcore {

int sqdist_gauss(double* Q, const double* x, const Shape& shape, const double* h);
int sqdist_cauchy(double* Q, const double* x, const Shape& shape, const double* h);
int sqdist_doubexp(double* Q, const double* x, const Shape& shape, const double* h);

// The statistic that a kernel letter selects, or nullptr for any other letter.
using ShapedStatisticFn = int (*)(double* Q, const double* x, const Shape& shape, const double* h);
ShapedStatisticFn shaped_statistic_for(char Ker);

}  // namespace testcore
