// transforms.h: in-place marginal transforms of a series, chosen by a code.
//   int  normalise(double* x, int n);       divide by the sample standard deviation
//   int  standardise(double* x, int n);     subtract the mean, divide by the deviation
//   int  absol(double* x, int n);           absolute values
//   void InsertionSort(double* X, int* S, int n);  stable sort, S = entry ranks
//   void uniform(double* X, int n);         (mid-rank + 1) / (n + 1)
//   void cauchy(double* X, int n);          Cauchy quantiles of the uniform scores
//   void transform(char Trans, double* x, int n);
// Trans: 'c' cauchy + normalise, 'a' absol + normalise, 'n' standardise,
// 'u' uniform; any other code leaves the series unchanged. The statistic
// depends only on differences of values, so 'n' gives the same test as
// dividing without centring would in exact arithmetic; centred, the
// differences keep their digits however far from 0 the series sits.
// Tied values share the mid-rank of their group, the average of the 0-based
// ranks it occupies: (3, 1, 3, 2) scores (0.7, 0.2, 0.7, 0.4). A series
// without ties gets (rank + 1) / (n + 1), a permutation of 1/(n+1) .. n/(n+1).
// None of them reorders the series in time. normalise and standardise take
// the mean and the deviation in two compensated passes over the values in
// ascending order, scaled by a power of two: they depend on the multiset
// alone, scaling by 2^k changes no bit of the result, and a shift of the
// series leaves the deviations within rounding. They check no divisor:
// n = 1 or a constant series yields NaN or infinities.
#pragma once

namespace testcore {

int normalise(double* x, int n);
int standardise(double* x, int n);
int absol(double* x, int n);
void InsertionSort(double* X, int* S, int n);
void uniform(double* X, int n);
void cauchy(double* X, int n);
void transform(char Trans, double* x, int n);

}  // namespace testcore
