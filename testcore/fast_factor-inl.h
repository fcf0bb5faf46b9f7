// fast_factor-inl.h: the double exponential without exponentials, along diagonals.
// Part of the kernel loops of one instruction set: included, in order, by
// fast_kernels-inl.h, whose types (DF, VF, DI) and helpers it uses.

HWY_BEFORE_NAMESPACE();
namespace testcore::fast::HWY_NAMESPACE {

// Double exponential, factorised: exp(-c |a - b|) = u(max) w(min) with
// u(x) = exp(-c (x - x0)) and w(x) = exp(c (x - x0)), so a coordinate kernel
// is one product of per-value numbers and a pair needs no exponential.

// The coordinate kernels of the N pairs (a[t], b[t]) at bandwidth k, given
// per-position U, W at both ends.
HWY_INLINE VF FactorKernel(DF d, VF a, VF b, const double* ua, const double* wa, const double* ub,
                           const double* wb) {
  const VF a_high = hn::Mul(hn::LoadU(d, ua), hn::LoadU(d, wb));
  const VF b_high = hn::Mul(hn::LoadU(d, ub), hn::LoadU(d, wa));
  return hn::IfThenElse(hn::Ge(a, b), a_high, b_high);
}

void FactorC1RowsImpl(int nh, int nhp, const double* x, const double* u, const double* w,
                      std::size_t stride, int n, int a_begin, int a_end, double* c1) {
  const DF d;
  const std::size_t N = hn::Lanes(d);
  auto buf = allocate_aligned<double>(static_cast<std::size_t>(nh) * N);
  double* acc = buf.get();
  for (int a = a_begin; a < a_end; ++a) {
    std::fill(acc, acc + static_cast<std::size_t>(nh) * N, 0.0);
    const VF xa = hn::Set(d, x[a]);
    for (int j = 0; j < n; j += static_cast<int>(N)) {
      const VF xj = hn::LoadU(d, x + j);
      const auto valid = hn::FirstN(d, static_cast<std::size_t>(n - j));
      for (int k = 0; k < nh; ++k) {
        const double* uk = u + k * stride;
        const double* wk = w + k * stride;
        const VF a_high = hn::Mul(hn::Set(d, uk[a]), hn::LoadU(d, wk + j));
        const VF j_high = hn::Mul(hn::LoadU(d, uk + j), hn::Set(d, wk[a]));
        const VF e = hn::IfThenElse(hn::Ge(xa, xj), a_high, j_high);
        double* ak = acc + static_cast<std::size_t>(k) * N;
        hn::Store(hn::Add(hn::Load(d, ak), hn::IfThenElseZero(valid, e)), d, ak);
      }
    }
    double* out = c1 + static_cast<std::size_t>(a) * nhp;
    ReduceLanes(N, nh, nhp, acc, out);
    for (int k = 0; k < nh; ++k) out[k] /= n;
    for (int k = nh; k < nhp; ++k) out[k] = 1.0;
  }
}

// The joint term, factored. kS > 0: the roots are exactly the first kS
// bandwidths and bandwidth k >= kS is the one kS earlier squared kQ times,
// so only the roots get coordinate kernels and the others are squarings of
// pair kernels (prod_l g_l^2 = (prod_l g_l)^2). kS = 0: every bandwidth
// gets its own, for any nh up to kNh (the generic instance). Several
// dimensions (ascending dims) share the coordinate kernels of a block, each
// taking its window products from them.
template <int kNh, int kS, int kQ>
void FactorDiagonals(const KernelSpec& s, const double* x1, const double* U, const double* W,
                     std::size_t stride, int nvec, const int* dims, int ndims, int l, int d_begin, int d_end,
                     double* f, double* S) {
  const DF d;
  const int N = static_cast<int>(hn::Lanes(d));
  const int nh = kS > 0 ? kNh : s.nh;
  const int roots = kS > 0 ? kS : nh;
  // Lane rows of sums per dimension: this diagonal's (acc) and all (tot).
  const std::size_t sums = static_cast<std::size_t>(ndims) * kNh * N;
  auto buf = allocate_aligned<double>(2 * sums);
  double* acc = buf.get();
  double* tot = acc + sums;
  std::fill(tot, tot + sums, 0.0);
  const int reach = (dims[ndims - 1] - 1) * l;
  // Blocks of pairs along a diagonal, so that the coordinate kernels of a
  // block stay in L1 between being formed and being multiplied.
  constexpr int kBlock = 256;
  for (int dd = d_begin; dd < d_end; ++dd) {
    const int count = nvec - dd;
    std::fill(acc, acc + sums, 0.0);
    for (int i0 = 0; i0 < count; i0 += kBlock) {
      const int i1 = std::min(count, i0 + kBlock);
      // f[k][t - i0]: the coordinate kernel of positions t and t + dd.
      for (int t = i0; t < i1 + reach; t += N) {
        const VF a = hn::LoadU(d, x1 + t), b = hn::LoadU(d, x1 + t + dd);
        for (int k = 0; k < roots; ++k) {
          const double* Uk = U + k * stride;
          const double* Wk = W + k * stride;
          hn::StoreU(FactorKernel(d, a, b, Uk + t, Wk + t, Uk + t + dd, Wk + t + dd), d,
                     f + k * stride + (t - i0));
        }
      }
      // Pair i's kernel is the product of its window f[i], f[i + l], ...
      for (int j = 0; j < ndims; ++j) {
        const int m = dims[j];
        double* aj = acc + static_cast<std::size_t>(j) * kNh * N;
        VF a[kNh];
        for (int k = 0; k < kNh; ++k) a[k] = hn::Load(d, aj + k * N);
        const auto body = [&](int i, auto keep) HWY_ATTR {
          VF kappa[kNh];
#pragma GCC unroll 8
          for (int k = 0; k < kNh; ++k) {
            if (kS == 0 && k >= nh) break;
            if (kS == 0 || k < kS) {
              const double* fk = f + k * stride + (i - i0);
              VF p = hn::LoadU(d, fk);
              for (int c = 1; c < m; ++c) p = hn::Mul(p, hn::LoadU(d, fk + c * l));
              kappa[k] = p;
            } else {
              VF t = kappa[k - (kS > 0 ? kS : 1)];
#pragma GCC unroll 4
              for (int q = 0; q < kQ; ++q) t = hn::Mul(t, t);
              kappa[k] = t;
            }
            a[k] = hn::Add(a[k], keep(kappa[k]));
          }
        };
        int i = i0;
        for (; i + N <= i1; i += N) body(i, [](VF v) HWY_ATTR { return v; });
        if (i < i1) {
          const auto mask = hn::FirstN(d, static_cast<std::size_t>(i1 - i));
          body(i, [mask](VF v) HWY_ATTR { return hn::IfThenElseZero(mask, v); });
        }
        for (int k = 0; k < kNh; ++k) hn::Store(a[k], d, aj + k * N);
      }
    }
    for (std::size_t e = 0; e < sums; e += N)
      hn::Store(hn::Add(hn::Load(d, tot + e), hn::Load(d, acc + e)), d, tot + e);
  }
  for (int j = 0; j < ndims; ++j)
    ReduceLanes(static_cast<std::size_t>(N), nh, s.nhp, tot + static_cast<std::size_t>(j) * kNh * N,
                S + static_cast<std::size_t>(j) * s.nhp);
}

using FactorFn = void (*)(const KernelSpec&, const double*, const double*, const double*, std::size_t,
                          int, const int*, int, int, int, int, double*, double*);

struct FactorDiagonalLoops {
  using Fn = FactorFn;
  template <int kNh, int kS, int kQ>
  static constexpr Fn fn = &FactorDiagonals<kNh, kS, kQ>;
};

#if !SPECIALISED_LOOPS
FactorFn FactorFor(const KernelSpec&) { return &FactorDiagonals<kMaxFactorBands, 0, 1>; }
#else
FactorFn FactorFor(const KernelSpec& s) {
  const FactorFn f = RootsFirstFor<FactorDiagonalLoops>(s);
  return f != nullptr ? f : &FactorDiagonals<kMaxFactorBands, 0, 1>;
}
#endif

void FactorDiagonalsImpl(const KernelSpec& s, const double* x1, const double* U, const double* W,
                         std::size_t stride, int nvec, const int* dims, int ndims, int l, int d_begin,
                         int d_end, double* f, double* S) {
  FactorFor(s)(s, x1, U, W, stride, nvec, dims, ndims, l, d_begin, d_end, f, S);
}

}  // namespace testcore::fast::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
