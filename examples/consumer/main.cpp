// consumer: tests an AR(1) series for serial independence with the orvith
// library and prints the overall and per-bandwidth p-values. Exit status 0
// when the test rejects at 5% (it should: the series is dependent).
#include <cstdio>
#include <random>
#include <vector>

#include <orvith/orvith.h>

int main() {
  std::mt19937 gen(42);
  std::normal_distribution<double> noise;
  std::vector<double> x(200);
  double prev = 0;
  for (double& v : x) v = prev = 0.6 * prev + noise(gen);

  try {
    const orvith::TestResult r = orvith::test(x, {.dims = {2}, .reps = 200});
    std::printf("orvith %s: n = %d, p-value %.4f\n", orvith::version(), r.n, r.pvalue);
    for (std::size_t k = 0; k < r.bandwidths.size(); ++k)
      std::printf("  h = %f  statistic %.6g  p-value %.4f\n", r.bandwidths[k], r.statistics[k], r.pvalues[k]);
    return r.pvalue <= 0.05 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "consumer: %s\n", e.what());
    return 2;
  }
}
