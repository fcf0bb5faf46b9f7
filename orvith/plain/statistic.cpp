// statistic.cpp: see statistic.h.
#include "orvith/plain/statistic.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "orvith/plain/settings.h"

namespace testcore {
namespace {

// The kernel of one coordinate difference at scale v.
inline double marginal_kernel(Kernel ker, double d, double v) {
  switch (ker) {
    case Kernel::gauss: return std::exp(-(d * d) / v);
    case Kernel::doubexp: return std::exp(-std::fabs(d) / v);
    case Kernel::cauchy: return 1.0 / (d * d / v + 1.0);
  }
  // Reached only when ker holds a value outside the three cases.
  return 0.0;
}

// Gaussian and double exponential: one bandwidth-free coordinate sum per
// pair, then one exponential per bandwidth; Cauchy: a product of factors.
template <Kernel ker>
void pair_rows_of(const double* x, const Shape& sh, const double* v, int i0, int i1, double* r) {
  const int M = sh.M, L = sh.L, Nh = sh.Nh, nvec = used_vectors(sh);
  // Up to kChunk bandwidths at a time, summed on the stack and written to r
  // once per row: threads that fill neighbouring rows of r then share no
  // cache line while they sum.
  constexpr int kChunk = 8;
  for (int i = i0; i < i1; ++i) {
    // With Nh = 10 the first pass takes bandwidths 0 to 7 (nk = 8) and the second 8 and 9 (nk =
    // 2). Each pass walks every j again, so the split changes no sum.
    for (int k0 = 0; k0 < Nh; k0 += kChunk) {
      const int nk = std::min(kChunk, Nh - k0);
      double sum_of[kChunk] = {}, u[kChunk];
      for (int j = 0; j < nvec; ++j) {
        if constexpr (ker == Kernel::cauchy) {
          std::fill(u, u + nk, 1.0);
          for (int l = 0; l < M; ++l) {
            const double d = x[i + l * L] - x[j + l * L];
            // The Cauchy product does not reduce to one sum over coordinates, so each bandwidth
            // carries its own product: differences 1 and 2 at v = 1 give 1/2 * 1/5 = 0.1.
            for (int k = 0; k < nk; ++k) u[k] = u[k] * (1.0 / (d * d / v[k0 + k] + 1.0));
          }
          for (int k = 0; k < nk; ++k) sum_of[k] += u[k];
        } else {
          // exp(-a/v) * exp(-b/v) = exp(-(a + b)/v), so the coordinates are added before any scale
          // enters: Gaussian differences 1 and 2 give sum = 5, and then exp(-5/v) for each
          // bandwidth.
          double sum = 0.0;
          for (int l = 0; l < M; ++l) {
            const double d = x[i + l * L] - x[j + l * L];
            sum += ker == Kernel::gauss ? d * d : std::fabs(d);
          }
          for (int k = 0; k < nk; ++k) sum_of[k] += std::exp(-sum / v[k0 + k]);
        }
      }
      // Rows are placed relative to i0, so a caller that splits the range passes each part its own
      // start in r.
      std::copy(sum_of, sum_of + nk, r + static_cast<std::size_t>(i - i0) * Nh + k0);
    }
  }
}

}  // namespace

void kernel_scales(Kernel ker, const double* h, int nh, double* v) {
  for (int k = 0; k < nh; ++k) v[k] = kernel_scale(ker, h[k]);
}

// Unlike the rows of pair_rows, C1 is indexed by the absolute t: calls with disjoint ranges t0 ..
// t1 can fill one shared array. v must already hold the scales from kernel_scales.
void marginal_rows(Kernel ker, const double* x, const double* sorted, int n, const double* v, int nh, int t0,
                   int t1, double* C1) {
  for (int t = t0; t < t1; ++t) {
    for (int k = 0; k < nh; ++k) {
      double s = 0.0;
      for (int j = 0; j < n; ++j) s += marginal_kernel(ker, x[t] - sorted[j], v[k]);
      C1[static_cast<std::size_t>(k) * n + t] = s / n;
    }
  }
}

// The kernel is chosen once here, as a template argument, so the loops over pairs do not test it
// again.
void pair_rows(Kernel ker, const double* x, const Shape& shape, const double* v, int i0, int i1, double* r) {
  switch (ker) {
    case Kernel::gauss: return pair_rows_of<Kernel::gauss>(x, shape, v, i0, i1, r);
    case Kernel::doubexp: return pair_rows_of<Kernel::doubexp>(x, shape, v, i0, i1, r);
    case Kernel::cauchy: return pair_rows_of<Kernel::cauchy>(x, shape, v, i0, i1, r);
  }
}

void fold_rows(const double* r, const double* C1, const Shape& sh, double* Q) {
  const int n = sh.N, nvec = used_vectors(sh);
  // Squared as doubles because the int product overflows early: 50000 * 50000 is 2.5e9, above 2^31
  // - 1.
  const double nvec2 = static_cast<double>(nvec) * static_cast<double>(nvec);
  // Q is overwritten, not added to; with no delay vectors it stays at zero.
  std::fill(Q, Q + sh.Nh, 0.0);
  for (int i = 0; i < nvec; ++i) {
    for (int k = 0; k < sh.Nh; ++k) {
      double w = 1.0;
      // The largest index used is (nvec - 1) + (M - 1) L, which stays below n as long as nvec <= N
      // - (M - 1) L.
      for (int l = 0; l < sh.M; ++l) w *= C1[static_cast<std::size_t>(k) * n + i + l * sh.L];
      // The pair term is added before the marginal term is subtracted, in two roundings; merging
      // the two statements could change the last bits of Q.
      Q[k] = Q[k] + r[static_cast<std::size_t>(i) * sh.Nh + k] / nvec2;
      Q[k] = Q[k] - 2.0 * w / nvec;
    }
  }
}

int plain_statistic(Kernel ker, double* Q, const double* x, const Shape& shape, const double* h) {
  const int n = shape.N, nh = shape.Nh, nvec = used_vectors(shape);
  // x itself must keep its time order for the lagged indexing, so the sort works on a copy. The
  // max stops a negative nvec from turning into a huge unsigned size.
  std::vector<double> v(static_cast<std::size_t>(nh)), sorted(x, x + n),
      C1(static_cast<std::size_t>(nh) * n), r(static_cast<std::size_t>(nh) * std::max(nvec, 0));
  kernel_scales(ker, h, nh, v.data());
  std::sort(sorted.begin(), sorted.end());
  marginal_rows(ker, x, sorted.data(), n, v.data(), nh, 0, n, C1.data());
  pair_rows(ker, x, shape, v.data(), 0, nvec, r.data());
  fold_rows(r.data(), C1.data(), shape, Q);
  return 0;
}

int sqdist_gauss(double* Q, const double* x, const Shape& shape, const double* h) {
  return plain_statistic(Kernel::gauss, Q, x, shape, h);
}
int sqdist_cauchy(double* Q, const double* x, const Shape& shape, const double* h) {
  return plain_statistic(Kernel::cauchy, Q, x, shape, h);
}
int sqdist_doubexp(double* Q, const double* x, const Shape& shape, const double* h) {
  return plain_statistic(Kernel::doubexp, Q, x, shape, h);
}

// The result is nullptr for a letter that kernel_info does not know, so test it before calling
// through it.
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
