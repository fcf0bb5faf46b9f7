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
  VF dens[kM];
  for (int c = 0; c < kM; ++c) dens[c] = unit;
  VF lsum = kLast ? *last : unit;  // (kept in a register; *last once at the end)
  int lt = 0;
  if constexpr (kLast) {
    if (la->l == 1)
      for (int c = 0; c + 1 < kM; ++c) dens[c + 1] = den_at(c);
  }
  const auto last_step = [&]() HWY_ATTR {  // the windows at position lt
    VF prod;
    if (la->l == 1) {
      for (int c = 0; c + 1 < kM; ++c) dens[c] = dens[c + 1];
      dens[kM - 1] = den_at(lt + kM - 1);
      prod = dens[0];
      for (int c = 1; c < kM; ++c) prod = hn::Mul(prod, dens[c]);
    } else {
      prod = den_at(lt);
      for (int c = 1; c < kM; ++c) prod = hn::Mul(prod, den_at(lt + c * la->l));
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

// The keys of the positions in class order: position t = r + k l (r < l,
// the residue class of t modulo the lag) at index r (n / l) + min(r, n % l) + k,
// with a = perm[t], row = a (a + 1) / 2 width and col = a width. The table
// offset of the pair (perm[t], perm[u]) is then
//   max(row[t] + col[u], row[u] + col[t]),
// because the row start grows at least as fast as the column (TriangleRow):
// the larger sum is the larger value's row. No multiplication per pair.
HWY_INLINE void RowKeys(const IndexBuffers& ib, int n, int l, int width) {
  std::size_t i = 0;
  for (int r = 0; r < std::min(l, n); ++r)
    for (int t = r; t < n; t += l, ++i) {
      const std::size_t a = static_cast<std::size_t>(ib.perm[t]);
      ib.row[i] = static_cast<std::int32_t>(TriangleRow(a, 0) * static_cast<std::size_t>(width));
      ib.col[i] = static_cast<std::int32_t>(a * static_cast<std::size_t>(width));
    }
  std::fill(ib.row + i, ib.row + ib.len, 0);
  std::fill(ib.col + i, ib.col + ib.len, 0);
}

// The table offsets of the position pairs (t, t + dd) of the diagonals dd in
// [d_begin, d_end) of a series of n positions, class by class: the pairs of
// class r (t = r, r + l, r + 2l, ... < n - dd), then `zero` (the table's
// entry of zeros). The m coordinates of a pair of delay vectors are then m
// consecutive offsets, and every window of m that crosses a class's end
// holds `zero` and adds exactly 0; a class with no window of m is left out.
// Each class is contiguous in the keys (RowKeys), and so is its partner
// class (t + dd): vectors of whole loads. Returns the offsets written; up to
// a vector past them is overwritten.
HWY_INLINE int ClassOffsets(const IndexBuffers& ib, int n, int m, int l, int d_begin, int d_end,
                            std::int32_t zero, std::int32_t* off) {
  const DI di;
  const int NI = static_cast<int>(hn::Lanes(di));
  // Kept up to date without divisions (a replicate has hundreds of classes):
  // class r of the series holds q + (r < rem) positions; class r of
  // diagonal dd holds dq + (r < dr) pairs; class 0's partner class is pc, pc
  // entries later, shifted by ps.
  const int q = n / l, rem = n % l;
  int dq = (n - d_begin) / l, dr = (n - d_begin) % l, pc = d_begin % l, ps = d_begin / l;
  int o = 0;
  for (int dd = d_begin; dd < d_end; ++dd) {
    int a = 0, rp = pc, b = pc * q + std::min(pc, rem) + ps;  // class r's keys, its partner's
    for (int r = 0; r < l; ++r) {
      const int len = dq + (r < dr ? 1 : 0);
      if (len < m) break;  // (the classes' lengths do not grow with r)
      for (int k = 0; k < len; k += NI) {
        const auto ab = hn::Add(hn::LoadU(di, ib.row + a + k), hn::LoadU(di, ib.col + b + k));
        const auto ba = hn::Add(hn::LoadU(di, ib.row + b + k), hn::LoadU(di, ib.col + a + k));
        hn::StoreU(hn::Max(ab, ba), di, off + o + k);
      }
      o += len;
      off[o++] = zero;
      a += q + (r < rem ? 1 : 0);
      if (++rp == l) {
        rp = 0;
        b = ps + 1;
      } else {
        b += q + (rp - 1 < rem ? 1 : 0);
      }
    }
    if (dr-- == 0) {
      dr = l - 1;
      --dq;
    }
    if (++pc == l) {
      pc = 0;
      ++ps;
    }
  }
  return o;
}

// ClassOffsets for L = 1, where each diagonal is one class: a vector of
// positions t at a time, for all diagonals, so that its keys are loaded
// once, half the loads (a default test of 100 values is some 5% faster). A
// diagonal's last vector runs past its end into the next diagonal's first
// one, which is written later (positions from the last vector down to the
// first), and the separators last of all.
HWY_INLINE int ChunkOffsets(const IndexBuffers& ib, int n, int d_begin, int d_end, std::int32_t zero,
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
  int o = 0;
  for (int dd = d_begin; dd < d_end; ++dd) {
    o += n - dd;
    off[o++] = zero;
  }
  return o;
}

// The diagonals dd in [1, nvec) in chunks, as ClassOffsets lays them out in
// off: about kChunk offsets (16 KB, in L1) at a time, or `group` diagonals
// at a time when group > 0; sum(windows, first diagonal) for each. The
// chunks depend on the shape alone.
inline constexpr int kChunk = 4096;
// The window sums inlined into their chunk loop keep their sums in registers.
#define ORVITH_INLINE_LAMBDA __attribute__((always_inline))
HWY_INLINE std::size_t ChunkCapacity(int n, int l, int group) {
  const std::size_t diagonal = static_cast<std::size_t>(n) + static_cast<std::size_t>(l);
  return (group > 0 ? static_cast<std::size_t>(group) * diagonal : kChunk + diagonal) + 2 * hn::Lanes(DI());
}
template <class Sum>
HWY_INLINE void ForChunks(const IndexBuffers& ib, int n, int nvec, int m, int l, int group, std::int32_t zero,
                          std::int32_t* off, Sum sum) {
  int len = 0, first = 1;
  for (int dd = 1; dd < nvec; ++dd) {
    len += n - dd + l;  // at most: the diagonal's pairs and its separators
    if ((group > 0 ? dd + 1 - first == group : len >= kChunk) || dd + 1 == nvec) {
      const int written = l == 1 ? ChunkOffsets(ib, n, first, dd + 1, zero, off)
                                 : ClassOffsets(ib, n, m, l, first, dd + 1, zero, off);
      sum(written - (m - 1), first);
      len = 0;
      first = dd + 1;
    }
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
  const int NI = static_cast<int>(hn::Lanes(di));
  const int n = nvec + kM - 1;
  const IndexBuffers ib = PaddedPerm(perm_in, n, scratch);
  const auto rows = hn::Set(di, static_cast<std::int32_t>(nhp));
  for (int t = 0; t < n; t += NI) hn::Store(hn::Mul(hn::LoadU(di, ib.perm + t), rows), di, ib.off + t);
  VF tot[kC];
  for (int c = 0; c < kC; ++c) tot[c] = hn::Zero(d);
  WindowSum<kM, kC, false>(d, c1, ib.off, nvec, 1, tot);
  for (int c = 0; c < kC; ++c) hn::StoreU(tot[c], d, W + c * lanes);
}

using DiagonalSlideFn = void (*)(const KernelSpec&, const double*, const double*, const std::int32_t*, int, int,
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
bool LastOnTheFlyAvailableImpl(const KernelSpec& s, int m, int) {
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
