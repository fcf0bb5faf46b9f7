// fast_coordinates-inl.h: the joint term along diagonals from coordinate
// kernels formed once per position and shared by every pair and dimension
// that has the position among its coordinates (the factored double
// exponential; the Gaussian).
// Part of the kernel loops of one instruction set: included, in order, by
// fast_kernels-inl.h, whose types (DF, VF, DI) and helpers it uses.

HWY_BEFORE_NAMESPACE();
namespace testcore::fast::HWY_NAMESPACE {

// Pairs per block along a diagonal: the coordinate kernels of a block stay in
// L1 between being formed and being multiplied.
constexpr int kCoordinateBlock = 256;

// Over the diagonals dd in [d_begin, d_end), a block of pairs i in [i0, i1)
// at a time: form(dd, t, out) writes, a vector of positions t at a time, the
// coordinate kernel of positions t and t + dd at out[r * row] for every root
// r (out = f + t - i0; rows of `row` doubles, at least kCoordinateBlock +
// (largest M - 1) l + lanes). Pair i's kernel at dimension m is the product
// of its window f[i], f[i + l], ..., f[i + (m - 1) l] (per coordinate, as
// the tables form it). kS > 0: the roots are the first kS bandwidths and
// bandwidth k >= kS is the one kS earlier squared kQ times; kS = 0: every one
// of the nh bandwidths is a root. S + j nhp gets dimension dims[j]'s sums.
template <int kNh, int kS, int kQ, class Form>
HWY_INLINE void CoordinateDiagonals(Form form, int nh, std::size_t row, double* f, int nvec, const int* dims,
                                    int ndims, int l, int d_begin, int d_end, int nhp, double* S) {
  const DF d;
  const int lanes = static_cast<int>(hn::Lanes(d));
  // Lane rows of sums per dimension: this diagonal's (acc) and all (tot).
  const std::size_t sums = static_cast<std::size_t>(ndims) * kNh * lanes;
  auto buf = allocate_aligned<double>(2 * sums);
  double* acc = buf.get();
  double* tot = acc + sums;
  std::fill(tot, tot + sums, 0.0);
  const int reach = (dims[ndims - 1] - 1) * l;
  for (int dd = d_begin; dd < d_end; ++dd) {
    const int count = nvec - dd;
    std::fill(acc, acc + sums, 0.0);
    for (int i0 = 0; i0 < count; i0 += kCoordinateBlock) {
      const int i1 = std::min(count, i0 + kCoordinateBlock);
      for (int t = i0; t < i1 + reach; t += lanes) form(dd, t, f + (t - i0));
      for (int j = 0; j < ndims; ++j) {
        const int m = dims[j];
        double* aj = acc + static_cast<std::size_t>(j) * kNh * lanes;
        VF a[kNh];
        for (int k = 0; k < kNh; ++k) a[k] = hn::Load(d, aj + k * lanes);
        const auto body = [&](int i, auto keep) HWY_ATTR {
          VF kappa[kNh];
#pragma GCC unroll 8
          for (int k = 0; k < kNh; ++k) {
            if (kS == 0 && k >= nh) break;
            if (kS == 0 || k < kS) {
              const double* fk = f + k * row + (i - i0);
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
        for (; i + lanes <= i1; i += lanes) body(i, [](VF v) HWY_ATTR { return v; });
        if (i < i1) {
          const auto mask = hn::FirstN(d, static_cast<std::size_t>(i1 - i));
          body(i, [mask](VF v) HWY_ATTR { return hn::IfThenElseZero(mask, v); });
        }
        for (int k = 0; k < kNh; ++k) hn::Store(a[k], d, aj + k * lanes);
      }
    }
    for (std::size_t e = 0; e < sums; e += lanes)
      hn::Store(hn::Add(hn::Load(d, tot + e), hn::Load(d, acc + e)), d, tot + e);
  }
  for (int j = 0; j < ndims; ++j)
    ReduceLanes(static_cast<std::size_t>(lanes), nh, nhp, tot + static_cast<std::size_t>(j) * kNh * lanes,
                S + static_cast<std::size_t>(j) * nhp);
}

}  // namespace testcore::fast::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
