// report.h: one model's block of the power report.
//   void write_model_report(std::FILE* out, const ModelReport& r);
//   void write_model_tsv(std::FILE* out, const ModelReport& r, bool header);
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

// The same numbers as a tidy table for R, pandas or a spreadsheet: one row
// per model and bandwidth, tab-separated, under one header line (written
// when header is true) naming the columns below. Reals are printed in their
// shortest round-trip form; a Trans or Ker code that is not a printable
// character is printed as its number.
inline constexpr const char* kTsvColumns =
    "model\tkernel\ttransform\tN\tNh\thmin\thmax\tNsim\tB\tM\tL\tbandwidth\tpower_h\tpower\n";
void write_model_tsv(std::FILE* out, const ModelReport& r, bool header);

}  // namespace orvith_power
