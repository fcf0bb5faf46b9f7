// fast_direct-inl.h: the Gaussian and Cauchy joint terms on the fly along diagonals
// (long series).
// Part of the kernel loops of one instruction set: included, in order, by
// fast_kernels-inl.h, whose types (DF, VF, DI) and helpers it uses.

HWY_BEFORE_NAMESPACE();
namespace testcore::fast::HWY_NAMESPACE {

// Gaussian on the fly along diagonals, for the ascending dimensions dims:
// the root coordinate kernels g_k(t) = exp(param_k d_t^2) of positions t
// and t + dd are formed once and serve every pair and dimension that has t
// among its coordinates; a pair's kernel at dimension m is the product of
// the first m of its window (per coordinate, as the table path forms it),
// and the derived bandwidths are its squarings. One exponential per
// position and root. (An exponential of each pair's summed distance costs
// as many exponentials and was 10 to 25% slower on AVX2 and AVX-512.)
template <int kNh, int kS, int kQ>
void GaussDiagonals(const KernelSpec& s, const double* x1, int nvec, const int* dims, int ndims, int l,
                        int d_begin, int d_end, KernelScratch& scratch, double* S) {
  const DF d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  const int reach = (dims[ndims - 1] - 1) * l;
  const std::size_t row = static_cast<std::size_t>((kCoordinateBlock + reach + 2 * lanes) / lanes * lanes);
  double* g = scratch.values.reserve(kS * row);
  VF p[kS];
  for (int k = 0; k < kS; ++k) p[k] = hn::Set(d, s.param[k]);
  const auto form = [&](int dd, int t, double* out) HWY_ATTR {
    const VF diff = hn::Sub(hn::LoadU(d, x1 + t), hn::LoadU(d, x1 + t + dd));
    const VF sq = hn::Mul(diff, diff);
#pragma GCC unroll 2
    for (int k = 0; k < kS; ++k) hn::StoreU(ExpNonPositive(d, hn::Mul(sq, p[k])), d, out + k * row);
  };
  CoordinateDiagonals<kNh, kS, kQ>(form, kNh, row, g, nvec, dims, ndims, l, d_begin, d_end, s.nhp, S);
}

using GaussDiagonalsFn = void (*)(const KernelSpec&, const double*, int, const int*, int, int, int, int,
                                  KernelScratch&, double*);

struct GaussDiagonalLoops {
  using Fn = GaussDiagonalsFn;
  template <int kNh, int kS, int kQ>
  static constexpr Fn fn = &GaussDiagonals<kNh, kS, kQ>;
};

#if !SPECIALISED_LOOPS
GaussDiagonalsFn GaussDiagonalsFor(const KernelSpec&) { return nullptr; }
#else
GaussDiagonalsFn GaussDiagonalsFor(const KernelSpec& s) {
  return s.ker == Kernel::gauss ? RootsFirstFor<GaussDiagonalLoops>(s) : nullptr;
}
#endif

bool GaussDiagonalsAvailableImpl(const KernelSpec& s) { return GaussDiagonalsFor(s) != nullptr; }

void GaussDiagonalSumsImpl(const KernelSpec& s, const double* x1, int nvec, const int* dims, int ndims, int l,
                           int d_begin, int d_end, KernelScratch& scratch, double* S) {
  GaussDiagonalsFor(s)(s, x1, nvec, dims, ndims, l, d_begin, d_end, scratch, S);
}

// ---------------------------------------------------------------------------
// Doubles per row of CauchyDiagonals' denominators.
constexpr int kCauchyRow = 1024;

// Cauchy on the fly along diagonals: the coordinate denominators
// 1 + param d^2 of positions t and t + dd are formed once and serve M pairs;
// a pair's denominator is their window product. The loop is bound by its
// divisions (one vector division costs as much as ten multiplications), so
// two bandwidths share one: with P = D_a D_b, 1/D_a = D_b / P and
// 1/D_b = D_a / P, which needs P finite (cauchy_diagonals_available's
// caller checks the range of the values). With an odd number of
// bandwidths, the last one of two vectors of pairs shares one instead.
template <int kNh, int kM>
void CauchyDiagonals(const KernelSpec& s, const double* x1, int nvec, int m, int l, int d_begin,
                     int d_end, KernelScratch& scratch, double* S) {
  (void)m;  // kM
  const DF d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  // Rows of denominators a fixed distance apart, so that every load below
  // is one base register plus a constant (and a multiple of L); a block's
  // kNh rows of about kBlock values stay in L1.
  constexpr int kBlock = 512;
  const int reach = (kM - 1) * l;
  const int block = std::min(kBlock, kCauchyRow - reach - 2 * lanes);  // >= 64, see CauchyDiagonalsFor
  const std::size_t rows = static_cast<std::size_t>(kNh) * kCauchyRow;
  const bool fresh = scratch.denominators.capacity() < rows;
  double* f = scratch.denominators.reserve(rows);
  if (fresh) std::fill(f, f + rows, 1.0);  // lanes past a block's end stay finite
  const VF one = hn::Set(d, 1.0);
  VF p[kNh], tot[kNh];
  for (int k = 0; k < kNh; ++k) {
    p[k] = hn::Set(d, s.param[k]);
    tot[k] = hn::Zero(d);
  }
  const auto window = [&](int k, int t) HWY_ATTR {  // t: offset in the block
    const double* w = f + k * kCauchyRow + t;
    VF prod = hn::LoadU(d, w);
#pragma GCC unroll 4
    for (int c = 1; c < kM; ++c) prod = hn::Mul(prod, hn::LoadU(d, w + c * l));
    return prod;
  };
  for (int dd = d_begin; dd < d_end; ++dd) {
    const int count = nvec - dd;
    for (int i0 = 0; i0 < count; i0 += block) {
      const int i1 = std::min(count, i0 + block);
      for (int t = i0; t < i1 + reach; t += lanes) {
        const VF diff = hn::Sub(hn::LoadU(d, x1 + t), hn::LoadU(d, x1 + t + dd));
        const VF sq = hn::Mul(diff, diff);
#pragma GCC unroll 8
        for (int k = 0; k < kNh; ++k) hn::StoreU(hn::MulAdd(sq, p[k], one), d, f + k * kCauchyRow + (t - i0));
      }
      // Two vectors of pairs a step, one group of bandwidths at a time (few
      // registers live, each sum updated once a step).
      int i = i0;
      for (; i + 2 * lanes <= i1; i += 2 * lanes) {
        const int t = i - i0;
#pragma GCC unroll 4
        for (int k = 0; k + 1 < kNh; k += 2) {
          const VF a0 = window(k, t), a1 = window(k + 1, t);
          const VF b0 = window(k, t + lanes), b1 = window(k + 1, t + lanes);
          const VF ra = hn::Div(one, hn::Mul(a0, a1)), rb = hn::Div(one, hn::Mul(b0, b1));
          tot[k] = hn::Add(tot[k], hn::MulAdd(ra, a1, hn::Mul(rb, b1)));
          tot[k + 1] = hn::Add(tot[k + 1], hn::MulAdd(ra, a0, hn::Mul(rb, b0)));
        }
        if constexpr (kNh % 2 == 1) {  // 1/a + 1/b = (a + b) / (a b)
          const VF a = window(kNh - 1, t), b = window(kNh - 1, t + lanes);
          tot[kNh - 1] = hn::Add(tot[kNh - 1], hn::Div(hn::Add(a, b), hn::Mul(a, b)));
        }
      }
      for (; i < i1; i += lanes) {
        const int t = i - i0;
        const auto mask = hn::FirstN(d, static_cast<std::size_t>(i1 - i));
#pragma GCC unroll 4
        for (int k = 0; k + 1 < kNh; k += 2) {
          const VF a0 = window(k, t), a1 = window(k + 1, t);
          const VF r = hn::Div(one, hn::Mul(a0, a1));
          tot[k] = hn::Add(tot[k], hn::IfThenElseZero(mask, hn::Mul(r, a1)));
          tot[k + 1] = hn::Add(tot[k + 1], hn::IfThenElseZero(mask, hn::Mul(r, a0)));
        }
        if constexpr (kNh % 2 == 1)
          tot[kNh - 1] = hn::Add(tot[kNh - 1], hn::IfThenElseZero(mask, hn::Div(one, window(kNh - 1, t))));
      }
    }
  }
  StoreSums<kNh>(d, tot, s.nhp, S);
}

// Several dimensions (ascending dims, the largest kM): a pair's window of
// coordinate denominators a_0 .. a_{kM-1} gives every dimension's kernel
// from one division. With A = a_0 ... a_{kM-1}, 1/A comes from a division
// shared by two bandwidths as above (or, for an odd last bandwidth, by two
// vectors of pairs), and the dimension below follows by one multiplication,
// 1/(a_0 ... a_{m-2}) = a_{m-1} / (a_0 ... a_{m-1}).
template <int kNh, int kM>
void CauchyDiagonalsDims(const KernelSpec& s, const double* x1, int nvec, const int* dims, int ndims, int l,
                         int d_begin, int d_end, KernelScratch& scratch, double* S) {
  const DF d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  constexpr int kBlock = 512;
  const int reach = (kM - 1) * l;
  const int block = std::min(kBlock, kCauchyRow - reach - 2 * lanes);  // >= 64, see CauchyDiagonalsFor
  const std::size_t rows = static_cast<std::size_t>(kNh) * kCauchyRow;
  const std::size_t sums = static_cast<std::size_t>(kM) * kNh * lanes;  // lane rows by (m - 1, bandwidth)
  const bool fresh = scratch.denominators.capacity() < rows + sums;
  double* f = scratch.denominators.reserve(rows + sums);
  if (fresh) std::fill(f, f + rows, 1.0);  // lanes past a block's end stay finite
  double* tot = f + rows;
  std::fill(tot, tot + sums, 0.0);
  bool listed[kM] = {};
  for (int j = 0; j < ndims; ++j) listed[dims[j] - 1] = true;
  const int lowest = dims[0];
  const VF one = hn::Set(d, 1.0);
  VF p[kNh];
  for (int k = 0; k < kNh; ++k) p[k] = hn::Set(d, s.param[k]);
  const auto window = [&](int k, int t) HWY_ATTR {
    const double* w = f + k * kCauchyRow + t;
    VF prod = hn::LoadU(d, w);
#pragma GCC unroll 4
    for (int c = 1; c < kM; ++c) prod = hn::Mul(prod, hn::LoadU(d, w + c * l));
    return prod;
  };
  // r = 1/A of bandwidth k at offset t, added at every listed dimension.
  // (Bounds fixed at compile time, so that acc[] stays in registers.)
  const auto add_dims = [&](VF* acc, int k, int t, VF r, auto keep) HWY_ATTR {
#pragma GCC unroll 4
    for (int m = kM; m >= 1; --m) {
      if (listed[m - 1]) acc[m - 1] = hn::Add(acc[m - 1], keep(r));
      if (m > lowest) r = hn::Mul(r, hn::LoadU(d, f + k * kCauchyRow + t + (m - 1) * l));
    }
  };
  const auto all = [](VF v) HWY_ATTR { return v; };
  for (int dd = d_begin; dd < d_end; ++dd) {
    const int count = nvec - dd;
    for (int i0 = 0; i0 < count; i0 += block) {
      const int n = std::min(count, i0 + block) - i0;
      for (int t = 0; t < n + reach; t += lanes) {
        const VF diff = hn::Sub(hn::LoadU(d, x1 + i0 + t), hn::LoadU(d, x1 + i0 + t + dd));
        const VF sq = hn::Mul(diff, diff);
#pragma GCC unroll 8
        for (int k = 0; k < kNh; ++k) hn::StoreU(hn::MulAdd(sq, p[k], one), d, f + k * kCauchyRow + t);
      }
      // One group of bandwidths at a time, its sums in registers.
      for (int k = 0; k < kNh; k += 2) {
        VF a[kM], b[kM];
        double* ta = tot + static_cast<std::size_t>(k) * kM * lanes;
        double* tb = ta + static_cast<std::size_t>(kM) * lanes;
        for (int c = 0; c < kM; ++c) {
          a[c] = hn::Load(d, ta + c * lanes);
          if (k + 1 < kNh) b[c] = hn::Load(d, tb + c * lanes);
        }
        int t = 0;
        if (k + 1 < kNh) {
          const auto pair = [&](int t, auto keep) HWY_ATTR {
            const VF A = window(k, t), B = window(k + 1, t);
            const VF r = hn::Div(one, hn::Mul(A, B));
            add_dims(a, k, t, hn::Mul(B, r), keep);
            add_dims(b, k + 1, t, hn::Mul(A, r), keep);
          };
          for (; t + lanes <= n; t += lanes) pair(t, all);
          if (t < n) {
            const auto mask = hn::FirstN(d, static_cast<std::size_t>(n - t));
            pair(t, [mask](VF v) HWY_ATTR { return hn::IfThenElseZero(mask, v); });
          }
        } else {  // the odd last bandwidth: two vectors of pairs share a division
          for (; t + 2 * lanes <= n; t += 2 * lanes) {
            const VF A = window(k, t), B = window(k, t + lanes);
            const VF r = hn::Div(one, hn::Mul(A, B));
            add_dims(a, k, t, hn::Mul(B, r), all);
            add_dims(a, k, t + lanes, hn::Mul(A, r), all);
          }
          for (; t < n; t += lanes) {
            const auto mask = hn::FirstN(d, static_cast<std::size_t>(n - t));
            const auto keep = [mask](VF v) HWY_ATTR { return hn::IfThenElseZero(mask, v); };
            add_dims(a, k, t, hn::Div(one, window(k, t)), keep);
          }
        }
        for (int c = 0; c < kM; ++c) {
          hn::Store(a[c], d, ta + c * lanes);
          if (k + 1 < kNh) hn::Store(b[c], d, tb + c * lanes);
        }
      }
    }
  }
  // tot is bandwidth-major; the sums are wanted by dimension.
  HWY_ALIGN double row[kNh * HWY_MAX_BYTES / sizeof(double)];
  for (int j = 0; j < ndims; ++j) {
    for (int k = 0; k < kNh; ++k)
      std::copy_n(tot + (static_cast<std::size_t>(k) * kM + dims[j] - 1) * lanes, lanes, row + k * lanes);
    ReduceLanes(static_cast<std::size_t>(lanes), kNh, s.nhp, row, S + static_cast<std::size_t>(j) * s.nhp);
  }
}

using CauchyDiagonalsFn = void (*)(const KernelSpec&, const double*, int, int, int, int, int, KernelScratch&,
                                   double*);
using CauchyDiagonalsDimsFn = void (*)(const KernelSpec&, const double*, int, const int*, int, int, int, int,
                                       KernelScratch&, double*);

#if !SPECIALISED_LOOPS
CauchyDiagonalsFn CauchyDiagonalsFor(const KernelSpec&, int, int) { return nullptr; }
CauchyDiagonalsDimsFn CauchyDiagonalsDimsFor(const KernelSpec&, int) { return nullptr; }
#else
template <int kM>
CauchyDiagonalsFn CauchyDiagonalsFor(int nh) {
  return ForBands<CauchyDiagonalsFn>(nh, [](auto k) { return &CauchyDiagonals<k(), kM>; });
}

template <int kM>
CauchyDiagonalsDimsFn CauchyDiagonalsDimsFor(int nh) {
  return ForBands<CauchyDiagonalsDimsFn>(nh, [](auto k) { return &CauchyDiagonalsDims<k(), kM>; });
}

// For a largest M for which CauchyDiagonalsFor has a loop.
CauchyDiagonalsDimsFn CauchyDiagonalsDimsFor(const KernelSpec& s, int m) {
  switch (m) {
    case 2: return CauchyDiagonalsDimsFor<2>(s.nh);
    case 3: return CauchyDiagonalsDimsFor<3>(s.nh);
    case 4: return CauchyDiagonalsDimsFor<4>(s.nh);
    default: return nullptr;
  }
}

CauchyDiagonalsFn CauchyDiagonalsFor(const KernelSpec& s, int m, int l) {
  // Blocks of at least 64 pairs beside the window's reach in a row.
  if (s.ker != Kernel::cauchy || (m - 1) * l > kCauchyRow - 64 - 2 * static_cast<int>(hn::Lanes(DF())))
    return nullptr;
  switch (m) {  // embedding dimensions used in practice; others take the rows loop
    case 1: return CauchyDiagonalsFor<1>(s.nh);
    case 2: return CauchyDiagonalsFor<2>(s.nh);
    case 3: return CauchyDiagonalsFor<3>(s.nh);
    case 4: return CauchyDiagonalsFor<4>(s.nh);
    default: return nullptr;
  }
}
#endif

bool CauchyDiagonalsAvailableImpl(const KernelSpec& s, int m, int l) {
  return CauchyDiagonalsFor(s, m, l) != nullptr;
}

void CauchyDiagonalSumsImpl(const KernelSpec& s, const double* x1, int nvec, const int* dims, int ndims, int l,
                            int d_begin, int d_end, KernelScratch& scratch, double* S) {
  const int m = dims[ndims - 1];
  if (ndims == 1) {
    CauchyDiagonalsFor(s, m, l)(s, x1, nvec, m, l, d_begin, d_end, scratch, S);
  } else {
    CauchyDiagonalsDimsFor(s, m)(s, x1, nvec, dims, ndims, l, d_begin, d_end, scratch, S);
  }
}

}  // namespace testcore::fast::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
