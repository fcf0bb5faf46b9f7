// settings.h: the test's settings, their defaults, the checks made at
// start-up, and the bandwidth grid.
//   void makegrid(double* h, int Nh, double hmin, double hmax);
// A test's sizes travel with it as a Shape: nothing here is process-wide,
// so tests of different shapes can run at once.
#pragma once

#include <cstdint>
#include <string>

namespace testcore {

// The shape of one test: series length, embedding dimension, lag and
// number of bandwidths. Two tests of different shapes may run at once on
// different threads. vectors < 0 uses the N - (M-1) L delay vectors of the
// series; a test over several dimensions gives every dimension the first
// N - (Mmax-1) L of them (the time points of the largest M), and the
// marginal averages C1 still run over all N values.
struct Shape {
  int N = 0;
  int M = 1;
  int L = 1;
  int Nh = 1;
  int vectors = -1;
};

// The number of delay vectors a test of this shape uses.
int used_vectors(const Shape& shape);

inline constexpr int kDefaultM = 3;
inline constexpr int kDefaultL = 1;
inline constexpr int kDefaultNh = 5;
inline constexpr int kDefaultB = 100;
inline constexpr char kDefaultKer = 'g';
inline constexpr char kDefaultTrans = 'n';
inline constexpr double kDefaultHmin = 0.5;
inline constexpr double kDefaultHmax = 2.0;

// The settings a test runs with.
struct TestSettings {
  int M = kDefaultM;
  int L = kDefaultL;
  char Ker = kDefaultKer;
  char Trans = kDefaultTrans;
  int B = kDefaultB;
  int Nh = kDefaultNh;
  double hmin = kDefaultHmin;
  double hmax = kDefaultHmax;
};

// Their check is the library's (orvith/checks.h).

// Number of delay vectors, N - (M - 1) L, without integer overflow.
std::int64_t delay_vectors(std::int64_t n, int m, int l);

// h[0] = hmax down to h[Nh-1] = hmin in the constant ratio (hmin/hmax)^(1/(Nh-1)),
// h[k] = pow(hmin/hmax, k/(Nh-1)) hmax; every bandwidth lies between hmin
// and hmax, also where the ratio itself would under- or overflow (then
// computed in logarithms). Nh = 1 gives hmax alone.
void makegrid(double* h, int Nh, double hmin, double hmax);

}  // namespace testcore
