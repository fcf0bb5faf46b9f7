// transforms.h: in-place marginal transforms of a series, chosen by a code.
//   int  normalise(double* x, int n);       divide by the sample standard deviation
//   int  absol(double* x, int n);           absolute values
//   void InsertionSort(double* X, int* S, int n);  stable sort, S = entry ranks
//   void uniform(double* X, int n);         (mid-rank + 1) / (n + 1)
//   void cauchy(double* X, int n);          Cauchy quantiles of the uniform scores
//   void transform(char Trans, double* x, int n);
// Trans: 'c' cauchy + normalise, 'a' absol + normalise, 'n' normalise,
// 'u' uniform; any other code leaves the series unchanged.
// Tied values share the mid-rank of their group, the average of the 0-based
// ranks it occupies: (3, 1, 3, 2) scores (0.7, 0.2, 0.7, 0.4). A series
// without ties gets (rank + 1) / (n + 1), a permutation of 1/(n+1) .. n/(n+1).
// None of them reorders the series in time. normalise does not centre and
// checks no divisor: n = 1 or a constant series yields NaN or infinities.
#pragma once

namespace testcore {

int normalise(double* x, int n);
int absol(double* x, int n);
void InsertionSort(double* X, int* S, int n);
void uniform(double* X, int n);
void cauchy(double* X, int n);
void transform(char Trans, double* x, int n);

}  // namespace testcore
