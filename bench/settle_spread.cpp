// settle_spread: how far the fast statistic lies from the plain one, in
// tie tolerances, over series with and without ties, every kernel,
// transform, path and instruction set: the measurement behind the settling's
// fast_spread (settle.h).
//   settle_spread [N ...]   (default 100 400 1500)
// The environment may narrow the cases: TARGETS=AVX3,AVX2 KINDS=normal,counts
// TRANS=u,n MS=3 (comma lists), WORKERS=8 (threads).
// For each case and column, over P permutations, e = fast - plain; prints
// the widest spread max e - min e and the largest |mean e| (the column's
// shared part), in tolerances, and the case where each was seen.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "orvith/engine/fast_kernels.h"
#include "orvith/engine/fast_statistic.h"
#include "orvith/plain/settings.h"
#include "orvith/plain/statistic.h"
#include "orvith/plain/ties.h"
#include "orvith/plain/transforms.h"

namespace {

// Measures how far the fast statistic drifts from the plain one when the order of a series
// changes. For each instruction set, main() lists the cases the environment allows, and a team of
// threads takes them one by one from that list. A case builds and transforms a series, runs both
// statistics on the same orders of it and keeps the lowest, highest and summed difference per
// bandwidth. One mutex guards both the list position and the records. The instruction set changes
// only between teams, after every thread has been joined.
std::vector<double> series(const std::string& kind, int n, std::mt19937_64& g) {
  std::vector<double> x(n);
  std::normal_distribution<double> normal;
  std::cauchy_distribution<double> cauchy;
  std::poisson_distribution<int> poisson(1.0);
  std::uniform_int_distribution<int> count(0, 3), coin(0, 1);
  for (double& v : x) {
    if (kind == "normal") v = normal(g);
    else if (kind == "cauchy") v = cauchy(g);
    else if (kind == "counts") v = count(g);
    else if (kind == "poisson") v = poisson(g);
    else if (kind == "coin") v = coin(g);
    else v = std::round(normal(g) * 10) / 10;  // "rounded"
  }
  return x;
}

// Whether the environment variable's list (if set) names the item.
bool wanted(const char* variable, const std::string& item) {
  const char* list = std::getenv(variable);
  // The added commas make whole items match: in ",13," the item ",3," is not found, so MS=13 does
  // not select M = 3. Blanks are not trimmed, so "1, 3" selects 1 but not 3.
  return list == nullptr || ("," + std::string(list) + ",").find("," + item + ",") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {100, 400, 1500};
  const int P = 12;
  // The records run across all targets, so each printed line holds the maximum so far, not that
  // target's own.
  double widest = 0, shared = 0;
  std::string widest_at, shared_at;
  const std::string normal_target = testcore::fast::simd_target();
  const char* only = std::getenv("TARGETS");
  for (const std::string& target : testcore::fast::runnable_targets()) {
    if (only && std::string(only).find(target) == std::string::npos) continue;
    testcore::fast::select_target(target);
    struct Case {
      int n;
      const char* kind;
      char trans, ker;
      int M;
      std::pair<double, double> grid;
    };
    // With nothing narrowed, one size gives 6 * 4 * 3 * 4 * 2 = 576 cases, so the three default
    // sizes give 1728 per target.
    std::vector<Case> cases;
    for (int n : sizes)
      for (const char* kind : {"normal", "cauchy", "counts", "poisson", "coin", "rounded"})
        for (char trans : {'n', 'u', 'c', 'a'})
          for (char ker : {'g', 'c', 'd'})
            for (int M : {1, 2, 3, 5})
              for (auto grid : {std::pair{0.5, 2.0}, std::pair{0.01, 100.0}})
                if (wanted("KINDS", kind) && wanted("TRANS", std::string(1, trans)) &&
                    wanted("MS", std::to_string(M)))
                  cases.push_back({n, kind, trans, ker, M, grid});
    std::mutex mu;
    std::size_t next = 0;
    auto work = [&] {
      for (;;) {
        Case c;
        {
          // The lock covers only the taking of a case; the copy in c lets the long computation run
          // outside it.
          std::lock_guard<std::mutex> lock(mu);
          if (next == cases.size()) return;
          c = cases[next++];
        }
        const int n = c.n, M = c.M;
        const char* kind = c.kind;
        const char trans = c.trans, ker = c.ker;
        const auto grid = c.grid;
                // The seed depends on n and M alone (n = 100, M = 3 gives 13103), so a case draws
                // the same numbers whichever thread runs it, and kernels, transforms and targets
                // meet the same draws and shuffles.
                std::mt19937_64 g(static_cast<unsigned>(n * 131 + M));
                std::vector<double> x = series(kind, n, g);
                testcore::transform(trans, x.data(), n);
                const int nh = 5, L = 1;
                std::vector<double> h(nh);
                testcore::makegrid(h.data(), nh, grid.first, grid.second);
                const testcore::Shape shape{n, M, L, nh};
                const double tol = testcore::tie_tolerance(n, M, L);
                // Starting from the infinities lets the first finite difference set both ends.
                std::vector<double> lo(nh, INFINITY), hi(nh, -INFINITY), sum(nh, 0);
                std::vector<double> y(x), f(nh), p(nh);
                bool ok = true;
                for (int r = 0; r < P && ok; ++r) {
                  // Round 0 keeps the original order; each later one shuffles the previous order
                  // further, so P = 12 means 11 shuffles.
                  if (r) std::shuffle(y.begin(), y.end(), g);
                  testcore::fast::fast_sqdist(ker, f.data(), y.data(), shape, h.data());
                  testcore::shaped_statistic_for(ker)(p.data(), y.data(), shape, h.data());
                  for (int k = 0; k < nh; ++k) {
                    const double e = f[k] - p[k];
                    // The break leaves only the bandwidth loop; ok ends the rounds and then drops
                    // the whole case, so the mean below is always over P full rounds.
                    if (!std::isfinite(e)) { ok = false; break; }
                    lo[k] = std::min(lo[k], e), hi[k] = std::max(hi[k], e), sum[k] += e;
                  }
                }
                if (!ok) continue;
                std::lock_guard<std::mutex> lock(mu);
                for (int k = 0; k < nh; ++k) {
                  char at[200];
                  std::snprintf(at, sizeof at, "%s n=%d %s trans=%c ker=%c M=%d grid=%g..%g k=%d", target.c_str(), n,
                                kind, trans, ker, M, grid.first, grid.second, k);
                  // A constant offset cancels in hi - lo: differences between 5 and 7 with tol = 4
                  // give a spread of 0.5 tolerances, the same as between 0 and 2.
                  if ((hi[k] - lo[k]) / tol > widest) widest = (hi[k] - lo[k]) / tol, widest_at = at;
                  if (std::fabs(sum[k] / P) / tol > shared) shared = std::fabs(sum[k] / P) / tol, shared_at = at;
                }
      }
    };
    const int workers = std::getenv("WORKERS") ? std::atoi(std::getenv("WORKERS")) : 8;
    std::vector<std::thread> team;
    // Each thread gets a copy of the closure, but its captures are references, so the team shares
    // next, cases and the records.
    for (int w = 0; w < workers; ++w) team.emplace_back(work);
    // Joining first lets the records be read below without the lock, and keeps mu and cases alive
    // for as long as a worker uses them.
    for (auto& t : team) t.join();
    std::printf("after %s: widest spread %.4f tol (%s); largest shared part %.4f tol (%s)\n", target.c_str(),
                widest, widest_at.c_str(), shared, shared_at.c_str());
    std::fflush(stdout);
  }
  testcore::fast::select_target(normal_target);
  return 0;
}
