// engine.cpp: see engine.h.
#include "testcore/engine.h"

#include "testcore/permtest.h"

namespace testcore {

double run_permtest(const EngineOptions& opt, Stream& rng, const double* x, int N, double* x1,
                    double* Q, double* pval, double* T, const double* h, int B, char Ker) {
  (void)opt;
  return permtest(rng, x, N, x1, Q, pval, T, h, B, Ker);
}

}  // namespace testcore
