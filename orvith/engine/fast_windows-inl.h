// fast_windows-inl.h: the joint and cross terms from the table as window products along
// diagonals (short series), over the offsets that fast_offsets lays out.
// Part of the kernel loops of one instruction set: included, in order, by
// fast_kernels-inl.h, whose types (DF, VF, DI) and helpers it uses.

HWY_BEFORE_NAMESPACE();
namespace testcore::fast::HWY_NAMESPACE {

// Window products: sum over i < count of prod_{c<kM} row(i + c), where row(t)
// is the lane row at base + off[t]. Each row is loaded once and the product
// slides along; several sets of sums (pair i goes to set i mod kSets) keep
// the additions from waiting on each other. kC vectors per lane row; with
// kExtra, tot[kC] also sums the last vector's products squared q times
// (bandwidths past the table's width), with one multiply-add when q = 1.
// Neighbouring windows share products of two rows: for M = 3, windows i and
// i + 1 (i even) are (r_i r_{i+1}) r_{i+2} and r_{i+1} (r_{i+2} r_{i+3}),
// three multiplications instead of four; for M = 4, window i is
// (r_i r_{i+1}) (r_{i+2} r_{i+3}), one new pair product per window.
// With kLast, *last also sums the Cauchy kernel's last bandwidth over the
// windows of the diagonals la->e + lane, one vector of lanes diagonals per
// position t < la->steps (LastAcross). Its division waits for no table
// load, so it runs while the loads do.
struct LastAcross {
  const double* x1;  // the permuted series, +inf from position n on
  int e, steps, l;   // first diagonal; positions of its windows; the lag
  double param;
};

template <int kM, int kC, bool kExtra, bool kSquareOnce, bool kLast>
HWY_INLINE void WindowSums(DF d, const double* base, const std::int32_t* off, int count, int q, VF* tot,
                           const LastAcross* la, VF* last) {
  static_assert(kM >= 2 && kM <= 4);
  const std::size_t lanes = hn::Lanes(d);
  const VF unit = hn::Set(d, 1.0);
  // The last bandwidth: coordinate denominators 1 + param d^2 of the pairs
  // (t, t + e + lane); a pair reaching past the series has an infinite one
  // and its windows add exactly 0.
  const VF lparam = hn::Set(d, kLast ? la->param : 0.0);
  const auto den_at = [&](int t) HWY_ATTR {
    const VF diff = hn::Sub(hn::Set(d, la->x1[t]), hn::LoadU(d, la->x1 + t + la->e));
    return hn::MulAdd(hn::Mul(diff, diff), lparam, unit);
  };
  // With L = 1 the window's kM denominators slide along (dens[c] at lt + c);
  // otherwise each window forms its own.
  const int ll = kLast ? la->l : 1;
  VF dens[kM];
  for (int c = 0; c < kM; ++c) dens[c] = unit;
  VF lsum = kLast ? *last : unit;  // (kept in a register; *last once at the end)
  int lt = 0;
  if constexpr (kLast) {
    if (ll == 1)
      for (int c = 0; c + 1 < kM; ++c) dens[c + 1] = den_at(c);
  }
  const auto last_step = [&]() HWY_ATTR {  // the windows at position lt
    VF prod;
    if (ll == 1) {
      for (int c = 0; c + 1 < kM; ++c) dens[c] = dens[c + 1];
      dens[kM - 1] = den_at(lt + kM - 1);
      prod = dens[0];
      for (int c = 1; c < kM; ++c) prod = hn::Mul(prod, dens[c]);
    } else {
      prod = den_at(lt);
      for (int c = 1; c < kM; ++c) prod = hn::Mul(prod, den_at(lt + c * ll));
    }
    lsum = hn::Add(lsum, hn::Div(unit, prod));
    ++lt;
  };
  (void)last_step;
  constexpr int kA = kC + (kExtra ? 1 : 0);
  // Independent sets of sums, so that the additions (multiply-adds when the
  // extras are squared once) do not wait on each other; four where the
  // registers allow.
  constexpr int kSets = kC == 1 ? 4 : 2;
  VF acc[kSets][kA], prev[kC], pair[kC], pair2[kC];
  for (int u = 0; u < kSets; ++u)
    for (int c = 0; c < kA; ++c) acc[u][c] = hn::Zero(d);
  const auto add = [&](VF* a, int c, VF kappa) HWY_ATTR {
    a[c] = hn::Add(a[c], kappa);
    if constexpr (kExtra) {
      if (c == kC - 1) {
        if constexpr (kSquareOnce) {
          a[kA - 1] = hn::MulAdd(kappa, kappa, a[kA - 1]);
        } else {
          a[kA - 1] = hn::Add(a[kA - 1], Squared(kappa, q));
        }
      }
    }
  };
  // a[c] += x y: one multiply-add where nothing else needs the product.
  const auto add_product = [&](VF* a, int c, VF x, VF y) HWY_ATTR {
    if constexpr (kExtra) {
      add(a, c, hn::Mul(x, y));
    } else {
      a[c] = hn::MulAdd(x, y, a[c]);
    }
  };
  for (int c = 0; c < kC; ++c) prev[c] = hn::Load(d, base + off[0] + c * lanes);
  int i = 0;
  if constexpr (kM == 3) {
    // pair = r_i r_{i+1}, prev = r_{i+1}
    for (int c = 0; c < kC; ++c) {
      const VF g = hn::Load(d, base + off[1] + c * lanes);
      pair[c] = hn::Mul(prev[c], g);
      prev[c] = g;
    }
    const auto two = [&](int j, VF* a0, VF* a1) HWY_ATTR {  // windows j, j + 1
      const double* r2 = base + off[j + 2];
      const double* r3 = base + off[j + 3];
      for (int c = 0; c < kC; ++c) {
        const VF g2 = hn::Load(d, r2 + c * lanes), g3 = hn::Load(d, r3 + c * lanes);
        const VF next = hn::Mul(g2, g3);
        add_product(a0, c, pair[c], g2);
        add_product(a1, c, prev[c], next);
        pair[c] = next;
        prev[c] = g3;
      }
    };
    const auto one = [&](int j, VF* a) HWY_ATTR {  // window j, the last
      const double* r2 = base + off[j + 2];
      for (int c = 0; c < kC; ++c) add_product(a, c, pair[c], hn::Load(d, r2 + c * lanes));
    };
    if constexpr (kLast) {  // lanes table windows, then one position of the last bandwidth
      const int block = static_cast<int>(lanes);  // even (LastOnTheFlyAvailableImpl)
      for (; i + block <= count && lt < la->steps; i += block) {
#pragma GCC unroll 8
        for (int u = 0; u < block; u += 2) two(i + u, acc[u % kSets], acc[(u + 1) % kSets]);
        last_step();
      }
      while (lt < la->steps) last_step();
      for (; i + 2 <= count; i += 2) two(i, acc[0], acc[1]);
    } else {
      for (; i + kSets <= count; i += kSets) {
#pragma GCC unroll 4
        for (int u = 0; u < kSets; u += 2) two(i + u, acc[u], acc[u + 1]);
      }
      if (kSets == 4 && i + 2 <= count) {  // (constant indices keep the sums in registers)
        two(i, acc[0], acc[1]);
        i += 2;
      }
    }
    if (i < count) one(i, acc[kSets - 1]);
  } else {
    if constexpr (kM == 4) {
      // pair = r_i r_{i+1}, pair2 = r_{i+1} r_{i+2}, prev = r_{i+2}
      for (int c = 0; c < kC; ++c) {
        const VF g1 = hn::Load(d, base + off[1] + c * lanes), g2 = hn::Load(d, base + off[2] + c * lanes);
        pair[c] = hn::Mul(prev[c], g1);
        pair2[c] = hn::Mul(g1, g2);
        prev[c] = g2;
      }
    }
    const auto step = [&](int j, VF* a) HWY_ATTR {
      const double* r = base + off[j + kM - 1];  // the last row of pair j's window
      for (int c = 0; c < kC; ++c) {
        const VF g = hn::Load(d, r + c * lanes);
        if constexpr (kM == 2) {
          add_product(a, c, prev[c], g);
        } else {
          const VF next = hn::Mul(prev[c], g);
          add_product(a, c, pair[c], next);
          pair[c] = pair2[c];
          pair2[c] = next;
        }
        prev[c] = g;
      }
    };
    if constexpr (kLast) {
      const int block = static_cast<int>(lanes);
      for (; i + block <= count && lt < la->steps; i += block) {
#pragma GCC unroll 8
        for (int u = 0; u < block; ++u) step(i + u, acc[u % kSets]);
        last_step();
      }
      while (lt < la->steps) last_step();
      for (; i < count; ++i) step(i, acc[0]);
    } else {
      for (; i + kSets <= count; i += kSets) {
#pragma GCC unroll 4
        for (int u = 0; u < kSets; ++u) step(i + u, acc[u]);
      }
#pragma GCC unroll 4
      for (int u = 0; u < kSets - 1; ++u) {  // (constant indices keep the sums in registers)
        if (i < count) step(i++, acc[u]);
      }
    }
  }
  for (int c = 0; c < kA; ++c) {
    VF sum = acc[0][c];
    for (int u = 1; u < kSets; ++u) sum = hn::Add(sum, acc[u][c]);
    tot[c] = hn::Add(tot[c], sum);
  }
  if constexpr (kLast) *last = lsum;
}

template <int kM, int kC, bool kExtra, bool kLast = false>
HWY_INLINE void WindowSum(DF d, const double* base, const std::int32_t* off, int count, int q, VF* tot,
                          const LastAcross* la = nullptr, VF* last = nullptr) {
  if (kExtra && q == 1) {
    WindowSums<kM, kC, kExtra, true, kLast>(d, base, off, count, q, tot, la, last);
  } else {
    WindowSums<kM, kC, kExtra, false, kLast>(d, base, off, count, q, tot, la, last);
  }
}

// Table path for M = 2, 3 or 4 and any L: per chunk of diagonals the table
// offsets of the pairs, then one window sum over the chunk (a short series
// has a hundred diagonals of a few dozen pairs each: one long window sum
// serves them all).
// With kLast (last_on_the_fly) the Cauchy kernel's last bandwidth is not in
// the table: its window products 1 / prod_c (1 + param d_c^2) come from the
// permuted values x[perm[t]], with the lanes of a vector along as many
// diagonals (LastAcross), and a chunk is those diagonals.
template <int kM, int kC, bool kExtra, bool kLast>
void DiagonalSlide(const KernelSpec& s, const double* table, const double* x, const std::int32_t* perm_in,
                   int nvec, int l, KernelScratch& scratch, double* S) {
  const DF d;
  const std::size_t lanes = hn::Lanes(d);
  const int n = nvec + (kM - 1) * l;
  const IndexBuffers ib = PaddedPerm(perm_in, n, scratch);
  const int group = kLast ? static_cast<int>(lanes) : 0;
  std::int32_t* off = scratch.offsets.reserve(ChunkCapacity(n, l, group));
  RowKeys(ib, n, l, s.width);
  const std::int32_t zero = static_cast<std::int32_t>(s.zero_entry);
  constexpr int kA = kC + (kExtra ? 1 : 0);
  VF tot[kA];
  for (int c = 0; c < kA; ++c) tot[c] = hn::Zero(d);
  if constexpr (kLast) {
    const std::size_t xlen = static_cast<std::size_t>(n) + lanes;
    double* x1 = scratch.values.reserve(xlen);
    for (int t = 0; t < n; ++t) x1[t] = x[perm_in[t]];
    std::fill(x1 + n, x1 + xlen, hn::GetLane(hn::Inf(d)));
    VF tot_last = hn::Zero(d);
    ForChunks(ib, n, nvec, kM, l, group, zero, off, [&](int count, int first) HWY_ATTR ORVITH_INLINE_LAMBDA {
      const LastAcross la{x1, first, nvec - first, l, s.param[s.width]};
      WindowSum<kM, kC, kExtra, kLast>(d, table, off, count, s.squarings, tot, &la, &tot_last);
    });
    HWY_ALIGN double sums[HWY_MAX_BYTES / sizeof(double)];
    hn::Store(tot_last, d, sums);
    double sum = 0.0;
    for (std::size_t t = 0; t < lanes; ++t) sum += sums[t];  // lane 0 first
    S[s.width] = sum;
  } else {
    (void)x;
    ForChunks(ib, n, nvec, kM, l, group, zero, off, [&](int count, int) HWY_ATTR ORVITH_INLINE_LAMBDA {
      WindowSum<kM, kC, kExtra>(d, table, off, count, s.squarings, tot);
    });
  }
  for (int c = 0; c < kC; ++c) hn::StoreU(tot[c], d, S + c * lanes);
  if constexpr (kExtra) StoreExtras(d, s, tot[kC], S);
}

// The same layout for any M and lane-row width, one vector of the lane row
// at a time, each window's m rows multiplied in turn.
void PlainDiagonals(const KernelSpec& s, const double* table, const std::int32_t* perm_in, int nvec, int m,
                    int l, KernelScratch& scratch, double* S) {
  const DF d;
  const std::size_t lanes = hn::Lanes(d);
  const std::size_t width = static_cast<std::size_t>(s.width);
  const bool extras = s.width < s.nh;
  const int n = nvec + (m - 1) * l;
  const IndexBuffers ib = PaddedPerm(perm_in, n, scratch);
  std::int32_t* off = scratch.offsets.reserve(ChunkCapacity(n, l, 0));
  RowKeys(ib, n, l, s.width);
  double* tot = scratch.values.reserve(width + lanes);
  std::fill(tot, tot + width + lanes, 0.0);
  ForChunks(ib, n, nvec, m, l, 0, static_cast<std::int32_t>(s.zero_entry), off, [&](int count, int) HWY_ATTR {
    for (std::size_t o = 0; o < width; o += lanes) {
      const bool last = extras && o + lanes == width;
      const double* base = table + o;
      VF acc = hn::Zero(d), acc_x = hn::Zero(d);
      for (int i = 0; i < count; ++i) {
        VF kappa = hn::Load(d, base + off[i]);
        for (int c = 1; c < m; ++c) kappa = hn::Mul(kappa, hn::Load(d, base + off[i + c]));
        acc = hn::Add(acc, kappa);
        if (last) acc_x = hn::Add(acc_x, Squared(kappa, s.squarings));
      }
      hn::Store(hn::Add(hn::Load(d, tot + o), acc), d, tot + o);
      if (last) hn::Store(hn::Add(hn::Load(d, tot + width), acc_x), d, tot + width);
    }
  });
  std::copy(tot, tot + std::min(width, static_cast<std::size_t>(s.nhp)), S);
  if (extras) StoreExtras(d, s, hn::Load(d, tot + width), S);
}

// Cross term for L = 1 and M = 2, 3 or 4: the window sum over C1 rows.
template <int kM, int kC>
void CrossSlide(const double* c1, const std::int32_t* perm_in, int nvec, std::size_t nhp, KernelScratch& scratch,
                double* W) {
  const DF d;
  const std::size_t lanes = hn::Lanes(d);
  const DI di;
  const int index_lanes = static_cast<int>(hn::Lanes(di));
  const int n = nvec + kM - 1;
  const IndexBuffers ib = PaddedPerm(perm_in, n, scratch);
  const auto rows = hn::Set(di, static_cast<std::int32_t>(nhp));
  for (int t = 0; t < n; t += index_lanes) hn::Store(hn::Mul(hn::LoadU(di, ib.perm + t), rows), di, ib.off + t);
  VF tot[kC];
  for (int c = 0; c < kC; ++c) tot[c] = hn::Zero(d);
  WindowSum<kM, kC, false>(d, c1, ib.off, nvec, 1, tot);
  for (int c = 0; c < kC; ++c) hn::StoreU(tot[c], d, W + c * lanes);
}

using DiagonalSlideFn = void (*)(const KernelSpec&, const double*, const double*, const std::int32_t*, int, int,
                                 KernelScratch&, double*);
using CrossSlideFn = void (*)(const double*, const std::int32_t*, int, std::size_t, KernelScratch&, double*);

// Lane rows of one or two vectors (up to 16 bandwidths on AVX-512, 8 on
// AVX2; the default grid is one): wider ones take PlainDiagonals.
template <int kM, bool kExtra, bool kLast>
DiagonalSlideFn DiagonalSlideFor(std::size_t chunks) {
  switch (chunks) {
    case 1: return &DiagonalSlide<kM, 1, kExtra, kLast>;
    case 2: return &DiagonalSlide<kM, 2, kExtra, kLast>;
    default: return nullptr;
  }
}

template <bool kExtra, bool kLast>
DiagonalSlideFn DiagonalSlideFor(int m, std::size_t chunks) {
  switch (m) {
    case 2: return DiagonalSlideFor<2, kExtra, kLast>(chunks);
    case 3: return DiagonalSlideFor<3, kExtra, kLast>(chunks);
    case 4: return DiagonalSlideFor<4, kExtra, kLast>(chunks);
    default: return nullptr;
  }
}

DiagonalSlideFn DiagonalSlideFor(const KernelSpec& s, int m) {
  const std::size_t chunks = static_cast<std::size_t>(s.width) / hn::Lanes(DF());
  if (s.last_on_the_fly) return DiagonalSlideFor<false, true>(m, chunks);
  return s.width < s.nh ? DiagonalSlideFor<true, false>(m, chunks) : DiagonalSlideFor<false, false>(m, chunks);
}

// The Cauchy kernel's last bandwidth on the fly (KernelSpec::last_on_the_fly)
// needs the specialised table loops, which form C1 from all bandwidths'
// kernels as the table is built (the generic ones read C1 back from the
// table), and blocks of an even number of windows.
bool LastOnTheFlyAvailableImpl(const KernelSpec& s, int m) {
  const int lanes = static_cast<int>(hn::Lanes(DF()));
  return s.ker == Kernel::cauchy && RowsFor(s) != &GenericRows && s.nh == s.width + 1 && s.width % lanes == 0 &&
         lanes % 2 == 0 && DiagonalSlideFor(s, m) != nullptr;
}

template <int kM>
CrossSlideFn CrossSlideFor(std::size_t chunks) {
  switch (chunks) {
    case 1: return &CrossSlide<kM, 1>;
    case 2: return &CrossSlide<kM, 2>;
    case 3: return &CrossSlide<kM, 3>;
    case 4: return &CrossSlide<kM, 4>;
    default: return nullptr;
  }
}

CrossSlideFn CrossSlideFor(int m, int l, int nvec, std::size_t nhp) {
  const std::size_t chunks = nhp / hn::Lanes(DF());
  if (l != 1 || nvec < 1) return nullptr;
  if (m == 2) return CrossSlideFor<2>(chunks);
  if (m == 3) return CrossSlideFor<3>(chunks);
  if (m == 4) return CrossSlideFor<4>(chunks);
  return nullptr;
}

void DiagonalSumsImpl(const KernelSpec& s, const double* table, const double* x, const std::int32_t* perm,
                      int nvec, int m, int l, KernelScratch& scratch, double* S) {
  std::fill(S, S + s.nhp, 0.0);
  if (nvec < 2) return;  // no pair
  if (const DiagonalSlideFn slide = DiagonalSlideFor(s, m)) {
    slide(s, table, x, perm, nvec, l, scratch, S);
  } else {
    PlainDiagonals(s, table, perm, nvec, m, l, scratch, S);
  }
  for (int k = s.nh; k < s.nhp; ++k) S[k] = 0.0;
}

void CrossSumImpl(int nhp_i, const double* c1, const std::int32_t* perm, int nvec, int m, int l,
                  KernelScratch& scratch, double* W) {
  const DF d;
  const std::size_t lanes = hn::Lanes(d);
  const std::size_t nhp = static_cast<std::size_t>(nhp_i);
  if (const CrossSlideFn slide = CrossSlideFor(m, l, nvec, nhp)) return slide(c1, perm, nvec, nhp, scratch, W);
  for (std::size_t o = 0; o < nhp; o += lanes) {
    VF acc = hn::Zero(d);
    for (int i = 0; i < nvec; ++i) {
      VF w = hn::Load(d, c1 + static_cast<std::size_t>(perm[i]) * nhp + o);
      for (int c = 1; c < m; ++c)
        w = hn::Mul(w, hn::Load(d, c1 + static_cast<std::size_t>(perm[i + c * l]) * nhp + o));
      acc = hn::Add(acc, w);
    }
    hn::StoreU(acc, d, W + o);
  }
}

}  // namespace testcore::fast::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
