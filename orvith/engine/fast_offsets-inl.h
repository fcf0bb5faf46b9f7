// fast_offsets-inl.h: the table offsets of the pairs along diagonals, laid out
// for the window loops (fast_windows) and the root table (fast_roots).
// Part of the kernel loops of one instruction set: included, in order, by
// fast_kernels-inl.h, whose types (DF, VF, DI) and helpers it uses.

HWY_BEFORE_NAMESPACE();
namespace testcore::fast::HWY_NAMESPACE {

// Index vectors need whole vectors of readable indices: a padded copy of
// perm (n + index_lanes indices) and room for n + index_lanes offsets, in the caller's scratch.
struct IndexBuffers {
  std::int32_t* perm;
  std::int32_t* off;
  std::int32_t* row;   // RowKeys
  std::int32_t* col;
  std::size_t len;     // readable indices in each
};
HWY_INLINE IndexBuffers PaddedPerm(const std::int32_t* perm, int n, KernelScratch& scratch) {
  const std::size_t index_lanes = hn::Lanes(DI());
  const std::size_t len = (static_cast<std::size_t>(n) + index_lanes + 15) / 16 * 16;  // keeps off aligned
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
  const auto set = [&](std::size_t i, std::size_t a) {
    ib.row[i] = static_cast<std::int32_t>(TriangleRow(a, 0) * static_cast<std::size_t>(width));
    ib.col[i] = static_cast<std::int32_t>(a * static_cast<std::size_t>(width));
  };
  if (l == 1) {  // positions in their order, padding included (a loop the compiler vectorises)
    for (std::size_t t = 0; t < ib.len; ++t) set(t, static_cast<std::size_t>(ib.perm[t]));
    return;
  }
  std::size_t i = 0;
  for (int r = 0; r < std::min(l, n); ++r)
    for (int t = r; t < n; t += l) set(i++, static_cast<std::size_t>(ib.perm[t]));
  for (; i < ib.len; ++i) set(i, 0);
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
  const int index_lanes = static_cast<int>(hn::Lanes(di));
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
      for (int k = 0; k < len; k += index_lanes) {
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
  const int index_lanes = static_cast<int>(hn::Lanes(di));
  for (int t0 = (n - d_begin - 1) / index_lanes * index_lanes; t0 >= 0; t0 -= index_lanes) {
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

}  // namespace testcore::fast::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();
