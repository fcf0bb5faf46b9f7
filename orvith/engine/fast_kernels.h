// fast_kernels.h: the vectorised loops of the fast statistic engine.
//   std::size_t simd_lanes();   doubles per vector on the target in use
//   const char* simd_target();  its name ("AVX3", "AVX2", "SSE4", "SCALAR" or "EMU128")
//   runnable_targets(), select_target(name)   the targets, for tests and benchmarks
//   const KernelTable& active_kernels();      the loops of the target in use
// The loops below are compiled once per instruction set, each in its own
// file (fast_kernels_<target>.cpp), and the best one the processor runs is
// chosen at the first call, so one binary uses AVX2 or AVX-512 where
// present. The environment variable ORVITH_TARGET (avx512, avx2, sse4 or
// baseline) caps that choice, so that a lower instruction set can be
// measured on a machine that has a higher one.
//
// Layout: per-bandwidth quantities are "lane rows" of nhp doubles, nh real
// bandwidths padded to a whole number of vectors (nhp is a multiple of
// simd_lanes()); padding lanes hold harmless values and are never read back.
// Lane rows in tables are 64-byte aligned. Every loop sums in an order
// fixed by its arguments alone, so a result does not depend on which thread
// runs it.
//
// Left out: non-finite values and scales. The exponential returns 0 for a
// NaN argument where std::exp returns NaN, so callers keep such input on the
// reference path (fast_statistic.h says where).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "orvith/engine/fast_storage.h"
#include "orvith/plain/kernels.h"

namespace testcore::fast {

using testcore::Kernel;

// Kernel values per bandwidth. For gauss and doubexp, param[k] = -1/v[k] and
// the pair kernel is exp(param[k] * D) with D the squared (gauss) or absolute
// (doubexp) coordinate distance. With stride > 0, a bandwidth k >= stride
// whose root[k] is 0 is not exponentiated: its scale is 2^squarings times
// that of bandwidth k - stride, so its kernel is that one's squared
// `squarings` times (see fast_statistic.cpp). For cauchy, param[k] = 1/v[k]
// and a coordinate's kernel is 1 / (d^2 param[k] + 1).
struct KernelSpec {
  Kernel ker;
  int nh;                // real bandwidths
  int nhp;               // padded lane-row length
  const double* v;       // nhp scales, as the reference forms them
  const double* param;   // nhp, see above
  int stride;            // 0: every bandwidth exponentiated
  int squarings;
  const int* root;       // nh: 1 where the kernel is exponentiated
  int width;             // doubles per table entry, see table_rows
  // Cauchy: the product of two pair denominators, prod_c (1 + param d_c^2)
  // over M coordinates, is finite for every pair of values, so that two
  // bandwidths may share one division (1/a = b / (a b)).
  bool share_division;
  // Cauchy, table path: the last bandwidth (index width = nh - 1) is not in
  // the table; diagonal_sums forms its window products from the permuted
  // values (see last_on_the_fly_available).
  bool last_on_the_fly;
  // Table path: the offset (in doubles) of the table's entry of zeros, which
  // ends every diagonal of the window loops.
  std::size_t zero_entry;
};

// Working storage of the loops below that take one, owned by the caller
// (one per thread) and kept from call to call, since a replicate takes
// microseconds and allocating per call showed in profiles. No loop reads
// what an earlier call left, except that the Cauchy diagonals' rows hold
// finite numbers in every lane.
struct KernelScratch {
  GrowingBuffer<std::int32_t> indices;  // a padded permutation, its row keys and table offsets
  GrowingBuffer<std::int32_t> offsets;  // table offsets of a chunk of diagonals
  GrowingBuffer<double> values;         // a block's squared differences, gathered kernels, permuted values
  GrowingBuffer<double> denominators;   // the Cauchy diagonals' rows
};

std::size_t simd_lanes();
const char* simd_target();

// The simd_target() names of the compiled targets this processor runs, best
// first; the last is the baseline, which every x86-64 runs.
std::vector<std::string> runnable_targets();
// Later calls of the loops below use the target named (one of
// runnable_targets(), else std::invalid_argument), in every thread. A plan
// (fast_statistic.h) made before keeps the target it was made for and runs
// its loops, so its results do not change; plans made after use the new one.
void select_target(const std::string& name);

// The loops of the target in use, as one table (fast_dispatch.h), for code
// that must keep calling one target's loops across select_target.
struct KernelTable;
const KernelTable& active_kernels();

// y[i] = exp(x[i]) for x[i] <= 0, as the kernel loops compute it (for tests):
// Highway's reduction and polynomial with a cheaper rounding and scaling, see
// fast_kernels.cpp; 0 at or below -708.
void exp_nonpositive(const double* x, double* y, std::size_t n);

// Per-coordinate kernel table over value pairs: for hi in [hi_begin, hi_end)
// and lo < hi, the entry at table + tri[hi] + lo * width holds K_k(x[hi] - x[lo])
// for k < width, with tri[hi] = hi (hi + 1) / 2 * width (each row has room
// for lo = hi, left unwritten and never read, so that a row's start grows
// at least as fast as lo); the table's offsets must fit in 31 bits. width
// is nhp, or a smaller multiple of the vector length when every bandwidth
// from width on is the one `stride` earlier squared, with that one in the
// last vector of an entry: such bandwidths are then formed from a pair's
// product kernel (prod_l g_l^2 = (prod_l g_l)^2), and the default grid's
// five bandwidths fit one AVX2 vector per entry. With last_on_the_fly,
// width is nh - 1 and the last bandwidth is left out.
// x is padded as for c1_rows.
void table_rows(const KernelSpec& s, const double* x, int hi_begin, int hi_end,
                const std::size_t* tri, double* table);

// table_rows for every hi < n, and with it the C1 lane rows from the same
// kernels: (1/n) (sum_{j != a} K_k(x[a] - x[j]) + 1), summed in an order
// fixed by n.
void table_and_c1(const KernelSpec& s, const double* x, int n, const std::size_t* tri, double* table,
                  double* c1);

// C1 rows computed on the fly: for a in [a_begin, a_end), the lane row
// c1 + a * nhp gets (1/n) sum_{j<n} K_k(x[a] - x[j]). x holds n values and
// simd_lanes() readable padding after them.
void c1_rows(const KernelSpec& s, const double* x, int n, int a_begin, int a_end, double* c1);

// Joint term, kernels on the fly: S[k] (nhp lane row) = sum over delay-vector
// pairs i < j, i in [i_begin, i_end), j < nvec, of prod_l K_k(x1[i+lL] - x1[j+lL]).
// x1 holds nvec + (m-1) l values and simd_lanes() readable padding.
void pair_rows(const KernelSpec& s, const double* x1, int nvec, int m, int l, int i_begin,
               int i_end, double* S);

// Double exponential without exponentials: with u[k][a] = exp(-c_k (x[a] - x0))
// and w[k][a] = exp(c_k (x[a] - x0)) for some centre x0, a coordinate kernel
// is exp(-c_k |x[a] - x[b]|) = u[k][max] w[k][min]. u and w are nh rows of
// `stride` doubles, each padded like x.
// C1 rows as c1_rows computes them.
void factor_c1_rows(int nh, int nhp, const double* x, const double* u, const double* w,
                    std::size_t stride, int n, int a_begin, int a_end, double* c1);
// Joint term as pair_rows, over the diagonals j = i + d, d in [d_begin, d_end),
// for the permuted series x1 with U[k][t], W[k][t] the u, w of x1[t] (needed
// for the root bandwidths only; s.nh at most kMaxFactorBands), for each of
// the ndims ascending embedding dimensions dims (S: one lane row each).
// Along a diagonal each coordinate kernel is formed once and serves M pairs
// at every dimension. f: scratch of nh rows of `stride` doubles.
inline constexpr int kMaxFactorBands = 16;
void factor_diagonals(const KernelSpec& s, const double* x1, const double* U, const double* W,
                      std::size_t stride, int nvec, const int* dims, int ndims, int l, int d_begin, int d_end,
                      double* f, double* S);

// Gaussian joint term on the fly along the diagonals d in [d_begin, d_end),
// as pair_rows computes it over rows, for each of the ndims ascending
// embedding dimensions dims (S: one lane row each): each position's
// coordinate kernel is formed once and serves every pair and dimension that
// has it among its coordinates, a pair's kernel being the product of its
// coordinates'. For kernel settings whose roots are exactly
// the bandwidths below `stride`, where gauss_diagonals_available says the
// processor's code has the loop. x1 padded as for pair_rows.
bool gauss_diagonals_available(const KernelSpec& s);
void gauss_diagonal_sums(const KernelSpec& s, const double* x1, int nvec, const int* dims, int ndims, int l,
                         int d_begin, int d_end, KernelScratch& scratch, double* S);

// Cauchy joint term on the fly along the diagonals d in [d_begin, d_end), as
// pair_rows computes it: each coordinate's denominator 1 + param d^2 is
// formed once and serves M pairs, and two bandwidths share one division,
// which needs the product of two pair denominators to be finite for every
// pair of the series (the caller checks). x1 padded as for pair_rows.
// Available for M up to 4 and (M - 1) L up to about 900, where the
// processor's code has the loop. For each of the ndims ascending embedding
// dimensions dims (the largest one available; S: one lane row each); for
// several, a pair's kernels at all of them come from one division.
bool cauchy_diagonals_available(const KernelSpec& s, int m, int l);
void cauchy_diagonal_sums(const KernelSpec& s, const double* x1, int nvec, const int* dims, int ndims, int l,
                          int d_begin, int d_end, KernelScratch& scratch, double* S);

// Joint term from the table: S as above over all pairs i < j < nvec, for the
// series x[perm[0]], x[perm[1]], ... Along a diagonal j = i + d the M
// coordinate kernels of a pair are a window of one gathered sequence (the
// diagonal's positions taken by residue class modulo L), so each table row
// is loaded once and serves M pairs. The table holds one entry of zeros at
// s.zero_entry. x (n values) is read for last_on_the_fly only.
void diagonal_sums(const KernelSpec& s, const double* table, const double* x, const std::int32_t* perm,
                   int nvec, int m, int l, KernelScratch& scratch, double* S);

// Whether diagonal_sums takes a table with last_on_the_fly for these
// settings: the Cauchy kernel with one bandwidth past whole vectors (the
// default five on AVX2) and M = 2, 3 or 4. Entries then hold whole
// vectors only, half the bytes of a padded lane row for five bandwidths; the
// table loop is bound by its loads from L2, and the last bandwidth's
// divisions (one per window, lanes along as many diagonals) run beside them.
// Needs s.share_division (a window's denominator stays finite).
bool last_on_the_fly_available(const KernelSpec& s, int m);

// Root tables, for series whose full table would not stay in cache: where
// the roots of the settings are exactly bandwidths 0 .. stride-1, a table built
// by table_rows with width = stride holds only them, and the pair kernels at
// the other bandwidths are squarings of the pair kernels at the roots. Whether
// this processor's code has the loop for these settings:
bool root_table_available(const KernelSpec& s);
// Joint term from such a table, as diagonal_sums.
void root_diagonal_sums(const KernelSpec& s, const double* table, const std::int32_t* perm, int nvec,
                        int m, int l, KernelScratch& scratch, double* S);

// Cross term: W[k] = sum_{i<nvec} prod_l c1[perm[i+lL]][k] (lane rows of c1).
void cross_sum(int nhp, const double* c1, const std::int32_t* perm, int nvec, int m, int l,
               KernelScratch& scratch, double* W);

}  // namespace testcore::fast
