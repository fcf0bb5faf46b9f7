// fast_basics-inl.h: the pieces every kernel loop uses: the exponential, squarings, lane
// sums, the triangle of value pairs, and the choice of loops specialised for
// root bandwidths.
// Part of the kernel loops of one instruction set: included, in order, by
// fast_kernels-inl.h, whose types (DF, VF, DI) and helpers it uses.

HWY_BEFORE_NAMESPACE();
namespace testcore::fast::HWY_NAMESPACE {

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
  const std::size_t lanes = hn::Lanes(d);
  HWY_ALIGN double in[HWY_MAX_BYTES / sizeof(double)], out[HWY_MAX_BYTES / sizeof(double)];
  for (std::size_t i = 0; i < n; i += lanes) {
    const std::size_t m = std::min(lanes, n - i);
    for (std::size_t t = 0; t < lanes; ++t) in[t] = t < m ? x[i + t] : 0.0;
    hn::Store(ExpNonPositive(d, hn::Load(d, in)), d, out);
    std::copy(out, out + m, y + i);
  }
}

// out[k] = sum of the lanes of acc[k * lanes ...], lane 0 first; padding lanes get 0.
HWY_INLINE void ReduceLanes(std::size_t lanes, int nh, int nhp, const double* acc, double* out) {
  for (int k = 0; k < nhp; ++k) out[k] = 0.0;
  for (int k = 0; k < nh; ++k) {
    double sum = 0.0;
    for (std::size_t i = 0; i < lanes; ++i) sum += acc[static_cast<std::size_t>(k) * lanes + i];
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
// table_rows): out[k] = lane k - stride - (width - lanes) of `last`.
HWY_INLINE void StoreExtras(DF d, const KernelSpec& s, VF last, double* out) {
  const std::size_t lanes = hn::Lanes(d);
  HWY_ALIGN double spill[HWY_MAX_BYTES / sizeof(double)];
  hn::Store(last, d, spill);
  for (int k = s.width; k < s.nh; ++k) out[k] = spill[k - s.stride - (s.width - static_cast<int>(lanes))];
}

// The table entry of the pair (lo, hi), lo < hi, in entries. Row hi starts
// at hi (hi + 1) / 2 and has room for lo = hi (never written or read): the
// row start then grows at least as fast as lo, which lets a pair's offset be
// found without knowing which of the two is the larger (RowKeys).
HWY_INLINE std::size_t TriangleRow(std::size_t hi, std::size_t lo) { return hi * (hi + 1) / 2 + lo; }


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

}  // namespace testcore::fast::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
