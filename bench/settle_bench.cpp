// settle_bench: one test of a data file timed with and without settling
// the near-ties (settle.h), for what the settling costs.
//   settle_bench FILE THREADS on|off [Ker [B]]
// The file's series under the rank transform, M = 3, L = 1, Nh = 5 from 2
// down to 0.5; prints the seconds of the test and its p-value.
// Settling off can change the p-value: never for results.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "orvith/engine/engine.h"
#include "orvith/plain/rng.h"
#include "orvith/plain/settings.h"
#include "orvith/plain/transforms.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: settle_bench FILE THREADS on|off [Ker [B]]\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::vector<double> x;
  for (double v; in >> v;) x.push_back(v);
  if (x.size() < 10) {
    std::fprintf(stderr, "settle_bench: cannot read a series from %s\n", argv[1]);
    return 1;
  }
  const int N = static_cast<int>(x.size()), B = argc > 5 ? std::atoi(argv[5]) : 100, nh = 5;
  const char Ker = argc > 4 ? argv[4][0] : 'g';
  testcore::transform('u', x.data(), N);
  std::vector<double> h(nh), x1(N), Q(static_cast<std::size_t>(B) * nh), pval(Q.size()), T(B);
  testcore::makegrid(h.data(), nh, 0.5, 2.0);
  testcore::EngineOptions opt;
  opt.threads = std::atoi(argv[2]);
  opt.settle_ties = std::string(argv[3]) == "on";
  testcore::Stream rng;
  const auto start = std::chrono::steady_clock::now();
  const double p = testcore::run_permtest(opt, testcore::Shape{N, 3, 1, nh}, rng, x.data(), x1.data(), Q.data(),
                                          pval.data(), T.data(), h.data(), B, Ker);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.3f s  p %.6f\n", seconds, p);
  return 0;
}
