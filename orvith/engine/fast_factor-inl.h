// fast_factor-inl.h: the double exponential without exponentials, along diagonals.
// Part of the kernel loops of one instruction set: included, in order, by
// fast_kernels-inl.h, whose types (DF, VF, DI) and helpers it uses.

HWY_BEFORE_NAMESPACE();
namespace testcore::fast::HWY_NAMESPACE {

// Double exponential, factorised: exp(-c |a - b|) = u(max) w(min) with
// u(x) = exp(-c (x - x0)) and w(x) = exp(c (x - x0)), so a coordinate kernel
// is one product of per-value numbers and a pair needs no exponential.

// The coordinate kernels of one vector of pairs (a[t], b[t]) at bandwidth k, given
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
  const std::size_t lanes = hn::Lanes(d);
  auto buf = allocate_aligned<double>(static_cast<std::size_t>(nh) * lanes);
  double* acc = buf.get();
  for (int a = a_begin; a < a_end; ++a) {
    std::fill(acc, acc + static_cast<std::size_t>(nh) * lanes, 0.0);
    const VF xa = hn::Set(d, x[a]);
    for (int j = 0; j < n; j += static_cast<int>(lanes)) {
      const VF xj = hn::LoadU(d, x + j);
      const auto valid = hn::FirstN(d, static_cast<std::size_t>(n - j));
      for (int k = 0; k < nh; ++k) {
        const double* uk = u + k * stride;
        const double* wk = w + k * stride;
        const VF a_high = hn::Mul(hn::Set(d, uk[a]), hn::LoadU(d, wk + j));
        const VF j_high = hn::Mul(hn::LoadU(d, uk + j), hn::Set(d, wk[a]));
        const VF e = hn::IfThenElse(hn::Ge(xa, xj), a_high, j_high);
        double* ak = acc + static_cast<std::size_t>(k) * lanes;
        hn::Store(hn::Add(hn::Load(d, ak), hn::IfThenElseZero(valid, e)), d, ak);
      }
    }
    double* out = c1 + static_cast<std::size_t>(a) * nhp;
    ReduceLanes(lanes, nh, nhp, acc, out);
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
  const int nh = kS > 0 ? kNh : s.nh;
  const int roots = kS > 0 ? kS : nh;
  const auto form = [&](int dd, int t, double* out) HWY_ATTR {
    const VF a = hn::LoadU(d, x1 + t), b = hn::LoadU(d, x1 + t + dd);
    for (int k = 0; k < roots; ++k) {
      const double* Uk = U + k * stride;
      const double* Wk = W + k * stride;
      hn::StoreU(FactorKernel(d, a, b, Uk + t, Wk + t, Uk + t + dd, Wk + t + dd), d, out + k * stride);
    }
  };
  CoordinateDiagonals<kNh, kS, kQ>(form, nh, stride, f, nvec, dims, ndims, l, d_begin, d_end, s.nhp, S);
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
