// report.h: one model's block of the power report.
//   void write_model_report(std::FILE* out, const ModelReport& r);
// The block is an empty line, "Overall power: %f", an empty line, the fixed
// header of 14 column names, then one row per bandwidth:
//   Mod Ker Trans N Nh hmin hmax Nsim B M L power h[k] powerh[k]
// Ker and Trans are printed as characters (%c), so a Trans code that selects
// no transform prints the byte of that code, 0 included.
#pragma once

#include <cstdio>

namespace orvith_power {

// The header line, leading and trailing line end included (70 characters).
inline constexpr const char* kReportHeader =
    "\nModel Kernel Transform N Nh minh maxh Nsim B M L Power h[i] Power[i]\n";

struct ModelReport {
  int model;
  char Ker;
  char Trans;
  int N;                 // length of the tested series
  int Nh;
  double hmin;           // as shown: (hmin / hmax) * hmax
  double hmax;
  int Nsim;
  int B;
  int M;
  int L;
  double power;          // overall rejection frequency
  const double* h;       // Nh bandwidths
  const double* powerh;  // Nh per-bandwidth rejection frequencies
};

void write_model_report(std::FILE* out, const ModelReport& r);

}  // namespace orvith_power
