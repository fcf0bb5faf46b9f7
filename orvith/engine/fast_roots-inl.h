// fast_roots-inl.h: the joint term from a table of root bandwidths only (mid-length
// Gaussian and double exponential series).
// Part of the kernel loops of one instruction set: included, in order, by
// fast_kernels-inl.h, whose types (DF, VF, DI) and helpers it uses.

HWY_BEFORE_NAMESPACE();
namespace testcore::fast::HWY_NAMESPACE {

// Table of the root bandwidths only, for series whose full table would not
// stay in cache: where bandwidth k >= kS is bandwidth k - kS squared kQ
// times and the roots are exactly the first kS, a pair's product kernel at
// k is the one at k - kS squared kQ times (prod_l g_l^2 = (prod_l g_l)^2),
// so an entry is kS doubles (8 or 16 bytes instead of a vector) and the
// table of a thousand values takes 4 MB. Lanes run along a diagonal.

template <int kNh, int kS, int kQ>
void RootDiagonals(const double* table, const std::int32_t* perm_in, int nvec, int m, int l, int nhp,
                   KernelScratch& scratch, double* S) {
  const DF d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const int reach = (m - 1) * l, n = nvec + reach;
  const IndexBuffers ib = PaddedPerm(perm_in, n, scratch);
  const std::size_t len = static_cast<std::size_t>(n + lanes);
  double* g = scratch.values.reserve(kS * len);
  std::fill(g, g + kS * len, 1.0);
  RowKeys(ib, n, 1, kS);  // positions in their order (one class)
  VF tot[kNh];
  for (int k = 0; k < kNh; ++k) tot[k] = hn::Zero(d);
  for (int dd = 1; dd < nvec; ++dd) {
    const int count = nvec - dd, span = count + reach;
    ChunkOffsets(ib, n, dd, dd + 1, 0, ib.off);  // (span = n - dd offsets; no separator needed)
    for (int t = 0; t < span; ++t)
      for (int r = 0; r < kS; ++r) g[r * len + t] = table[ib.off[t] + r];
    VF acc[kNh];
    for (int k = 0; k < kNh; ++k) acc[k] = hn::Zero(d);
    const auto body = [&](int i, auto keep) HWY_ATTR {
      VF kappa[kNh];
#pragma GCC unroll 8
      for (int k = 0; k < kNh; ++k) {
        if (k < kS) {
          const double* gk = g + k * len + i;
          VF p = hn::LoadU(d, gk);
          for (int c = 1; c < m; ++c) p = hn::Mul(p, hn::LoadU(d, gk + c * l));
          kappa[k] = p;
        } else {
          VF t = kappa[k - kS];
#pragma GCC unroll 4
          for (int q = 0; q < kQ; ++q) t = hn::Mul(t, t);
          kappa[k] = t;
        }
        acc[k] = hn::Add(acc[k], keep(kappa[k]));
      }
    };
    int i = 0;
    for (; i + lanes <= count; i += lanes) body(i, [](VF v) HWY_ATTR { return v; });
    if (i < count) {
      const auto mask = hn::FirstN(d, static_cast<std::size_t>(count - i));
      body(i, [mask](VF v) HWY_ATTR { return hn::IfThenElseZero(mask, v); });
    }
    for (int k = 0; k < kNh; ++k) tot[k] = hn::Add(tot[k], acc[k]);
  }
  StoreSums<kNh>(d, tot, nhp, S);
}

using RootDiagonalsFn = void (*)(const double*, const std::int32_t*, int, int, int, int, KernelScratch&, double*);

struct RootDiagonalLoops {
  using Fn = RootDiagonalsFn;
  template <int kNh, int kS, int kQ>
  static constexpr Fn fn = &RootDiagonals<kNh, kS, kQ>;
};

#if !SPECIALISED_LOOPS
RootDiagonalsFn RootDiagonalsFor(const KernelSpec&) { return nullptr; }
#else
RootDiagonalsFn RootDiagonalsFor(const KernelSpec& s) {
  return s.ker != Kernel::cauchy ? RootsFirstFor<RootDiagonalLoops>(s) : nullptr;
}
#endif

bool RootTableAvailableImpl(const KernelSpec& s) { return RootDiagonalsFor(s) != nullptr; }

void RootDiagonalSumsImpl(const KernelSpec& s, const double* table, const std::int32_t* perm,
                          int nvec, int m, int l, KernelScratch& scratch, double* S) {
  std::fill(S, S + s.nhp, 0.0);
  if (nvec >= 1) RootDiagonalsFor(s)(table, perm, nvec, m, l, s.nhp, scratch, S);
}

}  // namespace testcore::fast::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
