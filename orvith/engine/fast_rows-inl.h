// fast_rows-inl.h: loops over rows of pairs: the per-test table of coordinate kernels,
// C1, and the joint term for any M and L (pair_rows).
// Part of the kernel loops of one instruction set: included, in order, by
// fast_kernels-inl.h, whose types (DF, VF, DI) and helpers it uses.

HWY_BEFORE_NAMESPACE();
namespace testcore::fast::HWY_NAMESPACE {

// Generic loops.

// Kernels between the point (xi[0], xi[l], ...) and the `lanes` points starting at
// xs (coordinates xs[c l]) into e[k * lanes ...]. Coordinate distances are summed
// in coordinate order, as the reference does.
HWY_INLINE void GenericKernels(DF d, const KernelSpec& s, const double* xi, const double* xs, int m,
                               int l, double* HWY_RESTRICT e) {
  const std::size_t lanes = hn::Lanes(d);
  const VF one = hn::Set(d, 1.0);
  if (s.ker == Kernel::cauchy) {  // 1 / prod_c (d_c^2 param + 1): one division per bandwidth
    for (int k = 0; k < s.nh; ++k) hn::Store(one, d, e + static_cast<std::size_t>(k) * lanes);
    for (int c = 0; c < m; ++c) {
      const VF diff = hn::Sub(hn::Set(d, xi[c * l]), hn::LoadU(d, xs + c * l));
      const VF sq = hn::Mul(diff, diff);
      for (int k = 0; k < s.nh; ++k) {
        double* ek = e + static_cast<std::size_t>(k) * lanes;
        hn::Store(hn::Mul(hn::Load(d, ek), hn::MulAdd(sq, hn::Set(d, s.param[k]), one)), d, ek);
      }
    }
    for (int k = 0; k < s.nh; ++k) {
      double* ek = e + static_cast<std::size_t>(k) * lanes;
      hn::Store(hn::Div(one, hn::Load(d, ek)), d, ek);
    }
    return;
  }
  VF dist = hn::Zero(d);
  for (int c = 0; c < m; ++c) {
    const VF diff = hn::Sub(hn::Set(d, xi[c * l]), hn::LoadU(d, xs + c * l));
    dist = hn::Add(dist, s.ker == Kernel::gauss ? hn::Mul(diff, diff) : hn::Abs(diff));
  }
  for (int k = 0; k < s.nh; ++k) {
    VF ek;
    if (s.stride == 0 || s.root[k]) {
      ek = ExpNonPositive(d, hn::Mul(dist, hn::Set(d, s.param[k])));
    } else {
      ek = hn::Load(d, e + static_cast<std::size_t>(k - s.stride) * lanes);
      for (int q = 0; q < s.squarings; ++q) ek = hn::Mul(ek, ek);
    }
    hn::Store(ek, d, e + static_cast<std::size_t>(k) * lanes);
  }
}

// acc[k] += sum over j in [j0, j1) of the kernel between xi and xs + j.
void GenericRowSum(DF d, const KernelSpec& s, const double* xi, const double* xs, int m, int l,
                   int j0, int j1, double* HWY_RESTRICT e, double* HWY_RESTRICT acc) {
  const std::size_t lanes = hn::Lanes(d);
  for (int j = j0; j < j1; j += static_cast<int>(lanes)) {
    GenericKernels(d, s, xi, xs + j, m, l, e);
    const auto mask = hn::FirstN(d, static_cast<std::size_t>(j1 - j));
    for (int k = 0; k < s.nh; ++k) {
      const std::size_t o = static_cast<std::size_t>(k) * lanes;
      hn::Store(hn::Add(hn::Load(d, acc + o), hn::IfThenElseZero(mask, hn::Load(d, e + o))), d,
                acc + o);
    }
  }
}

// What a rows loop computes: pair sums (pair_rows), C1 rows (c1_rows),
// table rows (table_rows), or table rows for all n values and C1 from the
// same kernels (table_and_c1; C1 into c1).
enum class Rows { pairs, c1, table, table_c1 };

void C1FromTable(const KernelSpec& s, const double* table, const std::size_t* tri, int n, double* c1);

void GenericRows(const KernelSpec& s, const double* x, int n, int m, int l, int ib, int ie, Rows what,
                 const std::size_t* tri, double* out, double* c1) {
  const DF d;
  const std::size_t lanes = hn::Lanes(d);
  const std::size_t nhN = static_cast<std::size_t>(s.nh) * lanes;
  auto buf = allocate_aligned<double>(3 * nhN);
  double* e = buf.get();
  double* row = e + nhN;
  double* tot = row + nhN;
  std::fill(tot, tot + nhN, 0.0);
  for (int i = ib; i < ie; ++i) {
    if (what == Rows::table || what == Rows::table_c1) {
      for (int lo0 = 0; lo0 < i; lo0 += static_cast<int>(lanes)) {
        GenericKernels(d, s, x + i, x + lo0, 1, 1, e);
        const int valid = std::min(static_cast<int>(lanes), i - lo0);
        for (int t = 0; t < valid; ++t) {
          double* entry = out + tri[i] + static_cast<std::size_t>(lo0 + t) * s.width;
          for (int k = 0; k < std::min(s.nh, s.width); ++k) entry[k] = e[static_cast<std::size_t>(k) * lanes + t];
          for (int k = s.nh; k < s.width; ++k) entry[k] = 1.0;
        }
      }
      continue;
    }
    std::fill(row, row + nhN, 0.0);
    if (what == Rows::c1) {
      GenericRowSum(d, s, x + i, x, 1, 1, 0, n, e, row);
      ReduceLanes(lanes, s.nh, s.nhp, row, out + static_cast<std::size_t>(i) * s.nhp);
    } else {
      GenericRowSum(d, s, x + i, x, m, l, i + 1, n, e, row);
      for (std::size_t o = 0; o < nhN; o += lanes)
        hn::Store(hn::Add(hn::Load(d, tot + o), hn::Load(d, row + o)), d, tot + o);
    }
  }
  if (what == Rows::pairs) ReduceLanes(lanes, s.nh, s.nhp, tot, out);
  if (what == Rows::table_c1) C1FromTable(s, out, tri, n, c1);
}

// ---------------------------------------------------------------------------
// Specialised rows loops: kNh bandwidths. The squaring stride (0, 1 or 2)
// stays a run-time value: compiling it in as well tripled these loops'
// instantiations, the bulk of the build, for no measurable gain.

template <int kNh, Kernel kKer>
struct Bands {
  VF p[kNh];
  int root[kNh];  // 1 where the kernel is exponentiated (every k without squarings)
  int stride;
  int squarings;
  bool share;  // Cauchy: KernelSpec::share_division
  Bands(DF d, const KernelSpec& s) : stride(s.stride), squarings(s.squarings), share(s.share_division) {
    for (int k = 0; k < kNh; ++k) {
      p[k] = hn::Set(d, s.param[k]);
      root[k] = s.stride == 0 || s.root[k];
    }
  }
};

// The kernels of GenericKernels, into registers.
template <int kNh, Kernel kKer>
HWY_INLINE void FixedKernels(DF d, const Bands<kNh, kKer>& b, const double* xi, const double* xs,
                             int m, int l, VF* HWY_RESTRICT e) {
  if constexpr (kKer == Kernel::cauchy) {
    const VF one = hn::Set(d, 1.0);
    VF prod[kNh];
    const VF diff0 = hn::Sub(hn::Set(d, xi[0]), hn::LoadU(d, xs));
    const VF sq0 = hn::Mul(diff0, diff0);
#pragma GCC unroll 8
    for (int k = 0; k < kNh; ++k) prod[k] = hn::MulAdd(sq0, b.p[k], one);
    for (int c = 1; c < m; ++c) {
      const VF diff = hn::Sub(hn::Set(d, xi[c * l]), hn::LoadU(d, xs + c * l));
      const VF sq = hn::Mul(diff, diff);
#pragma GCC unroll 8
      for (int k = 0; k < kNh; ++k) prod[k] = hn::Mul(prod[k], hn::MulAdd(sq, b.p[k], one));
    }
    int k = 0;
    if (b.share) {  // two bandwidths, one division: 1/a = b / (a b)
#pragma GCC unroll 4
      for (; k + 1 < kNh; k += 2) {
        const VF r = hn::Div(one, hn::Mul(prod[k], prod[k + 1]));
        e[k] = hn::Mul(r, prod[k + 1]);
        e[k + 1] = hn::Mul(r, prod[k]);
      }
    }
#pragma GCC unroll 8
    for (; k < kNh; ++k) e[k] = hn::Div(one, prod[k]);
  } else {
    VF dist = hn::Zero(d);
    for (int c = 0; c < m; ++c) {
      const VF diff = hn::Sub(hn::Set(d, xi[c * l]), hn::LoadU(d, xs + c * l));
      dist = hn::Add(dist, kKer == Kernel::gauss ? hn::Mul(diff, diff) : hn::Abs(diff));
    }
#pragma GCC unroll 8
    for (int k = 0; k < kNh; ++k) {
      if (k == 0 || b.root[k]) {
        e[k] = ExpNonPositive(d, hn::Mul(dist, b.p[k]));
      } else {  // the roots come first, so k - stride >= 0
        // Two indices fixed at compile time, not e[k - stride]: e stays in
        // registers.
        const VF from = k >= 2 && b.stride == 2 ? e[k - 2] : e[k - 1];
        VF t = hn::Mul(from, from);  // squarings is 1 to kMaxSquarings (4)
        if (b.squarings > 1) t = hn::Mul(t, t);
        if (b.squarings > 2) t = hn::Mul(t, t);
        if (b.squarings > 3) t = hn::Mul(t, t);
        e[k] = t;
      }
    }
  }
}

// (The last vector masked in the same loop: one copy of the kernels' code.)
template <int kNh, Kernel kKer>
HWY_INLINE void FixedRowSum(DF d, const Bands<kNh, kKer>& b, const double* xi, const double* xs,
                            int m, int l, int j0, int j1, VF* HWY_RESTRICT acc) {
  const int lanes = static_cast<int>(hn::Lanes(d));
  VF e[kNh];
  for (int j = j0; j < j1; j += lanes) {
    FixedKernels(d, b, xi, xs + j, m, l, e);
    if (j + lanes <= j1) {
#pragma GCC unroll 8
      for (int k = 0; k < kNh; ++k) acc[k] = hn::Add(acc[k], e[k]);
    } else {
      const auto mask = hn::FirstN(d, static_cast<std::size_t>(j1 - j));
#pragma GCC unroll 8
      for (int k = 0; k < kNh; ++k) acc[k] = hn::Add(acc[k], hn::IfThenElseZero(mask, e[k]));
    }
  }
}

template <int kNh>
HWY_INLINE void StoreSums(DF d, const VF* acc, int nhp, double* out) {
  HWY_ALIGN double spill[kNh * HWY_MAX_BYTES / sizeof(double)];
  const std::size_t lanes = hn::Lanes(d);
  for (int k = 0; k < kNh; ++k) hn::Store(acc[k], d, spill + k * lanes);
  ReduceLanes(lanes, kNh, nhp, spill, out);
}

// Table rows hi in [ib, ie) (see table_rows); with kSums, also C1 for all
// n values (ib = 0, ie = n), summed as the kernels are formed: each pair is
// added to its row (in vector lanes) and to its column (col, bandwidth-major),
// instead of a second pass over the table.
template <int kNh, Kernel kKer, bool kSums>
void FixedTable(const KernelSpec& s, const double* x, int n, int ib, int ie, const std::size_t* tri,
                double* out, double* c1) {
  const DF d;
  const std::size_t lanes = hn::Lanes(d);
  const Bands<kNh, kKer> b(d, s);
  const std::size_t cs = (static_cast<std::size_t>(n) + 2 * lanes) / lanes * lanes;
  AlignedArray<double> col;
  if constexpr (kSums) {
    col = allocate_aligned<double>(kNh * cs);
    std::fill(col.get(), col.get() + kNh * cs, 0.0);
  }
  HWY_ALIGN double spill[kNh * HWY_MAX_BYTES / sizeof(double)];
  for (int i = ib; i < ie; ++i) {
    VF row[kNh];
    for (int k = 0; k < kNh; ++k) row[k] = hn::Zero(d);
    // The entries (i, lo0 ...) from their kernels e (and their sums).
    const auto write = [&](int lo0, VF* e) HWY_ATTR {
      const int valid = std::min(static_cast<int>(lanes), i - lo0);
      if constexpr (kSums) {
        if (valid < static_cast<int>(lanes)) {
          const auto mask = hn::FirstN(d, static_cast<std::size_t>(valid));
          for (int k = 0; k < kNh; ++k) e[k] = hn::IfThenElseZero(mask, e[k]);
        }
#pragma GCC unroll 8
        for (int k = 0; k < kNh; ++k) {
          row[k] = hn::Add(row[k], e[k]);
          double* c = col.get() + k * cs + lo0;
          hn::Store(hn::Add(hn::Load(d, c), e[k]), d, c);
        }
      }
      if constexpr (kNh >= 4) {
        if (lanes == 4 && valid == 4 && s.width % 4 == 0) {  // four whole entries: transposes
          double* entries = out + tri[i] + static_cast<std::size_t>(lo0) * s.width;
          if (s.width == 4) {
            hn::StoreInterleaved4(e[0], e[1], e[2], e[3], d, entries);
            return;
          }
          // Wider entries: each group of four bandwidths (padding lanes 1)
          // transposed through L1, then one vector per entry.
          const VF pad = hn::Set(d, 1.0);
          for (int g = 0; g < s.width; g += 4) {
            const auto band = [&](int k) HWY_ATTR { return k < kNh ? e[k] : pad; };
            hn::StoreInterleaved4(band(g), band(g + 1), band(g + 2), band(g + 3), d, spill);
            for (int t = 0; t < 4; ++t)
              hn::Store(hn::Load(d, spill + 4 * t), d, entries + static_cast<std::size_t>(t) * s.width + g);
          }
          return;
        }
      }
      for (int k = 0; k < kNh; ++k) hn::Store(e[k], d, spill + k * lanes);
      for (int t = 0; t < valid; ++t) {
        double* entry = out + tri[i] + static_cast<std::size_t>(lo0 + t) * s.width;
        for (int k = 0; k < std::min(kNh, s.width); ++k) entry[k] = spill[k * lanes + t];
        for (int k = kNh; k < s.width; ++k) entry[k] = 1.0;
      }
    };
    // Two vectors' kernels formed before either is written, so that two
    // exponentials' dependency chains interleave (the Cauchy kernel's
    // divisions gain nothing and its registers would spill).
    int lo0 = 0;
    for (; kKer != Kernel::cauchy && lo0 + static_cast<int>(lanes) < i; lo0 += 2 * static_cast<int>(lanes)) {
      VF e0[kNh], e1[kNh];
      FixedKernels(d, b, x + i, x + lo0, 1, 1, e0);
      FixedKernels(d, b, x + i, x + lo0 + lanes, 1, 1, e1);
      write(lo0, e0);
      write(lo0 + static_cast<int>(lanes), e1);
    }
    for (; lo0 < i; lo0 += static_cast<int>(lanes)) {
      VF e[kNh];
      FixedKernels(d, b, x + i, x + lo0, 1, 1, e);
      write(lo0, e);
    }
    if constexpr (kSums) StoreSums<kNh>(d, row, s.nhp, c1 + static_cast<std::size_t>(i) * s.nhp);
  }
  if constexpr (kSums) {  // row part (j < a), then column part (j > a), then K(0) = 1
    for (int a = 0; a < n; ++a) {
      double* c = c1 + static_cast<std::size_t>(a) * s.nhp;
      for (int k = 0; k < kNh; ++k) c[k] = (c[k] + col[k * cs + a] + 1.0) / n;
      for (int k = kNh; k < s.nhp; ++k) c[k] = 1.0;
    }
  }
}

template <int kNh, Kernel kKer>
void FixedRows(const KernelSpec& s, const double* x, int n, int m, int l, int ib, int ie, Rows what,
               const std::size_t* tri, double* out, double* c1) {
  if (what == Rows::table) return FixedTable<kNh, kKer, false>(s, x, n, ib, ie, tri, out, nullptr);
  if (what == Rows::table_c1) return FixedTable<kNh, kKer, true>(s, x, n, ib, ie, tri, out, c1);
  const DF d;
  const Bands<kNh, kKer> b(d, s);
  VF tot[kNh], row[kNh];
  for (int k = 0; k < kNh; ++k) tot[k] = hn::Zero(d);
  for (int i = ib; i < ie; ++i) {
    for (int k = 0; k < kNh; ++k) row[k] = hn::Zero(d);
    // C1: one coordinate, every j; pairs: j > i. One call, so that the
    // kernels are compiled once.
    const bool c1_row = what == Rows::c1;
    FixedRowSum(d, b, x + i, x, c1_row ? 1 : m, c1_row ? 1 : l, c1_row ? 0 : i + 1, n, row);
    if (c1_row) {
      StoreSums<kNh>(d, row, s.nhp, out + static_cast<std::size_t>(i) * s.nhp);
    } else {
      for (int k = 0; k < kNh; ++k) tot[k] = hn::Add(tot[k], row[k]);
    }
  }
  if (what == Rows::pairs) StoreSums<kNh>(d, tot, s.nhp, out);
}

using RowsFn = void (*)(const KernelSpec&, const double*, int, int, int, int, int, Rows,
                        const std::size_t*, double*, double*);

template <int kNh>
RowsFn FixedRowsFor(const KernelSpec& s) {
  switch (s.ker) {
    case Kernel::cauchy: return &FixedRows<kNh, Kernel::cauchy>;
    case Kernel::gauss: return &FixedRows<kNh, Kernel::gauss>;
    case Kernel::doubexp: return &FixedRows<kNh, Kernel::doubexp>;
  }
  return nullptr;
}

#if !SPECIALISED_LOOPS
RowsFn RowsFor(const KernelSpec&) { return &GenericRows; }
#else
RowsFn RowsFor(const KernelSpec& s) {
  const RowsFn f = ForBands<RowsFn>(s.nh, [&](auto nh) { return FixedRowsFor<nh()>(s); });
  return f != nullptr ? f : &GenericRows;
}
#endif

// Entries hold the first width bandwidths only (a root table: the roots), so
// the others are not formed.
void TableRowsImpl(const KernelSpec& s, const double* x, int hi_begin, int hi_end,
                   const std::size_t* tri, double* table) {
  KernelSpec stored = s;
  stored.nh = std::min(s.nh, s.width);
  RowsFor(stored)(stored, x, 0, 1, 1, hi_begin, hi_end, Rows::table, tri, table, nullptr);
}

void TableAndC1Impl(const KernelSpec& s, const double* x, int n, const std::size_t* tri, double* table,
                    double* c1) {
  RowsFor(s)(s, x, n, 1, 1, 0, n, Rows::table_c1, tri, table, c1);
}

void C1RowsImpl(const KernelSpec& s, const double* x, int n, int a_begin, int a_end, double* c1) {
  RowsFor(s)(s, x, n, 1, 1, a_begin, a_end, Rows::c1, nullptr, c1, nullptr);
  for (int a = a_begin; a < a_end; ++a) {
    double* out = c1 + static_cast<std::size_t>(a) * s.nhp;
    for (int k = 0; k < s.nh; ++k) out[k] /= n;
    for (int k = s.nh; k < s.nhp; ++k) out[k] = 1.0;
  }
}

void PairRowsImpl(const KernelSpec& s, const double* x1, int nvec, int m, int l, int i_begin,
                  int i_end, double* S) {
  RowsFor(s)(s, x1, nvec, m, l, i_begin, i_end, Rows::pairs, nullptr, S, nullptr);
}

// C1 in a second pass over the table (the generic loops).
void C1FromTable(const KernelSpec& s, const double* table, const std::size_t* tri, int n, double* c1) {
  const DF d;
  const std::size_t lanes = hn::Lanes(d);
  const std::size_t width = static_cast<std::size_t>(s.width), nhp = static_cast<std::size_t>(s.nhp);
  const bool extras = s.width < s.nh;
  const VF one = hn::Set(d, 1.0);
  const VF inv_n = hn::Set(d, 1.0 / n);
  for (int a = 0; a < n; ++a) {
    double* out = c1 + static_cast<std::size_t>(a) * nhp;
    for (std::size_t o = 0; o < width; o += lanes) {
      const bool last = extras && o + lanes == width;
      VF acc = hn::Zero(d), acc_x = hn::Zero(d);
      const auto add = [&](const double* e) HWY_ATTR {
        const VF v = hn::Load(d, e);
        acc = hn::Add(acc, v);
        if (last) acc_x = hn::Add(acc_x, Squared(v, s.squarings));
      };
      const double* own = table + tri[a] + o;  // j < a: row a, contiguous
      for (int j = 0; j < a; ++j) add(own + static_cast<std::size_t>(j) * width);
      acc = hn::Add(acc, one);  // j = a: K(0) = 1
      acc_x = hn::Add(acc_x, one);
      for (int j = a + 1; j < n; ++j) add(table + tri[j] + static_cast<std::size_t>(a) * width + o);
      hn::Store(hn::Mul(acc, inv_n), d, out + o);
      if (last) StoreExtras(d, s, hn::Mul(acc_x, inv_n), out);
    }
    for (int k = s.nh; k < s.nhp; ++k) out[k] = 1.0;
  }
}

}  // namespace testcore::fast::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
