// transforms.cpp: see transforms.h. The rank scores give tied values their
// mid-rank, formed from the stable insertion sort's order; the rank scratch
// lives for one call.
#include "orvith/plain/transforms.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace testcore {

namespace {

// Location and scale of a series, in a form that neither decides anything:
// the values are first scaled by the power of two 2^-e that brings the
// largest magnitude into [1, 2) (exact, so a series scaled by 2^k gives the
// same y, mean and sd), and they are summed in ascending order of value, so
// that the result depends on the multiset alone and not on the time order.
struct Spread {
  int e = 0;          // the values are x 2^-e
  double mean = 0.0;  // of the scaled values
  double sd = 0.0;    // sample standard deviation of the scaled values
};

// Neumaier's compensated sum of f(v) over v.
template <class F>
double compensated_sum(const std::vector<double>& v, F f) {
  double sum = 0.0, carry = 0.0;
  for (double u : v) {
    const double t = f(u);
    const double next = sum + t;
    carry += std::fabs(sum) >= std::fabs(t) ? (sum - next) + t : (t - next) + sum;
    sum = next;
  }
  return sum + carry;
}

Spread spread(const double* x, int n) {
  Spread s;
  double largest = 0.0;
  for (int i = 0; i < n; ++i) largest = std::max(largest, std::fabs(x[i]));
  if (largest > 0 && std::isfinite(largest)) s.e = std::ilogb(largest);
  std::vector<double> y(x, x + n);
  for (double& v : y) v = std::ldexp(v, -s.e);
  std::sort(y.begin(), y.end());
  // Two passes: the mean, refined by the mean deviation from it; then the
  // squared deviations, less the square of their (all but zero) sum, which
  // takes out what error the mean still carries.
  const double mean0 = compensated_sum(y, [](double v) { return v; }) / n;
  s.mean = mean0 + compensated_sum(y, [&](double v) { return v - mean0; }) / n;
  const double dev = compensated_sum(y, [&](double v) { return v - s.mean; });
  const double sq = compensated_sum(y, [&](double v) { return (v - s.mean) * (v - s.mean); });
  const double ss = sq - dev * dev / n;  // NaN (from infinite values) stays NaN
  s.sd = std::sqrt((ss < 0 ? 0.0 : ss) / (n - 1));
  return s;
}

}  // namespace

int normalise(double* x, int n) {
  if (n <= 0) return n;
  const Spread s = spread(x, n);
  for (int i = 0; i < n; ++i) x[i] = std::ldexp(x[i], -s.e) / s.sd;
  return n;
}

int standardise(double* x, int n) {
  if (n <= 0) return n;
  const Spread s = spread(x, n);
  for (int i = 0; i < n; ++i) x[i] = (std::ldexp(x[i], -s.e) - s.mean) / s.sd;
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
      standardise(x, n);
      break;
    case 'u':
      uniform(x, n);
      break;
    default:
      break;  // unrecognised codes select no transform
  }
}

}  // namespace testcore
