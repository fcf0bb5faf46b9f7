// fast_statistic.h: the kernel statistic of many permutations of one series,
// computed much faster than the reference sqdist_* functions and equal to it
// up to rounding (relative 1e-12 in the tests).
//   void make_plan(Plan& p, Kernel ker, const double* x, const Shape& shape, const double* h, Path path, int threads);
//   void make_plan(Plan& p, Kernel ker, const double* x, const Shape& shape, const std::vector<int>& dims,
//                  const double* h, Path path, int threads);
//   void replicate_part(const Plan& p, const std::int32_t* perm, int part, Scratch& s, double* sums);
//   void finish_row(const Plan& p, const double* const* part_sums, double* Q);
//   int  fast_sqdist(char Ker, double* Q, const double* x, const Shape& shape, const double* h, Path path);
//   int  fast_sqdist_dims(char Ker, double* Q, const double* x, const Shape& shape, const std::vector<int>& dims,
//                         const double* h, Path path);
// A permutation only reorders the values, so everything that depends on the
// multiset of values is computed once per test (the Plan): C1[a][k] = (1/N)
// sum_j K_k(x[a] - x[j]), looked up through the permutation, and one of
//   - Path::table, for short series (see Crossovers): a table of
//     per-coordinate kernels K_k(x[a] - x[b]) over all value pairs a < b
//     (in cache), so that a replicate needs loads and multiplications and
//     no exponential; along a diagonal of pairs the M-coordinate products are
//     sliding-window products. For the Cauchy kernel with one bandwidth past
//     whole vectors (five on AVX2) that bandwidth is left out of the table
//     and its windows are divided out along the diagonals instead, which
//     halves the table;
//   - Path::root_table, Gaussian series up to about 1400 values with fewer
//     than 8 lanes (AVX2): the same for the root bandwidths only (below),
//     one double per pair (in L3);
//   - Path::direct beyond: only O(N) numbers, the pair kernels evaluated on
//     the fly with a vectorised exponential (Cauchy: a division), along
//     diagonals so that each coordinate difference serves M pairs; for the
//     Cauchy kernel two bandwidths share one division, 1/a = b / (a b),
//     while the range of the values keeps a b finite.
// The kernel is symmetric with K(0) = 1, so only pairs i < j are summed and
// the diagonal contributes Nvec K(0)^M exactly. With J = (Nvec K(0)^M +
// 2 S) / Nvec^2 and W = (1/Nvec) sum_i prod_l C1[perm(i+lL)], the row is J - 2W.
//
// Where the reference takes one exponential of a pair's summed coordinate
// distance, the tables and the Gaussian's direct path multiply
// per-coordinate kernels: equal up to rounding.
// Two identities save most exponentials:
//   - a bandwidth whose scale is 2^q (q <= 4) times that of the one `stride`
//     (1 or 2) places earlier, to within rounding, takes that kernel squared
//     q times (exp(2y) = exp(y)^2), per coordinate or per pair alike (the
//     roots are the bandwidths that are not so derived); the default grid
//     has one root for the Gaussian kernel and two for the double exponential;
//   - the double exponential needs no exponential at all: exp(-c |a - b|) =
//     exp(-c (max - x0)) exp(c (min - x0)) factors into per-value numbers
//     (x0 the midrange), used while c times the range of the values is at most
//     64, so that rounding in the factors stays below 64 ulp; this is its
//     direct path, faster than any table from about 150 values.
// The error of either is of the size of the rounding of the reference's own
// argument -D/v, a few ulp per pair kernel.
//
// A plan may hold several embedding dimensions (a test over dims): all of
// them on the delay vectors of the largest, with C1 and any table computed
// once; a replicate's sums then hold one lane row per dimension, and its row
// of Q one block of Nh per dimension. The direct path computes them in one
// pass along each diagonal: each position's coordinate kernels (Gaussian,
// double exponential) or denominators (Cauchy) serve every dimension, a
// pair's kernel at dimension m being the product over the first m of its
// window (for the Cauchy kernel, all of a pair's dimensions come from one
// division). The tables are read once per dimension.
//
// Each value depends only on the sequence of values of the replicate, never
// on the thread that computes it or on how replicates are grouped: two
// permutations that give the same sequence (tied values) give the same row
// exactly. A replicate of a long series is split into parts (row or
// diagonal ranges fixed by Nvec alone) that threads may share, and
// finish_row adds the parts in order.
//
// Left out: input the vectorised exponential does not treat as std::exp
// does. usable() is false for non-finite values or scales; callers then use
// the reference.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "orvith/engine/fast_kernels.h"
#include "orvith/engine/fast_storage.h"
#include "orvith/plain/settings.h"

namespace testcore::fast {

enum class Path { automatic, table, root_table, direct };

// Where the automatic path changes: the largest full table and the largest
// root table (Gaussian and double exponential) the plan builds, per kernel
// and vector width. A table pays while it stays in cache; the direct loops
// run about twice as fast with 8 lanes (AVX-512) as with 4 (AVX2), while the
// table loops, bound by their loads, do not, so with fewer lanes tables pay
// up to longer series. Measured with bench/crossovers.py on both:
//   8 lanes: full tables to 1 MB (about 180 values), and no root table
//     (the direct loops are as fast from 300 values and faster from 500);
//   fewer: the Gaussian's full table to 1 MB (250 values), its root table
//     to 8 MB (1400); the Cauchy and double exponential tables to 8 MB
//     (700), where they beat the direct loops by 1.4 to 2 times.
struct Crossovers {
  std::size_t table_bytes;
  std::size_t root_table_bytes;
};
Crossovers crossovers(Kernel ker, std::size_t lanes);

// The loop that computes a replicate's joint sums. make_plan chooses it once,
// from the kernel, the shape, the size, the path asked for and what the
// target's code has (its *_available loops and crossovers()), and
// replicate_part runs it:
//   table, root_table    diagonal_sums, root_diagonal_sums over the plan's
//                        table (all bandwidths, or the roots only);
//   factored_diagonals   factor_diagonals: the double exponential from
//                        per-value factors, while the range of the values
//                        allows them;
//   gauss_diagonals      gauss_diagonal_sums, kernels on the fly;
//   cauchy_diagonals     cauchy_diagonal_sums, two bandwidths a division
//                        while the pair denominators' products stay finite;
//   pair_rows            pair_rows, any kernel and grid, by rows.
enum class Loop { table, root_table, factored_diagonals, gauss_diagonals, cauchy_diagonals, pair_rows };

// Pairs per part of a long replicate: a few milliseconds of work, fine
// enough to keep many threads busy on one replicate, coarse enough that the
// per-part gather of the permuted series costs nothing.
inline constexpr long long kPartPairs = 1 << 20;

// Everything a test computes once, read-only afterwards.
struct Plan {
  Kernel ker = Kernel::gauss;
  int n = 0, m = 1, l = 1, nh = 0, nhp = 0, nvec = 0;
  std::vector<int> dims;          // ascending embedding dimensions; m is the largest
  // The target whose loops laid the plan out (the one active when it was
  // made); every loop of the plan runs on it.
  const KernelTable* kernels = nullptr;
  std::size_t lanes = 1;          // its vector width
  Loop loop = Loop::pair_rows;
  bool share_division = false;    // see KernelSpec
  bool last_on_the_fly = false;   // table loop, see KernelSpec
  int parts = 1;                  // parts per replicate
  std::vector<int> part_bounds;   // parts + 1 boundaries: rows (pair_rows), else diagonals
  AlignedVector x;                // the series, n values + lanes of zero padding
  AlignedVector v, param;         // nhp scales and kernel parameters (see KernelSpec)
  int stride = 0, squarings = 0;  // squaring derivations (KernelSpec)
  std::vector<int> root;          // nh
  int width = 0;                  // doubles per table entry (KernelSpec)
  std::vector<double> diag;       // dims.size() nh: K_k(0)^dims[d], a diagonal pair's kernel
  AlignedVector c1;               // n lane rows
  std::vector<std::size_t> tri;   // n: offset of table row hi (table loops)
  TableVector table;              // n (n + 1) / 2 + 1 entries (table loops)
  std::size_t row_len = 0;        // factored: length of the rows of u, w and the scratch
  AlignedVector u, w;             // factored: nh rows (factor_diagonals)
  bool on_table() const { return loop == Loop::table || loop == Loop::root_table; }
  // The table's entry of zeros follows its n rows (table loops).
  std::size_t zero_entry() const { return static_cast<std::size_t>(n) * (n + 1) / 2 * width; }
  int ndims() const { return static_cast<int>(dims.size()); }
  // Doubles of one part's sums (replicate_part).
  std::size_t sums_size() const { return 2 * dims.size() * static_cast<std::size_t>(nhp); }
  KernelSpec kernel_spec() const {
    return {ker,   nh,   nhp, v.data(), param.data(), stride, squarings, root.data(), width, share_division,
            last_on_the_fly, zero_entry()};
  }
};

// Per-thread working storage for replicate_part.
struct Scratch {
  KernelScratch kernel;  // the kernel loops' own
  AlignedVector x1;    // the permuted series, padded (direct path)
  AlignedVector U, W;  // u and w along the permuted series (factored)
  AlignedVector f;     // one diagonal's coordinate kernels (factored)
};

bool kernel_of(char Ker, Kernel& ker);

// True when the fast statistic treats this input as the reference does:
// finite values, positive scales whose reciprocals are finite, M, L >= 1
// and Nvec >= 0.
bool usable(const double* x, int N, const double* h, int Nh, int M, int L, Kernel ker);

// The plan of a test of x with this shape (its delay vectors used_vectors(),
// 0 <= that <= N - (M-1) L), laid out for the target active now
// (select_target); everything in p is rewritten, so a plan kept from a test
// of another shape or target may be passed. threads > 1
// shares the once-per-test work (results do not depend on it). part_pairs
// sizes the parts (tests use small ones to exercise the split).
void make_plan(Plan& p, Kernel ker, const double* x, const Shape& shape, const double* h, Path path,
               int threads, long long part_pairs = kPartPairs);
// The plan of a test over the dimensions dims (ascending, at least one;
// shape.M is ignored): every dimension on the delay vectors of the largest,
// used_vectors() of shape with M = dims.back(). One dimension is the plan
// above.
void make_plan(Plan& p, Kernel ker, const double* x, const Shape& shape, const std::vector<int>& dims,
               const double* h, Path path, int threads, long long part_pairs = kPartPairs);

// Sums of part `part` of the replicate x[perm[0..N-1]], sums_size() doubles:
// lane row d (d < ndims()) the joint pair sum S of dims[d], and for part 0
// lane row ndims() + d the cross sum W of dims[d]. Runs the plan's loop on
// the plan's target, whatever target is active now.
void replicate_part(const Plan& p, const std::int32_t* perm, int part, Scratch& s, double* sums);

// Q[d Nh + k] for each dimension d and bandwidth k from the parts' sums,
// added in part order.
void finish_row(const Plan& p, const double* const* part_sums, double* Q);

// The statistic of one series, as sqdist_* computes it (for tests and
// benchmarks); the reference is used where usable() is false.
int fast_sqdist(char Ker, double* Q, const double* x, const Shape& shape, const double* h,
                Path path = Path::automatic, long long part_pairs = kPartPairs);
// The same over several dimensions (make_plan's): Q[d Nh + k].
int fast_sqdist_dims(char Ker, double* Q, const double* x, const Shape& shape, const std::vector<int>& dims,
                     const double* h, Path path = Path::automatic, long long part_pairs = kPartPairs);

}  // namespace testcore::fast
