// transforms.cpp: see transforms.h. The rank scores give tied values their
// mid-rank, formed from the stable insertion sort's order; the rank scratch
// lives for one call.
#include "testcore/transforms.h"

#include <cmath>
#include <vector>

namespace testcore {

int normalise(double* x, int n) {
  double sum = 0.0, sumsq = 0.0;
  for (int i = 0; i < n; ++i) {
    sum += x[i];
    sumsq += x[i] * x[i];
  }
  const double av = sum / n;
  const double av_sq = sumsq / n;
  // Unbiased variance from the raw moments, in one pass; the mean stays.
  const double variance = n * (av_sq - av * av) / (n - 1);
  const double sd = std::sqrt(variance);
  for (int i = 0; i < n; ++i) x[i] /= sd;
  return n;
}

int absol(double* x, int n) {
  for (int i = 0; i < n; ++i) x[i] = std::fabs(x[i]);
  return n;
}

void InsertionSort(double* X, int* S, int n) {
  if (n <= 0) return;
  std::vector<int> I(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) I[i] = i;
  for (int i = 1; i < n; ++i) {
    const double R = X[i];
    int j = i - 1;
    while (j >= 0 && X[j] > R) {  // strict: equal values keep their order
      X[j + 1] = X[j];
      I[j + 1] = I[j];
      --j;
    }
    X[j + 1] = R;
    I[j + 1] = i;
  }
  for (int p = 0; p < n; ++p) S[I[p]] = p;
}

void uniform(double* X, int n) {
  if (n <= 0) return;
  std::vector<int> rank(static_cast<std::size_t>(n));
  InsertionSort(X, rank.data(), n);
  // X is sorted now: a run of equal values at positions first .. last shares
  // the mid-rank (first + last) / 2, so the score depends on the value and
  // the multiset alone and not on where in time the value stands. Without
  // ties the mid-rank is the rank itself and the score is unchanged.
  std::vector<double> mid(static_cast<std::size_t>(n));
  for (int first = 0; first < n;) {
    int last = first;
    while (last + 1 < n && X[last + 1] == X[first]) ++last;
    for (int p = first; p <= last; ++p) mid[p] = 0.5 * (static_cast<double>(first) + last);
    first = last + 1;
  }
  for (int i = 0; i < n; ++i) X[i] = (mid[rank[i]] + 1.0) / (n + 1.0);
}

void cauchy(double* X, int n) {
  uniform(X, n);
  for (int i = 0; i < n; ++i) X[i] = std::tan((X[i] - 0.5) * 3.141592653589793);
}

void transform(char Trans, double* x, int n) {
  switch (Trans) {
    case 'c':
      cauchy(x, n);
      normalise(x, n);
      break;
    case 'a':
      absol(x, n);
      normalise(x, n);
      break;
    case 'n':
      normalise(x, n);
      break;
    case 'u':
      uniform(x, n);
      break;
    default:
      break;  // unrecognised codes select no transform
  }
}

}  // namespace testcore
