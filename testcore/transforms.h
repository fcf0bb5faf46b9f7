// transforms.h: in-place marginal transforms of a series, chosen by a code.
//   int  normalise(double* x, int n);       divide by the sample standard deviation
//   int  absol(double* x, int n);           absolute values
//   void InsertionSort(double* X, int* S, int n);  stable sort, S = entry ranks
//   void uniform(double* X, int n);         (rank + 1) / (n + 1)
//   void cauchy(double* X, int n);          Cauchy quantiles of the uniform scores
//   void transform(char Trans, double* x, int n);
// Trans: 'c' cauchy + normalise, 'a' absol + normalise, 'n' normalise,
// 'u' uniform; any other code leaves the series unchanged.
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
