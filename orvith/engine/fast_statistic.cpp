// fast_statistic.cpp: see fast_statistic.h.
#include "orvith/engine/fast_statistic.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>

#include "orvith/engine/fast_dispatch.h"
#include "orvith/engine/fast_parallel.h"
#include "orvith/plain/settings.h"
#include "orvith/plain/statistic.h"

namespace testcore::fast {
namespace {

// Bandwidth k is derived from bandwidth k - stride when param[k] = 2^q
// param[k - stride] to within this relative difference for every k >= stride
// (a geometric grid whose ratio over `stride` steps is 2^(q/2) in h for the
// Gaussian scale, 2^q for the double exponential). The argument -D/v of the
// reference kernel carries a rounding error of the same size. Each squaring
// doubles the relative error of the exponential, so a chain is restarted
// with a fresh exponential after kMaxSquarings of them (error <= 2^4 ulp).
constexpr double kRatioTolerance = 4 * DBL_EPSILON;
constexpr int kMaxSquarings = 4;

void derive_squarings(Plan& p) {
  p.stride = 0;
  p.squarings = 0;
  p.root.assign(p.nh, 1);
  if (p.ker == Kernel::cauchy) return;
  for (int s = 1; s <= 2 && p.stride == 0; ++s) {
    for (int q = 1; q <= kMaxSquarings && p.stride == 0; ++q) {
      bool all = p.nh > s;
      for (int k = s; k < p.nh && all; ++k)
        all = std::fabs(p.param[k] - std::ldexp(p.param[k - s], q)) <= kRatioTolerance * std::fabs(p.param[k]);
      if (all) {
        p.stride = s;
        p.squarings = q;
      }
    }
  }
  if (p.stride == 0) return;
  std::vector<int> depth(p.nh, 0);
  for (int k = p.stride; k < p.nh; ++k) {
    depth[k] = depth[k - p.stride] + p.squarings;
    if (depth[k] <= kMaxSquarings) {
      p.root[k] = 0;
    } else {
      depth[k] = 0;
    }
  }
}

// Row boundaries splitting the nvec (nvec - 1) / 2 pairs into parts of about
// equal size; row i holds nvec - 1 - i pairs.
void split_rows(Plan& p, long long part_pairs) {
  const long long nv = p.nvec;
  const long long pairs = nv * (nv - 1) / 2;
  p.parts = static_cast<int>(std::max<long long>(1, (pairs + part_pairs - 1) / part_pairs));
  p.part_bounds.assign(p.parts + 1, p.nvec);
  p.part_bounds[0] = 0;
  long long done = 0;
  int part = 1;
  for (int i = 0; i < p.nvec && part < p.parts; ++i) {
    done += nv - 1 - i;
    if (done * p.parts >= pairs * part) p.part_bounds[part++] = i + 1;
  }
}

// The same for the diagonals d = 1 .. nvec - 1; diagonal d holds nvec - d pairs.
void split_diagonals(Plan& p, long long part_pairs) {
  const long long nv = p.nvec;
  const long long pairs = nv > 1 ? nv * (nv - 1) / 2 : 0;
  p.parts = static_cast<int>(std::max<long long>(1, (pairs + part_pairs - 1) / part_pairs));
  p.part_bounds.assign(p.parts + 1, std::max(1, p.nvec));
  p.part_bounds[0] = 1;
  long long done = 0;
  int part = 1;
  for (int dd = 1; dd < p.nvec && part < p.parts; ++dd) {
    done += nv - dd;
    if (done * p.parts >= pairs * part) p.part_bounds[part++] = dd + 1;
  }
}

// Largest c R (scale reciprocal times the range of the values) for which the
// double exponential is factored: u and w stay within exp(+-32), and the
// rounding of their arguments, c |x - x0| eps, stays below 64 eps per factor.
constexpr double kMaxFactorSpan = 64.0;

// Whether every bandwidth allows the factored double exponential.
bool factorable(const Plan& p) {
  if (p.ker != Kernel::doubexp || p.n < 1 || p.nh > kMaxFactorBands) return false;
  const auto [lo, hi] = std::minmax_element(p.x.begin(), p.x.begin() + p.n);
  const double range = *hi - *lo;
  for (int k = 0; k < p.nh; ++k)
    if (!(range / p.v[k] <= kMaxFactorSpan)) return false;
  return true;
}

// Sets up u and w about the midrange (where factorable).
void factor_doubexp(Plan& p) {
  const auto [lo, hi] = std::minmax_element(p.x.begin(), p.x.begin() + p.n);
  const double range = *hi - *lo, x0 = *lo + range / 2;
  p.row_len = (static_cast<std::size_t>(p.n) + p.lanes + 7) / 8 * 8;
  p.u.assign(p.nh * p.row_len, 0.0);
  p.w.assign(p.nh * p.row_len, 0.0);
  for (int k = 0; k < p.nh; ++k) {
    const double c = 1.0 / p.v[k];
    for (int a = 0; a < p.n; ++a) {
      p.u[k * p.row_len + a] = std::exp(-c * (p.x[a] - x0));
      p.w[k * p.row_len + a] = std::exp(c * (p.x[a] - x0));
    }
  }
}

// Whether two Cauchy pair denominators, prod_c (1 + param d_c^2) over M
// coordinates, multiply to a finite number for every pair of values (the
// shared division of cauchy_diagonal_sums): below 2^1000 for the widest pair.
bool denominators_fit(const Plan& p) {
  if (p.ker != Kernel::cauchy || p.n < 1) return false;
  const auto [lo, hi] = std::minmax_element(p.x.begin(), p.x.begin() + p.n);
  const double range = *hi - *lo;
  const double pmax = *std::max_element(p.param.begin(), p.param.begin() + p.nh);
  return 2.0 * p.m * std::log2(1.0 + pmax * range * range) < 1000.0;
}

template <class F>
void for_blocks(int n, int threads, F f) {
  // Blocks of rows; each row is computed by one thread in a fixed order.
  constexpr int kBlock = 16;
  const int blocks = (n + kBlock - 1) / kBlock;
  parallel_tasks(blocks, threads, [&](long long b, int) {
    const int first = static_cast<int>(b) * kBlock;
    f(first, std::min(n, first + kBlock));
  });
}

// Equal values get bitwise equal C1 rows, whatever order their sums were
// formed in, so that a replicate's statistic depends only on the sequence
// of values and two permutations giving the same sequence tie exactly.
void share_c1_among_equal_values(Plan& p) {
  std::vector<int> order(p.n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return p.x[a] < p.x[b]; });
  const std::size_t nhp = static_cast<std::size_t>(p.nhp);
  for (int r = 1, first = p.n > 0 ? order[0] : 0; r < p.n; ++r) {
    const int a = order[r];
    if (p.x[a] == p.x[first]) {
      std::copy_n(p.c1.data() + first * nhp, nhp, p.c1.data() + a * nhp);
    } else {
      first = a;
    }
  }
}

// A table of n values has one entry per pair of values and, in each row,
// room for the pair of a value with itself (never read; see table_rows), plus
// one entry of zeros.
std::size_t table_entries(int n) { return static_cast<std::size_t>(n) * (n + 1) / 2 + 1; }

// The table entry for these kernel settings on this target (their width
// is nhp on entry): whole vectors when the bandwidths past them are each a
// squaring of one in the last vector (table_rows forms them from a pair's
// product kernel), or, for the Cauchy kernel with one bandwidth past whole
// vectors, whole vectors with that bandwidth on the fly
// (last_on_the_fly_available).
KernelSpec table_entry(const KernelTable& target, KernelSpec settings, const std::vector<int>& dims) {
  const int lanes = static_cast<int>(target.lanes());
  const int whole = settings.nh / lanes * lanes;
  if (settings.stride > 0 && whole > 0 && whole < settings.nh) {
    bool derived = true;
    for (int k = whole; k < settings.nh; ++k)
      derived = derived && !settings.root[k] && k - settings.stride >= whole - lanes && k - settings.stride < whole;
    if (derived) settings.width = whole;
  }
  if (settings.share_division) {
    KernelSpec trial = settings;
    trial.width = whole;
    trial.last_on_the_fly = true;
    if (std::all_of(dims.begin(), dims.end(), [&](int m) { return target.last_on_the_fly_available(trial, m); }))
      settings = trial;
  }
  return settings;
}

// The plan's loop, with the table entry it reads (width; last_on_the_fly
// only for the full table).
struct Choice {
  Loop loop;
  int width;
  bool last_on_the_fly;
};

// The one place the path and loop are decided: a table while it fits the
// target's crossovers (the root table where the full one does not), asked
// for by `path` or chosen by size, and its offsets fit 32 bits; otherwise
// the fastest direct loop the target has for the plan's kernel settings.
// factorable: the values allow the factored double exponential.
Choice choose_loop(const KernelTable& target, const KernelSpec& settings, int n, const std::vector<int>& dims, int l,
                   Path path, bool factorable) {
  const KernelSpec entry = table_entry(target, settings, dims);
  const std::size_t pairs = n > 1 ? static_cast<std::size_t>(n) * (n - 1) / 2 : 0;
  const std::size_t entries = table_entries(n);
  const std::size_t width = static_cast<std::size_t>(entry.width), roots = static_cast<std::size_t>(entry.stride);
  constexpr std::size_t kOffsets = std::size_t{1} << 31;  // table offsets are 32-bit
  const Crossovers cross = crossovers(settings.ker, target.lanes());
  const bool full_fits = pairs * width * sizeof(double) <= cross.table_bytes;
  const bool roots_possible = target.root_table_available(entry) && entries * roots < kOffsets;
  if (roots_possible && (path == Path::root_table || (path == Path::automatic && !full_fits &&
                                                      pairs * roots * sizeof(double) <= cross.root_table_bytes)))
    return {Loop::root_table, entry.stride, false};  // the table holds the roots, bandwidths 0 .. stride-1
  if (entries * width < kOffsets && (path == Path::table || (path == Path::automatic && full_fits)))
    return {Loop::table, entry.width, entry.last_on_the_fly};
  const auto direct = [&](Loop loop) { return Choice{loop, entry.width, false}; };
  if (factorable) return direct(Loop::factored_diagonals);
  if (target.gauss_diagonals_available(entry)) return direct(Loop::gauss_diagonals);
  if (settings.share_division &&
      std::all_of(dims.begin(), dims.end(), [&](int m) { return target.cauchy_diagonals_available(entry, m, l); }))
    return direct(Loop::cauchy_diagonals);
  return direct(Loop::pair_rows);
}

// x1 = the permuted series, padded with zeros for the direct loops.
void permute_series(const Plan& p, const std::int32_t* perm, Scratch& s) {
  s.x1.resize(static_cast<std::size_t>(p.n) + p.lanes);
  for (int t = 0; t < p.n; ++t) s.x1[t] = p.x[perm[t]];
  std::fill(s.x1.begin() + p.n, s.x1.end(), 0.0);
}

}  // namespace

Crossovers crossovers(Kernel ker, std::size_t lanes) {
  constexpr std::size_t MB = std::size_t{1} << 20;
  if (lanes >= 8) return {MB, 0};
  return {ker == Kernel::gauss ? MB : 8 * MB, ker == Kernel::gauss ? 8 * MB : 0};
}

bool kernel_of(char Ker, Kernel& ker) {
  const KernelInfo* k = kernel_info(Ker);
  if (k != nullptr) ker = k->kernel;
  return k != nullptr;
}

bool usable(const double* x, int N, const double* h, int nh, int m, int l, Kernel ker) {
  if (m < 1 || l < 1 || nh < 1 || N < 0 || delay_vectors(N, m, l) < 0) return false;
  for (int i = 0; i < N; ++i)
    if (!std::isfinite(x[i])) return false;
  for (int k = 0; k < nh; ++k) {
    if (!bandwidth_usable(ker, h[k])) return false;
  }
  return true;
}

void make_plan(Plan& p, Kernel ker, const double* x, const Shape& shape, const double* h, Path path,
               int threads, long long part_pairs) {
  make_plan(p, ker, x, shape, std::vector<int>{shape.M}, h, path, threads, part_pairs);
}

void make_plan(Plan& p, Kernel ker, const double* x, const Shape& shape, const std::vector<int>& dims,
               const double* h, Path path, int threads, long long part_pairs) {
  const int N = shape.N;
  p.ker = ker;
  p.n = N;
  p.dims = dims;
  p.m = dims.back();
  p.l = shape.L;
  p.nh = shape.Nh;
  Shape largest = shape;
  largest.M = p.m;
  p.nvec = used_vectors(largest);
  p.kernels = &active_kernels();
  const KernelTable& target = *p.kernels;
  p.lanes = target.lanes();
  p.nhp = static_cast<int>((static_cast<std::size_t>(p.nh) + p.lanes - 1) / p.lanes * p.lanes);
  const std::size_t nhp = static_cast<std::size_t>(p.nhp);

  p.x.assign(static_cast<std::size_t>(N) + p.lanes, 0.0);
  std::copy(x, x + N, p.x.begin());
  p.v.assign(nhp, 1.0);
  p.param.assign(nhp, ker == Kernel::cauchy ? 1.0 : -1.0);
  p.diag.assign(dims.size() * p.nh, 1.0);
  for (int k = 0; k < p.nh; ++k) {
    p.v[k] = kernel_scale(ker, h[k]);  // as the reference forms it
    p.param[k] = ker == Kernel::cauchy ? 1.0 / p.v[k] : -1.0 / p.v[k];
    for (std::size_t d = 0; d < dims.size(); ++d) {
      double diag = 1.0;
      for (int c = 0; c < dims[d]; ++c)
        diag *= ker == Kernel::cauchy ? 1.0 / (0.0 / p.v[k] + 1.0) : std::exp(-0.0 / p.v[k]);
      p.diag[d * p.nh + k] = diag;
    }
  }
  derive_squarings(p);
  p.share_division = denominators_fit(p);
  p.width = p.nhp;
  p.last_on_the_fly = false;
  const Choice choice = choose_loop(target, p.kernel_spec(), N, dims, p.l, path, factorable(p));
  p.loop = choice.loop;
  p.width = choice.width;
  p.last_on_the_fly = choice.last_on_the_fly;
  const KernelSpec ks = p.kernel_spec();

  p.c1.assign(static_cast<std::size_t>(N) * nhp, 1.0);
  p.tri.clear();
  if (p.on_table()) {
    p.tri.resize(N);
    for (int hi = 0; hi < N; ++hi) p.tri[hi] = static_cast<std::size_t>(hi) * (hi + 1) / 2 * p.width;
    // Every entry that is read is written below, so a table kept from the
    // last test is not cleared first (a memset of the whole table per test
    // showed in profiles of short series); the zero entry at the end is.
    p.table.resize(table_entries(N) * p.width);
    std::fill(p.table.end() - p.width, p.table.end(), 0.0);
    if (p.loop == Loop::root_table) {
      for_blocks(N, threads, [&](int b, int e) { target.table_rows(ks, p.x.data(), b, e, p.tri.data(), p.table.data()); });
      for_blocks(N, threads, [&](int b, int e) { target.c1_rows(ks, p.x.data(), N, b, e, p.c1.data()); });
    } else {
      // One thread: C1's column sums run over all rows (a few microseconds at
      // these lengths).
      target.table_and_c1(ks, p.x.data(), N, p.tri.data(), p.table.data(), p.c1.data());
    }
    p.parts = 1;
    p.part_bounds = {0, p.nvec};
  } else {
    p.table.clear();
    if (p.loop == Loop::factored_diagonals) {
      factor_doubexp(p);
      for_blocks(N, threads, [&](int b, int e) {
        target.factor_c1_rows(p.nh, p.nhp, p.x.data(), p.u.data(), p.w.data(), p.row_len, N, b, e, p.c1.data());
      });
    } else {
      for_blocks(N, threads, [&](int b, int e) { target.c1_rows(ks, p.x.data(), N, b, e, p.c1.data()); });
    }
    if (p.loop == Loop::pair_rows) {
      split_rows(p, part_pairs);
    } else {
      split_diagonals(p, part_pairs);
    }
  }
  share_c1_among_equal_values(p);
}

void replicate_part(const Plan& p, const std::int32_t* perm, int part, Scratch& s, double* sums) {
  const std::size_t nhp = static_cast<std::size_t>(p.nhp);
  const KernelTable& target = *p.kernels;
  const KernelSpec ks = p.kernel_spec();
  double* S = sums;                       // lane row d: dimension d's joint sum
  double* W = sums + p.dims.size() * nhp;  // lane row d: its cross sum
  if (p.nvec < 1) {
    std::fill(sums, sums + p.sums_size(), 0.0);
    return;
  }
  const int first = p.part_bounds[part], end = p.part_bounds[part + 1];
  switch (p.loop) {
    case Loop::root_table:
      for (std::size_t d = 0; d < p.dims.size(); ++d)
        target.root_diagonal_sums(ks, p.table.data(), perm, p.nvec, p.dims[d], p.l, s.kernel, S + d * nhp);
      break;
    case Loop::table:
      for (std::size_t d = 0; d < p.dims.size(); ++d)
        target.diagonal_sums(ks, p.table.data(), p.x.data(), perm, p.nvec, p.dims[d], p.l, s.kernel, S + d * nhp);
      break;
    case Loop::factored_diagonals: {
      const std::size_t len = p.row_len, rows = static_cast<std::size_t>(p.nh) * len;
      s.x1.assign(len, 0.0);
      s.U.assign(rows, 0.0);
      s.W.assign(rows, 0.0);
      s.f.resize(rows);
      for (int t = 0; t < p.n; ++t) s.x1[t] = p.x[perm[t]];
      for (int k = 0; k < p.nh; ++k) {  // (derived bandwidths may not need theirs)
        for (int t = 0; t < p.n; ++t) {
          s.U[k * len + t] = p.u[k * len + perm[t]];
          s.W[k * len + t] = p.w[k * len + perm[t]];
        }
      }
      target.factor_diagonals(ks, s.x1.data(), s.U.data(), s.W.data(), len, p.nvec, p.dims.data(), p.ndims(), p.l,
                              first, end, s.f.data(), S);
      break;
    }
    case Loop::gauss_diagonals:
      permute_series(p, perm, s);
      target.gauss_diagonal_sums(ks, s.x1.data(), p.nvec, p.dims.data(), p.ndims(), p.l, first, end, s.kernel, S);
      break;
    case Loop::cauchy_diagonals:
      permute_series(p, perm, s);
      target.cauchy_diagonal_sums(ks, s.x1.data(), p.nvec, p.dims.data(), p.ndims(), p.l, first, end, s.kernel, S);
      break;
    case Loop::pair_rows:
      permute_series(p, perm, s);
      for (std::size_t d = 0; d < p.dims.size(); ++d)
        target.pair_rows(ks, s.x1.data(), p.nvec, p.dims[d], p.l, first, end, S + d * nhp);
      break;
  }
  if (part == 0)
    for (std::size_t d = 0; d < p.dims.size(); ++d)
      target.cross_sum(p.nhp, p.c1.data(), perm, p.nvec, p.dims[d], p.l, s.kernel, W + d * nhp);
}

void finish_row(const Plan& p, const double* const* part_sums, double* Q) {
  const std::size_t nhp = static_cast<std::size_t>(p.nhp), nd = p.dims.size();
  const double nv = p.nvec;
  for (std::size_t d = 0; d < nd; ++d) {
    for (int k = 0; k < p.nh; ++k) {
      double& q = Q[d * p.nh + k];
      if (p.nvec < 1) {
        q = 0.0;  // no delay vector: nothing is added, as in the reference
        continue;
      }
      double S = 0.0;
      for (int c = 0; c < p.parts; ++c) S += part_sums[c][d * nhp + k];
      const double J = (p.diag[d * p.nh + k] * nv + 2.0 * S) / (nv * nv);
      q = J - 2.0 * part_sums[0][(nd + d) * nhp + k] / nv;
    }
  }
}

int fast_sqdist_dims(char Ker, double* Q, const double* x, const Shape& shape, const std::vector<int>& dims,
                     const double* h, Path path, long long part_pairs) {
  Kernel ker;
  const int N = shape.N;
  Shape largest = shape;
  largest.M = dims.back();
  if (!kernel_of(Ker, ker) || !usable(x, N, h, shape.Nh, dims.front(), shape.L, ker) ||
      !usable(x, N, h, shape.Nh, dims.back(), shape.L, ker)) {
    for (std::size_t d = 0; d < dims.size(); ++d) {
      Shape one = shape;
      one.M = dims[d];
      one.vectors = used_vectors(largest);
      shaped_statistic_for(Ker)(Q + d * shape.Nh, x, one, h);
    }
    return 0;
  }
  Plan p;
  make_plan(p, ker, x, shape, dims, h, path, 1, part_pairs);
  std::vector<std::int32_t> perm(N);
  std::iota(perm.begin(), perm.end(), 0);
  Scratch s;
  std::vector<double> sums(static_cast<std::size_t>(p.parts) * p.sums_size());
  std::vector<const double*> parts(p.parts);
  for (int c = 0; c < p.parts; ++c) {
    parts[c] = sums.data() + static_cast<std::size_t>(c) * p.sums_size();
    replicate_part(p, perm.data(), c, s, sums.data() + static_cast<std::size_t>(c) * p.sums_size());
  }
  finish_row(p, parts.data(), Q);
  return 0;
}

int fast_sqdist(char Ker, double* Q, const double* x, const Shape& shape, const double* h, Path path,
                long long part_pairs) {
  Kernel ker;
  if (!kernel_of(Ker, ker) || !usable(x, shape.N, h, shape.Nh, shape.M, shape.L, ker))
    return shaped_statistic_for(Ker)(Q, x, shape, h);
  return fast_sqdist_dims(Ker, Q, x, shape, {shape.M}, h, path, part_pairs);
}

}  // namespace testcore::fast
