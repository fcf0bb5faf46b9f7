// engine.h: the permutation test as the programs run it.
//   double run_permtest(const EngineOptions& opt, Stream& rng, const double* x, int N,
//                       double* x1, double* Q, double* pval, double* T,
//                       const double* h, int B, char Ker);
// Same arguments, draws and results as permtest(); opt chooses how the
// statistics are computed. opt.reference runs the plain permtest() itself.
#pragma once

#include "testcore/rng.h"

namespace testcore {

struct EngineOptions {
  bool reference = false;  // the plain statistic, one thread
  int threads = 0;         // at most this many threads; 0 = all available
};

double run_permtest(const EngineOptions& opt, Stream& rng, const double* x, int N, double* x1,
                    double* Q, double* pval, double* T, const double* h, int B, char Ker);

}  // namespace testcore
