// The SIMD layer: the exponential against std::exp, and the fast statistic
// on every instruction set this processor runs (the others are compiled but
// cannot be run here).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "orvith/engine/fast_cpu.h"
#include "orvith/engine/fast_kernels.h"
#include "orvith/engine/fast_statistic.h"
#include "orvith/plain/rng.h"
#include "orvith/plain/settings.h"
#include "orvith/plain/statistic.h"
#include "tests/each_target.h"

using namespace testcore;

namespace {

// The shape of the case being run: a case sets M, L and Nh, and each call
// passes shape_of(its length).
int M = 1, L = 1, Nh = 1;
Shape shape_of(int n) { return Shape{n, M, L, Nh}; }

double ulps(double a, double b) {
  if (a == b) return 0;
  return std::fabs(a - b) / (std::nextafter(b, INFINITY) - b);
}

TEST(ExpNonPositive, WithinTwoUlpOfStdExp) {
  // 1 ulp where the target has FMA (as Highway's Exp); 2 allowed elsewhere.
  std::vector<double> x;
  for (int i = 0; i <= 400000; ++i) x.push_back(-707.999 * i / 400000);
  for (double v : {-0.0, -1e-300, -1e-17, -0.34657359027997264, -0.6931471805599453, -707.9999})
    x.push_back(v);
  std::vector<double> y(x.size());
  for_each_target([&](const std::string& target) {
    fast::exp_nonpositive(x.data(), y.data(), x.size());
    double worst = 0;
    for (std::size_t i = 0; i < x.size(); ++i) worst = std::max(worst, ulps(y[i], std::exp(x[i])));
    EXPECT_LE(worst, 2.0) << target;
    const double below[] = {-708.0, -708.5, -1000.0, -1e300};
    double out[4];
    fast::exp_nonpositive(below, out, 4);
    for (double v : out) EXPECT_EQ(v, 0.0) << target;
  });
}

TEST(FastKernels, EveryInstructionSetAgreesWithTheReference) {
  M = 3;
  L = 1;
  Nh = 5;
  std::vector<double> h(5), ref(5), fast(5);
  makegrid(h.data(), 5, 0.5, 2.0);
  Stream rng;
  std::vector<double> x(320);
  for (double& v : x) v = gasdev(rng);
  for_each_target([&](const std::string& target) {
    for (char ker : {'g', 'c', 'd'})
      for (int n : {60, 320})
        for (const auto path : {fast::Path::table, fast::Path::root_table, fast::Path::direct}) {
          shaped_statistic_for(ker)(ref.data(), x.data(), shape_of(n), h.data());
          fast::fast_sqdist(ker, fast.data(), x.data(), shape_of(n), h.data(), path, 3000);
          for (int k = 0; k < 5; ++k)
            EXPECT_NEAR(fast[k], ref[k], 1e-12 * std::fabs(ref[k]))
                << target << " Ker " << ker << " N " << n << " path " << static_cast<int>(path);
        }
  });
}

// 0 for the widest instruction set, 3 for the baseline.
int rank(const std::string& target) {
  return target == "AVX3" ? 0 : target == "AVX2" ? 1 : target == "SSE4" ? 2 : 3;
}

TEST(KernelTargets, ProcessorReadingAgreesWithTheCompilers) {
  // The compiler's own reading (which also checks the registers' state);
  // F16C and LZCNT, which every AVX2 processor has, are not names clang knows.
  __builtin_cpu_init();
  const fast::CpuFeatures f = fast::cpu_features();
  EXPECT_EQ(f.sse4, __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1") &&
                        __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("pclmul") &&
                        __builtin_cpu_supports("aes"));
  EXPECT_EQ(f.avx2, f.sse4 && __builtin_cpu_supports("avx") && __builtin_cpu_supports("avx2") &&
                        __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
                        __builtin_cpu_supports("fma"));
  EXPECT_EQ(f.avx3, f.avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw"));
}

TEST(KernelTargets, OnlyRunnableTargetsCanBeSelected) {
  const std::vector<std::string> targets = fast::runnable_targets();
  ASSERT_FALSE(targets.empty());
  // Widest first, each one the processor runs, and every one it runs.
  const fast::CpuFeatures f = fast::cpu_features();
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const std::string& t = targets[i];
    if (i > 0) {
      EXPECT_LT(rank(targets[i - 1]), rank(t));
    }
    EXPECT_TRUE(t == "AVX3" ? f.avx3 : t == "AVX2" ? f.avx2 : t == "SSE4" ? f.sse4 : true) << t;
  }
  for (const auto& [name, runs] : {std::pair{"AVX3", f.avx3}, {"AVX2", f.avx2}, {"SSE4", f.sse4}})
    EXPECT_EQ(runs, std::find(targets.begin(), targets.end(), name) != targets.end()) << name;
  EXPECT_TRUE(targets.back() == "SCALAR" || targets.back() == "EMU128") << targets.back();
  const std::string normal = fast::simd_target();
  for (const std::string& t : targets) {
    fast::select_target(t);
    EXPECT_EQ(fast::simd_target(), t);
    const std::size_t bytes = t == "AVX3" ? 64 : t == "AVX2" ? 32 : t == "SCALAR" ? 8 : 16;
    EXPECT_EQ(fast::simd_lanes() * sizeof(double), bytes) << t;
  }
  EXPECT_THROW(fast::select_target("NEON"), std::invalid_argument);
  if (!f.avx3) {
    EXPECT_THROW(fast::select_target("AVX3"), std::invalid_argument);
  }
  fast::select_target(normal);
  EXPECT_EQ(fast::simd_target(), normal);
}

TEST(KernelTargets, TheFirstChoiceIsTheBestAtOrBelowOrvithTarget) {
  // Run by ctest under several ORVITH_TARGET values (tests/CMakeLists.txt).
  const char* env = std::getenv("ORVITH_TARGET");
  const std::string cap = env != nullptr ? env : "";
  const int wanted = cap == "avx2" ? 1 : cap == "sse4" ? 2 : cap == "baseline" ? 3 : 0;
  std::string expected;
  for (const std::string& t : fast::runnable_targets())
    if (expected.empty() && rank(t) >= wanted) expected = t;
  EXPECT_EQ(fast::simd_target(), expected) << "ORVITH_TARGET=" << cap;
}

}  // namespace
