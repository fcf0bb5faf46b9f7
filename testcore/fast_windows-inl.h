// fast_windows-inl.h: the joint and cross terms from the table as window products along
// diagonals (short series).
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
// For M = 3 two windows share a product of two rows: windows i and i + 1
// (i even) are (r_i r_{i+1}) r_{i+2} and r_{i+1} (r_{i+2} r_{i+3}), three
// multiplications instead of four.
// With kLast, *last also sums the Cauchy kernel's last bandwidth over the
// windows of the diagonals la->e + lane, one vector of N diagonals per
// position t < la->steps (LastAcross). Its division waits for no table
// load, so it runs while the loads do.
struct LastAcross {
  const double* x1;  // the permuted series, +inf from position n on
  int e, steps;      // first diagonal; positions of its windows
  double param;
};

template <int kM, int kC, bool kExtra, bool kSquareOnce, bool kLast>
HWY_INLINE void WindowSums(DF d, const double* base, const std::int32_t* off, int count, int q, VF* tot,
                           const LastAcross* la, VF* last) {
  const std::size_t N = hn::Lanes(d);
  const VF unit = hn::Set(d, 1.0);
  // The last bandwidth: coordinate denominators 1 + param d^2 of the pairs
  // (t, t + e + lane); a pair reaching past the series has an infinite one
  // and its windows add exactly 0.
  const VF lparam = hn::Set(d, kLast ? la->param : 0.0);
  const auto den_at = [&](int t) HWY_ATTR {
    const VF diff = hn::Sub(hn::Set(d, la->x1[t]), hn::LoadU(d, la->x1 + t + la->e));
    return hn::MulAdd(hn::Mul(diff, diff), lparam, unit);
  };
  VF lprev = unit, lpair = unit;  // the denominator at t + M - 2; M = 3: times the one before
  int lt = 0;
  if constexpr (kLast) {
    lprev = den_at(0);
    if constexpr (kM == 3) {
      const VF d1 = den_at(1);
      lpair = hn::Mul(lprev, d1);
      lprev = d1;
    }
  }
  const auto last_step = [&]() HWY_ATTR {  // the windows at position lt
    const VF dn = den_at(lt + kM - 1);
    *last = hn::Add(*last, hn::Div(unit, hn::Mul(kM == 3 ? lpair : lprev, dn)));
    if constexpr (kM == 3) lpair = hn::Mul(lprev, dn);
    lprev = dn;
    ++lt;
  };
  (void)last_step;
  constexpr int kA = kC + (kExtra ? 1 : 0);
  // Independent sets of sums, so that the additions (multiply-adds when the
  // extras are squared once) do not wait on each other; four where the
  // registers allow.
  constexpr int kSets = kC == 1 ? 4 : 2;
  VF acc[kSets][kA], prev[kC], pair[kC];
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
  for (int c = 0; c < kC; ++c) prev[c] = hn::Load(d, base + off[0] + c * N);
  int i = 0;
  if constexpr (kM == 3) {
    // pair = r_i r_{i+1}, prev = r_{i+1}
    for (int c = 0; c < kC; ++c) {
      const VF g = hn::Load(d, base + off[1] + c * N);
      pair[c] = hn::Mul(prev[c], g);
      prev[c] = g;
    }
    const auto two = [&](int j, VF* a0, VF* a1) HWY_ATTR {  // windows j, j + 1
      const double* r2 = base + off[j + 2];
      const double* r3 = base + off[j + 3];
      for (int c = 0; c < kC; ++c) {
        const VF g2 = hn::Load(d, r2 + c * N), g3 = hn::Load(d, r3 + c * N);
        const VF next = hn::Mul(g2, g3);
        add_product(a0, c, pair[c], g2);
        add_product(a1, c, prev[c], next);
        pair[c] = next;
        prev[c] = g3;
      }
    };
    const auto one = [&](int j, VF* a) HWY_ATTR {  // window j, the last
      const double* r2 = base + off[j + 2];
      for (int c = 0; c < kC; ++c) add_product(a, c, pair[c], hn::Load(d, r2 + c * N));
    };
    if constexpr (kLast) {  // N table windows, then one position of the last bandwidth
      const int block = static_cast<int>(N);  // even (LastOnTheFlyAvailableImpl)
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
    const auto step = [&](int j, VF* a) HWY_ATTR {
      const double* r = base + off[j + kM - 1];  // the last row of pair j's window
      for (int c = 0; c < kC; ++c) {
        const VF g = hn::Load(d, r + c * N);
        add_product(a, c, prev[c], g);
        prev[c] = g;
      }
    };
    if constexpr (kLast) {
      const int block = static_cast<int>(N);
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

// Index vectors need whole vectors of readable indices: a padded copy of
// perm (n + NI indices) and room for n + NI offsets, in the caller's scratch.
struct IndexBuffers {
  std::int32_t* perm;
  std::int32_t* off;
  std::int32_t* row;   // RowKeys
  std::int32_t* col;
  std::size_t len;     // readable indices in each
};
HWY_INLINE IndexBuffers PaddedPerm(const std::int32_t* perm, int n, KernelScratch& scratch) {
  const std::size_t NI = hn::Lanes(DI());
  const std::size_t len = (static_cast<std::size_t>(n) + NI + 15) / 16 * 16;  // keeps off aligned
  std::int32_t* buf = scratch.indices.reserve(4 * len);
  const std::size_t capacity = scratch.indices.capacity() / 4;  // a multiple of 16, at least len
  std::copy(perm, perm + n, buf);
  std::fill(buf + n, buf + len, 0);
  return {buf, buf + capacity, buf + 2 * capacity, buf + 3 * capacity, len};
}

// With a = perm[t], row[t] = a (a + 1) / 2 width and col[t] = a width, the
// table offset of the pair (perm[t], perm[u]) is
//   max(row[t] + col[u], row[u] + col[t]),
// because the row start grows at least as fast as the column (TriangleRow):
// the larger sum is the larger value's row. No multiplication per pair.
HWY_INLINE void RowKeys(const IndexBuffers& ib, int width) {
  for (std::size_t t = 0; t < ib.len; ++t) {
    const std::size_t a = static_cast<std::size_t>(ib.perm[t]);
    ib.row[t] = static_cast<std::int32_t>(TriangleRow(a, 0) * static_cast<std::size_t>(width));
    ib.col[t] = static_cast<std::int32_t>(a * static_cast<std::size_t>(width));
  }
}

// The table offsets of the pairs (perm[t], perm[t + dd]), t < n - dd, for
// the diagonals dd in [d_begin, d_end) of a series of n positions, laid end
// to end in off, each followed by `zero` (and up to a vector past the last).
// A vector of positions t at a time, for all diagonals, so that its keys
// are loaded once: half the loads of one diagonal at a time. A
// diagonal's last vector runs past its end into the next diagonal's first
// one, which is written later (positions from the last vector down to the
// first), and the separators last of all.
HWY_INLINE void ChunkOffsets(const IndexBuffers& ib, int n, int d_begin, int d_end, std::int32_t zero,
                             std::int32_t* off) {
  const DI di;
  const int NI = static_cast<int>(hn::Lanes(di));
  for (int t0 = (n - d_begin - 1) / NI * NI; t0 >= 0; t0 -= NI) {
    const auto row = hn::Load(di, ib.row + t0), col = hn::Load(di, ib.col + t0);
    std::int32_t* o = off + t0;
    for (int dd = d_begin; dd < d_end && n - dd > t0; ++dd) {
      const auto ab = hn::Add(row, hn::LoadU(di, ib.col + t0 + dd));
      const auto ba = hn::Add(hn::LoadU(di, ib.row + t0 + dd), col);
      hn::StoreU(hn::Max(ab, ba), di, o);
      o += n - dd + 1;
    }
  }
  std::int32_t* o = off;
  for (int dd = d_begin; dd < d_end; ++dd) {
    o += n - dd;
    *o++ = zero;
  }
}

// Table path for L = 1 and M = 2 or 3: per diagonal j = i + dd, the table
// offsets of (perm[t], perm[t + dd]), computed as vectors, then the window
// sum. The diagonals' offsets are laid end to end, each followed by the
// offset of the table's zero entry (its last): every window
// that crosses from one diagonal into the next holds it and adds exactly 0,
// so one long window sum serves many short diagonals (a short series has
// a hundred diagonals of a few dozen pairs).
// With kLast (last_on_the_fly) the Cauchy kernel's last bandwidth is not in
// the table: its window products 1 / prod_c (1 + param d_c^2) come from the
// permuted values x[perm[t]], with the lanes of a vector along N diagonals
// (LastAcross), and a chunk is those N diagonals.
template <int kM, int kC, bool kExtra, bool kLast>
void DiagonalSlide(const KernelSpec& s, const double* table, const double* x, const std::int32_t* perm_in,
                   int nvec, KernelScratch& scratch, double* S) {
  const DF d;
  const std::size_t N = hn::Lanes(d);
  const DI di;
  const int NI = static_cast<int>(hn::Lanes(di));
  const int n = nvec + kM - 1;
  const IndexBuffers ib = PaddedPerm(perm_in, n, scratch);
  // Diagonals are gathered up to about kChunk offsets (16 KB, in L1) at a
  // time; with kLast, N diagonals at a time.
  constexpr int kChunk = 4096;
  const std::size_t cap = (kLast ? N * static_cast<std::size_t>(n + 1) : static_cast<std::size_t>(kChunk + n)) +
                          2 * static_cast<std::size_t>(NI);
  std::int32_t* off = scratch.offsets.reserve(cap);
  RowKeys(ib, s.width);
  const std::int32_t zero = static_cast<std::int32_t>(s.zero_entry);
  constexpr int kA = kC + (kExtra ? 1 : 0);
  VF tot[kA];
  for (int c = 0; c < kA; ++c) tot[c] = hn::Zero(d);
  if constexpr (kLast) {
    const std::size_t xlen = static_cast<std::size_t>(n) + N;
    double* x1 = scratch.values.reserve(xlen);
    for (int t = 0; t < n; ++t) x1[t] = x[perm_in[t]];
    std::fill(x1 + n, x1 + xlen, hn::GetLane(hn::Inf(d)));
    VF tot_last = hn::Zero(d);
    const int group = static_cast<int>(N);
    for (int first = 1; first < nvec; first += group) {
      const int end = std::min(first + group, nvec);
      int len = 0;
      for (int dd = first; dd < end; ++dd) len += n - dd + 1;
      ChunkOffsets(ib, n, first, end, zero, off);
      const LastAcross la{x1, first, nvec - first, s.param[s.width]};
      WindowSum<kM, kC, kExtra, kLast>(d, table, off, len - (kM - 1), s.squarings, tot, &la, &tot_last);
    }
    HWY_ALIGN double lanes[HWY_MAX_BYTES / sizeof(double)];
    hn::Store(tot_last, d, lanes);
    double sum = 0.0;
    for (std::size_t t = 0; t < N; ++t) sum += lanes[t];  // lane 0 first
    S[s.width] = sum;
  } else {
    (void)x;
    int len = 0, first = 1;
    for (int dd = 1; dd < nvec; ++dd) {
      len += n - dd + 1;  // the diagonal's pairs and its separator
      if (len >= kChunk || dd + 1 == nvec) {
        ChunkOffsets(ib, n, first, dd + 1, zero, off);
        WindowSum<kM, kC, kExtra>(d, table, off, len - (kM - 1), s.squarings, tot);
        len = 0;
        first = dd + 1;
      }
    }
  }
  for (int c = 0; c < kC; ++c) hn::StoreU(tot[c], d, S + c * N);
  if constexpr (kExtra) StoreExtras(d, s, tot[kC], S);
}

// Cross term for L = 1 and M = 2 or 3: the window sum over C1 rows.
template <int kM, int kC>
void CrossSlide(const double* c1, const std::int32_t* perm_in, int nvec, std::size_t nhp, KernelScratch& scratch,
                double* W) {
  const DF d;
  const std::size_t N = hn::Lanes(d);
  const DI di;
  const int NI = static_cast<int>(hn::Lanes(di));
  const int n = nvec + kM - 1;
  const IndexBuffers ib = PaddedPerm(perm_in, n, scratch);
  const auto rows = hn::Set(di, static_cast<std::int32_t>(nhp));
  for (int t = 0; t < n; t += NI) hn::Store(hn::Mul(hn::LoadU(di, ib.perm + t), rows), di, ib.off + t);
  VF tot[kC];
  for (int c = 0; c < kC; ++c) tot[c] = hn::Zero(d);
  WindowSum<kM, kC, false>(d, c1, ib.off, nvec, 1, tot);
  for (int c = 0; c < kC; ++c) hn::StoreU(tot[c], d, W + c * N);
}

using DiagonalSlideFn = void (*)(const KernelSpec&, const double*, const double*, const std::int32_t*, int,
                                 KernelScratch&, double*);
using CrossSlideFn = void (*)(const double*, const std::int32_t*, int, std::size_t, KernelScratch&, double*);

template <int kM, bool kExtra, bool kLast>
DiagonalSlideFn DiagonalSlideFor(std::size_t chunks) {
  switch (chunks) {
    case 1: return &DiagonalSlide<kM, 1, kExtra, kLast>;
    case 2: return &DiagonalSlide<kM, 2, kExtra, kLast>;
    case 3: return &DiagonalSlide<kM, 3, kExtra, kLast>;
    case 4: return &DiagonalSlide<kM, 4, kExtra, kLast>;
    default: return nullptr;
  }
}

DiagonalSlideFn DiagonalSlideFor(const KernelSpec& s, int m, int l, int nvec) {
  const std::size_t chunks = static_cast<std::size_t>(s.width) / hn::Lanes(DF());
  if (l != 1 || nvec < 1) return nullptr;
  if (s.last_on_the_fly) {
    if (m == 2) return DiagonalSlideFor<2, false, true>(chunks);
    if (m == 3) return DiagonalSlideFor<3, false, true>(chunks);
    return nullptr;
  }
  const bool extra = s.width < s.nh;
  if (m == 2) return extra ? DiagonalSlideFor<2, true, false>(chunks) : DiagonalSlideFor<2, false, false>(chunks);
  if (m == 3) return extra ? DiagonalSlideFor<3, true, false>(chunks) : DiagonalSlideFor<3, false, false>(chunks);
  return nullptr;
}

// The Cauchy kernel's last bandwidth on the fly (KernelSpec::last_on_the_fly)
// needs the specialised table loops, which form C1 from all bandwidths'
// kernels as the table is built (the generic ones read C1 back from the
// table), and blocks of an even number of windows.
bool LastOnTheFlyAvailableImpl(const KernelSpec& s, int m, int l) {
  const int N = static_cast<int>(hn::Lanes(DF()));
  return s.ker == Kernel::cauchy && RowsFor(s) != &GenericRows && s.nh == s.width + 1 && s.width % N == 0 &&
         s.width / N >= 1 && s.width / N <= 4 && N % 2 == 0 && l == 1 && (m == 2 || m == 3);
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
  return nullptr;
}


void DiagonalSumsImpl(const KernelSpec& s, const double* table, const double* x, const std::int32_t* perm,
                      int nvec, int m, int l, double* g, KernelScratch& scratch, double* S) {
  const DF d;
  const std::size_t N = hn::Lanes(d);
  const std::size_t width = static_cast<std::size_t>(s.width);
  if (const DiagonalSlideFn slide = DiagonalSlideFor(s, m, l, nvec)) {
    slide(s, table, x, perm, nvec, scratch, S);
  } else if (s.last_on_the_fly) {  // no pairs (Nvec = 0)
    std::fill(S, S + s.nhp, 0.0);
  } else {
    // Any M and L: gather a diagonal's kernels into g, then the window products.
    const bool extras = s.width < s.nh;
    double* tot = scratch.values.reserve(width + N);
    std::fill(tot, tot + width + N, 0.0);
    const int reach = (m - 1) * l;
    for (int dd = 1; dd < nvec; ++dd) {
      const int count = nvec - dd;
      for (int t = 0; t < count + reach; ++t) {
        const std::size_t a = static_cast<std::size_t>(perm[t]), b = static_cast<std::size_t>(perm[t + dd]);
        const double* src = table + TriangleRow(std::max(a, b), std::min(a, b)) * width;
        double* dst = g + static_cast<std::size_t>(t) * width;
        for (std::size_t o = 0; o < width; o += N) hn::Store(hn::Load(d, src + o), d, dst + o);
      }
      for (std::size_t o = 0; o < width; o += N) {
        const bool last = extras && o + N == width;
        VF acc = hn::Zero(d), acc_x = hn::Zero(d);
        for (int i = 0; i < count; ++i) {
          const double* gi = g + static_cast<std::size_t>(i) * width + o;
          VF kappa = hn::Load(d, gi);
          for (int c = 1; c < m; ++c)
            kappa = hn::Mul(kappa, hn::Load(d, gi + static_cast<std::size_t>(c) * l * width));
          acc = hn::Add(acc, kappa);
          if (last) acc_x = hn::Add(acc_x, Squared(kappa, s.squarings));
        }
        hn::Store(hn::Add(hn::Load(d, tot + o), acc), d, tot + o);
        if (last) hn::Store(hn::Add(hn::Load(d, tot + width), acc_x), d, tot + width);
      }
    }
    std::copy(tot, tot + std::min(width, static_cast<std::size_t>(s.nhp)), S);
    if (extras) StoreExtras(d, s, hn::Load(d, tot + width), S);
  }
  for (int k = s.nh; k < s.nhp; ++k) S[k] = 0.0;
}

void CrossSumImpl(int nhp_i, const double* c1, const std::int32_t* perm, int nvec, int m, int l,
                  KernelScratch& scratch, double* W) {
  const DF d;
  const std::size_t N = hn::Lanes(d);
  const std::size_t nhp = static_cast<std::size_t>(nhp_i);
  if (const CrossSlideFn slide = CrossSlideFor(m, l, nvec, nhp)) return slide(c1, perm, nvec, nhp, scratch, W);
  for (std::size_t o = 0; o < nhp; o += N) {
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
