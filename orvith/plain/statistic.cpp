// statistic.cpp: see statistic.h.
#include "orvith/plain/statistic.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "orvith/plain/kernels.h"
#include "orvith/plain/settings.h"

namespace testcore {
namespace {

// C1[k*N + t] = (1/N) sum_j K_k(x[t] - x[j]), j = t included.
template <class Kernel>
void marginal_averages(std::vector<double>& C1, const double* x, int n, int Nh, const double* v,
                       Kernel kernel) {
  C1.assign(static_cast<std::size_t>(Nh) * n, 0.0);
  for (int t = 0; t < n; ++t) {
    for (int j = 0; j < n; ++j) {
      const double d = x[t] - x[j];
      for (int k = 0; k < Nh; ++k) C1[static_cast<std::size_t>(k) * n + t] += kernel(d, v[k]) / n;
    }
  }
}

// Subtracts the cross term of delay vector i: Q[k] -= 2 prod_l C1[k][i+lL] / Nvec.
void subtract_cross(double* Q, const std::vector<double>& C1, const Shape& sh, int i, int nvec) {
  const int n = sh.N;
  for (int k = 0; k < sh.Nh; ++k) {
    double w = 1.0;
    for (int l = 0; l < sh.M; ++l) w *= C1[static_cast<std::size_t>(k) * n + i + l * sh.L];
    Q[k] = Q[k] - 2.0 * w / nvec;
  }
}

// Gaussian and double exponential: one bandwidth-free coordinate sum per
// pair, then one exponential per bandwidth.
template <class Distance>
int sqdist_exp(double* Q, const double* x, const Shape& sh, const double* h, Kernel ker,
               Distance distance) {
  const int n = sh.N, M = sh.M, L = sh.L, Nh = sh.Nh;  // Nvec: used_vectors(sh)
  std::vector<double> v(static_cast<std::size_t>(Nh));
  for (int k = 0; k < Nh; ++k) {
    v[k] = kernel_scale(ker, h[k]);
    Q[k] = 0.0;
  }
  std::vector<double> C1;
  marginal_averages(C1, x, n, Nh, v.data(),
                    [&](double d, double vk) { return std::exp(-distance(d) / vk); });
  const int nvec = used_vectors(sh);
  const double nvec2 = static_cast<double>(nvec) * static_cast<double>(nvec);
  for (int i = 0; i < nvec; ++i) {
    for (int j = 0; j < nvec; ++j) {
      double sum = 0.0;
      for (int l = 0; l < M; ++l) sum += distance(x[i + l * L] - x[j + l * L]);
      for (int k = 0; k < Nh; ++k) Q[k] += std::exp(-sum / v[k]) / nvec2;
    }
    subtract_cross(Q, C1, sh, i, nvec);
  }
  return 0;
}

}  // namespace

int sqdist_gauss(double* Q, const double* x, const Shape& shape, const double* h) {
  return sqdist_exp(Q, x, shape, h, Kernel::gauss, [](double d) { return d * d; });
}

int sqdist_doubexp(double* Q, const double* x, const Shape& shape, const double* h) {
  return sqdist_exp(Q, x, shape, h, Kernel::doubexp, [](double d) { return std::fabs(d); });
}

int sqdist_cauchy(double* Q, const double* x, const Shape& shape, const double* h) {
  const int N = shape.N, M = shape.M, L = shape.L, Nh = shape.Nh;
  std::vector<double> v(static_cast<std::size_t>(Nh)), u(static_cast<std::size_t>(Nh));
  for (int k = 0; k < Nh; ++k) {
    v[k] = kernel_scale(Kernel::cauchy, h[k]);
    Q[k] = 0.0;
  }
  std::vector<double> C1;
  marginal_averages(C1, x, N, Nh, v.data(), [](double d, double vk) { return 1.0 / (d * d / vk + 1.0); });
  const int nvec = used_vectors(shape);
  const double nvec2 = static_cast<double>(nvec) * static_cast<double>(nvec);
  for (int i = 0; i < nvec; ++i) {
    for (int j = 0; j < nvec; ++j) {
      for (int k = 0; k < Nh; ++k) u[k] = 1.0;
      for (int l = 0; l < M; ++l) {
        const double d = x[i + l * L] - x[j + l * L];
        for (int k = 0; k < Nh; ++k) {
          const double factor = 1.0 / (d * d / v[k] + 1.0);
          u[k] = u[k] * factor;
        }
      }
      for (int k = 0; k < Nh; ++k) Q[k] += u[k] / nvec2;
    }
    subtract_cross(Q, C1, shape, i, nvec);
  }
  return 0;
}

ShapedStatisticFn shaped_statistic_for(char Ker) {
  const KernelInfo* k = kernel_info(Ker);
  if (k == nullptr) return nullptr;
  switch (k->kernel) {
    case Kernel::gauss: return sqdist_gauss;
    case Kernel::cauchy: return sqdist_cauchy;
    case Kernel::doubexp: return sqdist_doubexp;
  }
  return nullptr;
}

}  // namespace testcore
