// fast_kernels-inl.h: the kernel loops of fast_kernels.h for one instruction
// set, included once by each fast_kernels_<target>.cpp, which names the
// target that Highway's static dispatch compiles for (HWY_BASELINE_TARGETS)
// and the table that exports its loops (ORVITH_KERNEL_TABLE).
// Everything here lives in testcore::fast::HWY_NAMESPACE (N_AVX2, ...) and
// is compiled under that target's attributes only, so nothing outside the
// namespace (library templates included) needs the wider instructions. The
// target's loops are exported as one KernelTable, see fast_dispatch.h.
// Exponentials come from Highway's vectorised Exp (hwy/contrib/math, within
// 1 ulp); each lane is computed on its own, so a value never depends on its
// neighbours in a vector or on where a loop starts.
//
// Two kinds of loops: generic ones for any number of bandwidths, staging
// kernel values in memory, and specialised ones with the number of
// bandwidths (up to 8), the squaring stride and, on the table
// path, M and the vectors per lane row fixed at compile time, so that
// kernel values and sums stay in registers. Both give the same kind of
// result; the specialised ones are several times faster.
#if !defined(HWY_BASELINE_TARGETS) || !defined(ORVITH_KERNEL_TABLE)
#error "include from a fast_kernels_<target>.cpp, which names its target and table"
#endif
#define HWY_COMPILE_ONLY_STATIC 1
#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include <algorithm>
#include <type_traits>

#include "testcore/fast_dispatch.h"
#include "testcore/fast_kernels.h"
#include "testcore/fast_storage.h"

HWY_BEFORE_NAMESPACE();
namespace testcore::fast::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<double>;
using VF = hn::Vec<DF>;
using DI = hn::ScalableTag<std::int32_t>;

// Old instruction sets (before AVX2 on x86, and the scalar emulation) take
// the generic loops: the specialised ones cost much compile time per target
// and matter where the speed is wanted.
#if HWY_TARGET == HWY_EMU128 || HWY_TARGET == HWY_SCALAR || (HWY_ARCH_X86 && HWY_TARGET > HWY_AVX2)
#define SPECIALISED_LOOPS 0
#else
#define SPECIALISED_LOOPS 1
#endif

// pick(std::integral_constant<int, nh>()) for the numbers of bandwidths the
// specialised loops take, 1 to 8; null beyond.
template <class Fn, class Pick>
Fn ForBands(int nh, Pick pick) {
  switch (nh) {
    case 1: return pick(std::integral_constant<int, 1>());
    case 2: return pick(std::integral_constant<int, 2>());
    case 3: return pick(std::integral_constant<int, 3>());
    case 4: return pick(std::integral_constant<int, 4>());
    case 5: return pick(std::integral_constant<int, 5>());
    case 6: return pick(std::integral_constant<int, 6>());
    case 7: return pick(std::integral_constant<int, 7>());
    case 8: return pick(std::integral_constant<int, 8>());
    default: return nullptr;
  }
}

std::size_t LanesImpl() { return hn::Lanes(DF()); }

// exp(x) for x <= 0 (NaN not expected; x at or below -708 gives 0 where the
// true value is below 2^-1020). Highway's Exp with its range reduction and
// polynomial, but the multiple q of ln 2 is rounded by adding and removing
// 1.5 * 2^52, and 2^q applied by adding q to the exponent field, instead of
// round trips through 32- and 64-bit integers and two multiplications.
// Measured on the development machine (Zen 2, AVX2): 1.8 ns a value against
// 2.8 for Exp, and the kernel loops spend most of their time here; within
// 1 ulp of std::exp over (-708, 0] like Exp, 2 without FMA (fast_kernels_test).
HWY_INLINE VF ExpNonPositive(DF d, VF x) {
  const hn::RebindToSigned<DF> di;
  const VF kShifter = hn::Set(d, 6755399441055744.0);  // 1.5 * 2^52
  const VF shifted = hn::MulAdd(x, hn::Set(d, 1.442695040888963407359924681), kShifter);
  const VF q = hn::Sub(shifted, kShifter);  // round(x / ln 2), exactly
  // Cody-Waite reduction with Highway's constants: r = x - q ln 2.
  VF r = hn::MulAdd(q, hn::Set(d, -0.6931471805596629565116018), x);
  r = hn::MulAdd(q, hn::Set(d, -0.28235290563031577122588448175e-12), r);
  const VF poly = hn::impl::Estrin(
      r, hn::Set(d, +0.5), hn::Set(d, +0.166666666666666851703837), hn::Set(d, +0.0416666666666665047591422),
      hn::Set(d, +0.00833333333331652721664984), hn::Set(d, +0.00138888888889774492207962),
      hn::Set(d, +0.000198412698960509205564975), hn::Set(d, +2.4801587159235472998791e-5),
      hn::Set(d, +2.75572362911928827629423e-6), hn::Set(d, +2.75573911234900471893338e-7),
      hn::Set(d, +2.51112930892876518610661e-8), hn::Set(d, +2.08860621107283687536341e-9));
  const VF er = hn::Add(hn::MulAdd(poly, hn::Mul(r, r), r), hn::Set(d, 1.0));  // e^r in [0.7, 1.42]
  // q sits in the low bits of `shifted`; moved to the exponent field it scales by 2^q.
  const auto scale = hn::ShiftLeft<52>(hn::BitCast(di, shifted));
  const VF y = hn::BitCast(d, hn::Add(hn::BitCast(di, er), scale));
  return hn::IfThenElseZero(hn::Gt(x, hn::Set(d, -708.0)), y);
}

void ExpNonPositiveImpl(const double* x, double* y, std::size_t n) {
  const DF d;
  const std::size_t N = hn::Lanes(d);
  HWY_ALIGN double in[HWY_MAX_BYTES / sizeof(double)], out[HWY_MAX_BYTES / sizeof(double)];
  for (std::size_t i = 0; i < n; i += N) {
    const std::size_t m = std::min(N, n - i);
    for (std::size_t t = 0; t < N; ++t) in[t] = t < m ? x[i + t] : 0.0;
    hn::Store(ExpNonPositive(d, hn::Load(d, in)), d, out);
    std::copy(out, out + m, y + i);
  }
}

// out[k] = sum of the lanes of acc[k * N ...], lane 0 first; padding lanes get 0.
HWY_INLINE void ReduceLanes(std::size_t N, int nh, int nhp, const double* acc, double* out) {
  for (int k = 0; k < nhp; ++k) out[k] = 0.0;
  for (int k = 0; k < nh; ++k) {
    double sum = 0.0;
    for (std::size_t i = 0; i < N; ++i) sum += acc[static_cast<std::size_t>(k) * N + i];
    out[k] = sum;
  }
}

// v squared q times, 1 <= q <= 4.
HWY_INLINE VF Squared(VF v, int q) {
  v = hn::Mul(v, v);
  if (q > 1) v = hn::Mul(v, v);
  if (q > 2) v = hn::Mul(v, v);
  if (q > 3) v = hn::Mul(v, v);
  return v;
}

// Bandwidths from s.width on, formed from the last vector of an entry (see
// table_rows): out[k] = lane k - stride - (width - N) of `last`.
HWY_INLINE void StoreExtras(DF d, const KernelSpec& s, VF last, double* out) {
  const std::size_t N = hn::Lanes(d);
  HWY_ALIGN double lanes[HWY_MAX_BYTES / sizeof(double)];
  hn::Store(last, d, lanes);
  for (int k = s.width; k < s.nh; ++k) out[k] = lanes[k - s.stride - (s.width - static_cast<int>(N))];
}

// The table entry of the pair (lo, hi), lo < hi, in entries. Row hi starts
// at hi (hi + 1) / 2 and has room for lo = hi (never written or read): the
// row start then grows at least as fast as lo, which lets a pair's offset be
// found without knowing which of the two is the larger (RowKeys).
HWY_INLINE std::size_t TriangleRow(std::size_t hi, std::size_t lo) { return hi * (hi + 1) / 2 + lo; }

// ---------------------------------------------------------------------------
// Generic loops.

// Kernels between the point (xi[0], xi[l], ...) and the N points starting at
// xs (coordinates xs[c l]) into e[k * N ...]. Coordinate distances are summed
// in coordinate order, as the reference does.
HWY_INLINE void GenericKernels(DF d, const KernelSpec& s, const double* xi, const double* xs, int m,
                               int l, double* HWY_RESTRICT e) {
  const std::size_t N = hn::Lanes(d);
  const VF one = hn::Set(d, 1.0);
  if (s.ker == Kernel::cauchy) {  // 1 / prod_c (d_c^2 param + 1): one division per bandwidth
    for (int k = 0; k < s.nh; ++k) hn::Store(one, d, e + static_cast<std::size_t>(k) * N);
    for (int c = 0; c < m; ++c) {
      const VF diff = hn::Sub(hn::Set(d, xi[c * l]), hn::LoadU(d, xs + c * l));
      const VF sq = hn::Mul(diff, diff);
      for (int k = 0; k < s.nh; ++k) {
        double* ek = e + static_cast<std::size_t>(k) * N;
        hn::Store(hn::Mul(hn::Load(d, ek), hn::MulAdd(sq, hn::Set(d, s.param[k]), one)), d, ek);
      }
    }
    for (int k = 0; k < s.nh; ++k) {
      double* ek = e + static_cast<std::size_t>(k) * N;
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
      ek = hn::Load(d, e + static_cast<std::size_t>(k - s.stride) * N);
      for (int q = 0; q < s.squarings; ++q) ek = hn::Mul(ek, ek);
    }
    hn::Store(ek, d, e + static_cast<std::size_t>(k) * N);
  }
}

// acc[k] += sum over j in [j0, j1) of the kernel between xi and xs + j.
void GenericRowSum(DF d, const KernelSpec& s, const double* xi, const double* xs, int m, int l,
                   int j0, int j1, double* HWY_RESTRICT e, double* HWY_RESTRICT acc) {
  const std::size_t N = hn::Lanes(d);
  for (int j = j0; j < j1; j += static_cast<int>(N)) {
    GenericKernels(d, s, xi, xs + j, m, l, e);
    const auto mask = hn::FirstN(d, static_cast<std::size_t>(j1 - j));
    for (int k = 0; k < s.nh; ++k) {
      const std::size_t o = static_cast<std::size_t>(k) * N;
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
  const std::size_t N = hn::Lanes(d);
  const std::size_t nhN = static_cast<std::size_t>(s.nh) * N;
  auto buf = allocate_aligned<double>(3 * nhN);
  double* e = buf.get();
  double* row = e + nhN;
  double* tot = row + nhN;
  std::fill(tot, tot + nhN, 0.0);
  for (int i = ib; i < ie; ++i) {
    if (what == Rows::table || what == Rows::table_c1) {
      for (int lo0 = 0; lo0 < i; lo0 += static_cast<int>(N)) {
        GenericKernels(d, s, x + i, x + lo0, 1, 1, e);
        const int valid = std::min(static_cast<int>(N), i - lo0);
        for (int t = 0; t < valid; ++t) {
          double* entry = out + tri[i] + static_cast<std::size_t>(lo0 + t) * s.width;
          for (int k = 0; k < std::min(s.nh, s.width); ++k) entry[k] = e[static_cast<std::size_t>(k) * N + t];
          for (int k = s.nh; k < s.width; ++k) entry[k] = 1.0;
        }
      }
      continue;
    }
    std::fill(row, row + nhN, 0.0);
    if (what == Rows::c1) {
      GenericRowSum(d, s, x + i, x, 1, 1, 0, n, e, row);
      ReduceLanes(N, s.nh, s.nhp, row, out + static_cast<std::size_t>(i) * s.nhp);
    } else {
      GenericRowSum(d, s, x + i, x, m, l, i + 1, n, e, row);
      for (std::size_t o = 0; o < nhN; o += N)
        hn::Store(hn::Add(hn::Load(d, tot + o), hn::Load(d, row + o)), d, tot + o);
    }
  }
  if (what == Rows::pairs) ReduceLanes(N, s.nh, s.nhp, tot, out);
  if (what == Rows::table_c1) C1FromTable(s, out, tri, n, c1);
}

// ---------------------------------------------------------------------------
// Specialised rows loops: kNh bandwidths, squaring stride kS (0: none).

template <int kNh, int kS, Kernel kKer>
struct Bands {
  VF p[kNh];
  int root[kNh];
  int squarings;
  bool share;  // Cauchy: KernelSpec::share_division
  Bands(DF d, const KernelSpec& s) : squarings(s.squarings), share(s.share_division) {
    for (int k = 0; k < kNh; ++k) {
      p[k] = hn::Set(d, s.param[k]);
      root[k] = kS == 0 || s.root[k];
    }
  }
};

// The kernels of GenericKernels, into registers.
template <int kNh, int kS, Kernel kKer>
HWY_INLINE void FixedKernels(DF d, const Bands<kNh, kS, kKer>& b, const double* xi, const double* xs,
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
      if (kS == 0 || k < kS || b.root[k]) {
        e[k] = ExpNonPositive(d, hn::Mul(dist, b.p[k]));
      } else {
        VF t = hn::Mul(e[k - kS], e[k - kS]);  // squarings is 1 to kMaxSquarings (4)
        if (b.squarings > 1) t = hn::Mul(t, t);
        if (b.squarings > 2) t = hn::Mul(t, t);
        if (b.squarings > 3) t = hn::Mul(t, t);
        e[k] = t;
      }
    }
  }
}

template <int kNh, int kS, Kernel kKer>
HWY_INLINE void FixedRowSum(DF d, const Bands<kNh, kS, kKer>& b, const double* xi, const double* xs,
                            int m, int l, int j0, int j1, VF* HWY_RESTRICT acc) {
  const int N = static_cast<int>(hn::Lanes(d));
  int j = j0;
  VF e[kNh];
  for (; j + N <= j1; j += N) {
    FixedKernels(d, b, xi, xs + j, m, l, e);
#pragma GCC unroll 8
    for (int k = 0; k < kNh; ++k) acc[k] = hn::Add(acc[k], e[k]);
  }
  if (j < j1) {
    const auto mask = hn::FirstN(d, static_cast<std::size_t>(j1 - j));
    FixedKernels(d, b, xi, xs + j, m, l, e);
#pragma GCC unroll 8
    for (int k = 0; k < kNh; ++k) acc[k] = hn::Add(acc[k], hn::IfThenElseZero(mask, e[k]));
  }
}

template <int kNh>
HWY_INLINE void StoreSums(DF d, const VF* acc, int nhp, double* out) {
  HWY_ALIGN double lanes[kNh * HWY_MAX_BYTES / sizeof(double)];
  const std::size_t N = hn::Lanes(d);
  for (int k = 0; k < kNh; ++k) hn::Store(acc[k], d, lanes + k * N);
  ReduceLanes(N, kNh, nhp, lanes, out);
}

// Table rows hi in [ib, ie) (see table_rows); with kSums, also C1 for all
// n values (ib = 0, ie = n), summed as the kernels are formed: each pair is
// added to its row (in vector lanes) and to its column (col, bandwidth-major),
// instead of a second pass over the table.
template <int kNh, int kS, Kernel kKer, bool kSums>
void FixedTable(const KernelSpec& s, const double* x, int n, int ib, int ie, const std::size_t* tri,
                double* out, double* c1) {
  const DF d;
  const std::size_t N = hn::Lanes(d);
  const Bands<kNh, kS, kKer> b(d, s);
  const std::size_t cs = (static_cast<std::size_t>(n) + 2 * N) / N * N;
  AlignedArray<double> col;
  if constexpr (kSums) {
    col = allocate_aligned<double>(kNh * cs);
    std::fill(col.get(), col.get() + kNh * cs, 0.0);
  }
  HWY_ALIGN double lanes[kNh * HWY_MAX_BYTES / sizeof(double)];
  for (int i = ib; i < ie; ++i) {
    VF row[kNh];
    for (int k = 0; k < kNh; ++k) row[k] = hn::Zero(d);
    // The entries (i, lo0 ...) from their kernels e (and their sums).
    const auto write = [&](int lo0, VF* e) HWY_ATTR {
      const int valid = std::min(static_cast<int>(N), i - lo0);
      if constexpr (kSums) {
        if (valid < static_cast<int>(N)) {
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
        if (N == 4 && valid == 4 && s.width % 4 == 0) {  // four whole entries: transposes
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
            hn::StoreInterleaved4(band(g), band(g + 1), band(g + 2), band(g + 3), d, lanes);
            for (int t = 0; t < 4; ++t)
              hn::Store(hn::Load(d, lanes + 4 * t), d, entries + static_cast<std::size_t>(t) * s.width + g);
          }
          return;
        }
      }
      for (int k = 0; k < kNh; ++k) hn::Store(e[k], d, lanes + k * N);
      for (int t = 0; t < valid; ++t) {
        double* entry = out + tri[i] + static_cast<std::size_t>(lo0 + t) * s.width;
        for (int k = 0; k < std::min(kNh, s.width); ++k) entry[k] = lanes[k * N + t];
        for (int k = kNh; k < s.width; ++k) entry[k] = 1.0;
      }
    };
    // Two vectors' kernels formed before either is written, so that two
    // exponentials' dependency chains interleave (the Cauchy kernel's
    // divisions gain nothing and its registers would spill).
    int lo0 = 0;
    for (; kKer != Kernel::cauchy && lo0 + static_cast<int>(N) < i; lo0 += 2 * static_cast<int>(N)) {
      VF e0[kNh], e1[kNh];
      FixedKernels(d, b, x + i, x + lo0, 1, 1, e0);
      FixedKernels(d, b, x + i, x + lo0 + N, 1, 1, e1);
      write(lo0, e0);
      write(lo0 + static_cast<int>(N), e1);
    }
    for (; lo0 < i; lo0 += static_cast<int>(N)) {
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

template <int kNh, int kS, Kernel kKer>
void FixedRows(const KernelSpec& s, const double* x, int n, int m, int l, int ib, int ie, Rows what,
               const std::size_t* tri, double* out, double* c1) {
  if (what == Rows::table) return FixedTable<kNh, kS, kKer, false>(s, x, n, ib, ie, tri, out, nullptr);
  if (what == Rows::table_c1) return FixedTable<kNh, kS, kKer, true>(s, x, n, ib, ie, tri, out, c1);
  const DF d;
  const Bands<kNh, kS, kKer> b(d, s);
  VF tot[kNh], row[kNh];
  for (int k = 0; k < kNh; ++k) tot[k] = hn::Zero(d);
  for (int i = ib; i < ie; ++i) {
    for (int k = 0; k < kNh; ++k) row[k] = hn::Zero(d);
    if (what == Rows::c1) {
      FixedRowSum(d, b, x + i, x, 1, 1, 0, n, row);
      StoreSums<kNh>(d, row, s.nhp, out + static_cast<std::size_t>(i) * s.nhp);
    } else {
      FixedRowSum(d, b, x + i, x, m, l, i + 1, n, row);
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
    case Kernel::cauchy: return &FixedRows<kNh, 0, Kernel::cauchy>;
    case Kernel::gauss:
      return s.stride == 1 ? &FixedRows<kNh, 1, Kernel::gauss>
           : s.stride == 2 ? &FixedRows<kNh, 2, Kernel::gauss>
                           : &FixedRows<kNh, 0, Kernel::gauss>;
    case Kernel::doubexp:
      return s.stride == 1 ? &FixedRows<kNh, 1, Kernel::doubexp>
           : s.stride == 2 ? &FixedRows<kNh, 2, Kernel::doubexp>
                           : &FixedRows<kNh, 0, Kernel::doubexp>;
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

void TableRowsImpl(const KernelSpec& s, const double* x, int hi_begin, int hi_end,
                   const std::size_t* tri, double* table) {
  RowsFor(s)(s, x, 0, 1, 1, hi_begin, hi_end, Rows::table, tri, table, nullptr);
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
  const std::size_t N = hn::Lanes(d);
  const std::size_t width = static_cast<std::size_t>(s.width), nhp = static_cast<std::size_t>(s.nhp);
  const bool extras = s.width < s.nh;
  const VF one = hn::Set(d, 1.0);
  const VF inv_n = hn::Set(d, 1.0 / n);
  for (int a = 0; a < n; ++a) {
    double* out = c1 + static_cast<std::size_t>(a) * nhp;
    for (std::size_t o = 0; o < width; o += N) {
      const bool last = extras && o + N == width;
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

// ---------------------------------------------------------------------------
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
// gets its own, for any nh up to kNh (the generic instance).
template <int kNh, int kS, int kQ>
void FactorDiagonals(const KernelSpec& s, const double* x1, const double* U, const double* W,
                     std::size_t stride, int nvec, int m, int l, int d_begin, int d_end, double* f,
                     double* S) {
  const DF d;
  const int N = static_cast<int>(hn::Lanes(d));
  const int nh = kS > 0 ? kNh : s.nh;
  const int roots = kS > 0 ? kS : nh;
  VF tot[kNh];
  for (int k = 0; k < kNh; ++k) tot[k] = hn::Zero(d);
  const int reach = (m - 1) * l;
  // Blocks of pairs along a diagonal, so that the coordinate kernels of a
  // block stay in L1 between being formed and being multiplied.
  constexpr int kBlock = 256;
  for (int dd = d_begin; dd < d_end; ++dd) {
    const int count = nvec - dd;
    VF acc[kNh];
    for (int k = 0; k < kNh; ++k) acc[k] = hn::Zero(d);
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
          acc[k] = hn::Add(acc[k], keep(kappa[k]));
        }
      };
      int i = i0;
      for (; i + N <= i1; i += N) body(i, [](VF v) HWY_ATTR { return v; });
      if (i < i1) {
        const auto mask = hn::FirstN(d, static_cast<std::size_t>(i1 - i));
        body(i, [mask](VF v) HWY_ATTR { return hn::IfThenElseZero(mask, v); });
      }
    }
    for (int k = 0; k < kNh; ++k) tot[k] = hn::Add(tot[k], acc[k]);
  }
  HWY_ALIGN double lanes[kNh * HWY_MAX_BYTES / sizeof(double)];
  for (int k = 0; k < kNh; ++k) hn::Store(tot[k], d, lanes + k * N);
  ReduceLanes(static_cast<std::size_t>(N), nh, s.nhp, lanes, S);
}

// Loops specialised for settings whose roots are exactly the first `stride`
// bandwidths (1 or 2) and whose other bandwidths are the one `stride`
// earlier squared once or twice, every chain within kMaxSquarings (4):
// Loops::fn<kNh, kS, kQ> for the settings s, or null.
template <class Loops, int kNh>
typename Loops::Fn RootsFirstFor(int stride, int squarings) {
  if ((kNh - 1) / stride * squarings > 4) return nullptr;
  if (squarings == 1) return stride == 1 ? Loops::template fn<kNh, 1, 1> : Loops::template fn<kNh, 2, 1>;
  if (squarings == 2) return stride == 1 ? Loops::template fn<kNh, 1, 2> : Loops::template fn<kNh, 2, 2>;
  return nullptr;
}

template <class Loops>
typename Loops::Fn RootsFirstFor(const KernelSpec& s) {
  if (s.stride < 1 || s.stride > 2) return nullptr;
  for (int k = 0; k < s.nh; ++k)
    if ((s.root[k] != 0) != (k < s.stride)) return nullptr;
  using Fn = typename Loops::Fn;
  return ForBands<Fn>(s.nh, [&](auto nh) -> Fn {
    if constexpr (nh() < 2) {
      return nullptr;  // a single bandwidth is its own root
    } else {
      return RootsFirstFor<Loops, nh()>(s.stride, s.squarings);
    }
  });
}

using FactorFn = void (*)(const KernelSpec&, const double*, const double*, const double*, std::size_t,
                          int, int, int, int, int, double*, double*);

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
                         std::size_t stride, int nvec, int m, int l, int d_begin, int d_end,
                         double* f, double* S) {
  FactorFor(s)(s, x1, U, W, stride, nvec, m, l, d_begin, d_end, f, S);
}

// ---------------------------------------------------------------------------
// Gaussian on the fly along diagonals: the squared coordinate differences of
// positions t and t + dd are formed once and serve M pairs; a pair's summed
// distance is the window sum, in coordinate order as in the reference. The
// roots are exactly the first kS bandwidths; the others are squarings.
template <int kNh, int kS, int kQ>
void GaussDiagonals(const KernelSpec& s, const double* x1, int nvec, int m, int l, int d_begin,
                    int d_end, KernelScratch& scratch, double* S) {
  const DF d;
  const int N = static_cast<int>(hn::Lanes(d));
  constexpr int kBlock = 256;
  const int reach = (m - 1) * l;
  double* sq = scratch.values.reserve(static_cast<std::size_t>(kBlock + reach + 2 * N));
  VF p[kS];
  for (int k = 0; k < kS; ++k) p[k] = hn::Set(d, s.param[k]);
  VF tot[kNh];
  for (int k = 0; k < kNh; ++k) tot[k] = hn::Zero(d);
  for (int dd = d_begin; dd < d_end; ++dd) {
    const int count = nvec - dd;
    VF acc[kNh];
    for (int k = 0; k < kNh; ++k) acc[k] = hn::Zero(d);
    for (int i0 = 0; i0 < count; i0 += kBlock) {
      const int i1 = std::min(count, i0 + kBlock);
      for (int t = i0; t < i1 + reach; t += N) {
        const VF diff = hn::Sub(hn::LoadU(d, x1 + t), hn::LoadU(d, x1 + t + dd));
        hn::StoreU(hn::Mul(diff, diff), d, sq + (t - i0));
      }
      // kV vectors of pairs at once: the exponential's long dependency chain
      // is interleaved with another's instead of waiting on the processor
      // to find the next one.
      const auto body = [&](int i, auto keep, auto vectors) HWY_ATTR {
        constexpr int kV = decltype(vectors)::value;
        VF kappa[kV][kNh];
#pragma GCC unroll 2
        for (int v = 0; v < kV; ++v) {
          const double* w = sq + (i - i0) + v * N;
          VF dist = hn::Zero(d);
          for (int c = 0; c < m; ++c) dist = hn::Add(dist, hn::LoadU(d, w + c * l));
#pragma GCC unroll 8
          for (int k = 0; k < kS; ++k) kappa[v][k] = ExpNonPositive(d, hn::Mul(dist, p[k]));
        }
#pragma GCC unroll 2
        for (int v = 0; v < kV; ++v) {
#pragma GCC unroll 8
          for (int k = 0; k < kNh; ++k) {
            if (k >= kS) {
              VF t = kappa[v][k - kS];
#pragma GCC unroll 4
              for (int q = 0; q < kQ; ++q) t = hn::Mul(t, t);
              kappa[v][k] = t;
            }
            acc[k] = hn::Add(acc[k], keep(kappa[v][k]));
          }
        }
      };
      using One = std::integral_constant<int, 1>;
      using Two = std::integral_constant<int, 2>;
      int i = i0;
      for (; i + 2 * N <= i1; i += 2 * N) body(i, [](VF v) HWY_ATTR { return v; }, Two());
      for (; i + N <= i1; i += N) body(i, [](VF v) HWY_ATTR { return v; }, One());
      if (i < i1) {
        const auto mask = hn::FirstN(d, static_cast<std::size_t>(i1 - i));
        body(i, [mask](VF v) HWY_ATTR { return hn::IfThenElseZero(mask, v); }, One());
      }
    }
    for (int k = 0; k < kNh; ++k) tot[k] = hn::Add(tot[k], acc[k]);
  }
  StoreSums<kNh>(d, tot, s.nhp, S);
}

using GaussDiagonalsFn = void (*)(const KernelSpec&, const double*, int, int, int, int, int, KernelScratch&,
                                  double*);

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

void GaussDiagonalSumsImpl(const KernelSpec& s, const double* x1, int nvec, int m, int l, int d_begin,
                           int d_end, KernelScratch& scratch, double* S) {
  GaussDiagonalsFor(s)(s, x1, nvec, m, l, d_begin, d_end, scratch, S);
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
  const int N = static_cast<int>(hn::Lanes(d));
  // Rows of denominators a fixed distance apart, so that every load below
  // is one base register plus a constant (and a multiple of L); a block's
  // kNh rows of about kBlock values stay in L1.
  constexpr int kBlock = 512;
  const int reach = (kM - 1) * l;
  const int block = std::min(kBlock, kCauchyRow - reach - 2 * N);  // >= 64, see CauchyDiagonalsFor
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
      for (int t = i0; t < i1 + reach; t += N) {
        const VF diff = hn::Sub(hn::LoadU(d, x1 + t), hn::LoadU(d, x1 + t + dd));
        const VF sq = hn::Mul(diff, diff);
#pragma GCC unroll 8
        for (int k = 0; k < kNh; ++k) hn::StoreU(hn::MulAdd(sq, p[k], one), d, f + k * kCauchyRow + (t - i0));
      }
      // Two vectors of pairs a step, one group of bandwidths at a time (few
      // registers live, each sum updated once a step).
      int i = i0;
      for (; i + 2 * N <= i1; i += 2 * N) {
        const int t = i - i0;
#pragma GCC unroll 4
        for (int k = 0; k + 1 < kNh; k += 2) {
          const VF a0 = window(k, t), a1 = window(k + 1, t);
          const VF b0 = window(k, t + N), b1 = window(k + 1, t + N);
          const VF ra = hn::Div(one, hn::Mul(a0, a1)), rb = hn::Div(one, hn::Mul(b0, b1));
          tot[k] = hn::Add(tot[k], hn::MulAdd(ra, a1, hn::Mul(rb, b1)));
          tot[k + 1] = hn::Add(tot[k + 1], hn::MulAdd(ra, a0, hn::Mul(rb, b0)));
        }
        if constexpr (kNh % 2 == 1) {  // 1/a + 1/b = (a + b) / (a b)
          const VF a = window(kNh - 1, t), b = window(kNh - 1, t + N);
          tot[kNh - 1] = hn::Add(tot[kNh - 1], hn::Div(hn::Add(a, b), hn::Mul(a, b)));
        }
      }
      for (; i < i1; i += N) {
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

using CauchyDiagonalsFn = void (*)(const KernelSpec&, const double*, int, int, int, int, int, KernelScratch&,
                                   double*);

#if !SPECIALISED_LOOPS
CauchyDiagonalsFn CauchyDiagonalsFor(const KernelSpec&, int, int) { return nullptr; }
#else
template <int kM>
CauchyDiagonalsFn CauchyDiagonalsFor(int nh) {
  return ForBands<CauchyDiagonalsFn>(nh, [](auto k) { return &CauchyDiagonals<k(), kM>; });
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

void CauchyDiagonalSumsImpl(const KernelSpec& s, const double* x1, int nvec, int m, int l, int d_begin,
                            int d_end, KernelScratch& scratch, double* S) {
  CauchyDiagonalsFor(s, m, l)(s, x1, nvec, m, l, d_begin, d_end, scratch, S);
}

// ---------------------------------------------------------------------------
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
  const std::int32_t zero = static_cast<std::int32_t>(TriangleRow(static_cast<std::size_t>(n), 0) * s.width);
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

// ---------------------------------------------------------------------------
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
  const int N = static_cast<int>(hn::Lanes(d));
  const int reach = (m - 1) * l, n = nvec + reach;
  const IndexBuffers ib = PaddedPerm(perm_in, n, scratch);
  const std::size_t len = static_cast<std::size_t>(n + N);
  double* g = scratch.values.reserve(kS * len);
  std::fill(g, g + kS * len, 1.0);
  RowKeys(ib, kS);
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
    for (; i + N <= count; i += N) body(i, [](VF v) HWY_ATTR { return v; });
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


namespace testcore::fast {

#if HWY_TARGET == HWY_AVX3
#define ORVITH_KERNELS_NAME "AVX3"
#elif HWY_TARGET == HWY_AVX2
#define ORVITH_KERNELS_NAME "AVX2"
#elif HWY_TARGET == HWY_SSE4
#define ORVITH_KERNELS_NAME "SSE4"
#elif HWY_TARGET == HWY_EMU128
#define ORVITH_KERNELS_NAME "EMU128"
#elif HWY_TARGET == HWY_SCALAR
#define ORVITH_KERNELS_NAME "SCALAR"
#else
#error "no kernel table for this target"
#endif

// Constant-initialised: no code runs for it when the program starts.
namespace hn_target = HWY_NAMESPACE;
constinit const KernelTable ORVITH_KERNEL_TABLE = {
    ORVITH_KERNELS_NAME,
    &hn_target::LanesImpl,
    &hn_target::ExpNonPositiveImpl,
    &hn_target::TableRowsImpl,
    &hn_target::C1RowsImpl,
    &hn_target::TableAndC1Impl,
    &hn_target::PairRowsImpl,
    &hn_target::FactorC1RowsImpl,
    &hn_target::FactorDiagonalsImpl,
    &hn_target::DiagonalSumsImpl,
    &hn_target::LastOnTheFlyAvailableImpl,
    &hn_target::GaussDiagonalsAvailableImpl,
    &hn_target::GaussDiagonalSumsImpl,
    &hn_target::CauchyDiagonalsAvailableImpl,
    &hn_target::CauchyDiagonalSumsImpl,
    &hn_target::RootTableAvailableImpl,
    &hn_target::RootDiagonalSumsImpl,
    &hn_target::CrossSumImpl,
};

}  // namespace testcore::fast
