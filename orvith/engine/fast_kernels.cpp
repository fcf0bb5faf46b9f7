// fast_kernels.cpp: see fast_kernels.h. Chooses the kernel table of one
// instruction set (fast_dispatch.h) at the first kernel call and forwards
// every loop to it (a plan calls the table it was made with directly).
// Compiled for the baseline: it runs before anything knows what the
// processor has.
#include "orvith/engine/fast_kernels.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "orvith/engine/fast_cpu.h"
#include "orvith/engine/fast_dispatch.h"

namespace testcore::fast {
namespace {

// Ties a table to the test of whether the processor runs it. The list is searched front to back,
// so its order decides which table wins.
struct Compiled {
  const KernelTable* table;
  bool (*runs)(const CpuFeatures&);
  // Must agree with the numbers cap_from returns: a cap of r rules out every entry whose rank is
  // below r.
  int rank;  // 0 the widest; see cap_from
};

// Best first; every build compiles all four (orvith/sources.txt).
constexpr Compiled kCompiled[] = {
    {&kAvx3Kernels, [](const CpuFeatures& f) { return f.avx3; }, 0},
    {&kAvx2Kernels, [](const CpuFeatures& f) { return f.avx2; }, 1},
    {&kSse4Kernels, [](const CpuFeatures& f) { return f.sse4; }, 2},
    {&kBaselineKernels, [](const CpuFeatures&) { return true; }, 3},
};

// The rank ORVITH_TARGET names (in any case; simd_target()'s names too): 0
// when unset, -1 when it names nothing known.
int cap_from(const char* env) {
  // An empty value counts as unset and so caps nothing.
  if (env == nullptr || *env == '\0') return 0;
  std::string w(env);
  // std::tolower is undefined for a negative int other than EOF, which a plain char above 127 can
  // become, hence the cast to unsigned char first.
  for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (w == "avx512" || w == "avx3") return 0;
  if (w == "avx2") return 1;
  if (w == "sse4") return 2;
  if (w == "baseline" || w == "scalar" || w == "emu128") return 3;
  // Kept apart from 0 so that a caller can tell an unknown name from no cap; initial_table clamps
  // both to 0.
  return -1;
}

// The best table the processor runs, at or below ORVITH_TARGET's.
const KernelTable* initial_table() {
  const CpuFeatures cpu = cpu_features();
  // An unknown value is ignored: the library writes nothing on standard
  // error of its own (an R package may not).
  const int cap = std::max(cap_from(std::getenv("ORVITH_TARGET")), 0);
  // With sse4 the cap is 2, so an AVX-512 machine passes over ranks 0 and 1 and takes the SSE4
  // table. With avx2 on a processor that has only SSE4, rank 1 fails its runs test and the search
  // goes on down to rank 2.
  for (const Compiled& c : kCompiled)
    if (c.rank >= cap && c.runs(cpu)) return c.table;
  return &kBaselineKernels;
}

// The function-local static is initialised once, by whichever thread gets here first, while others
// wait. ORVITH_TARGET is therefore read a single time, and changing it afterwards has no effect.
std::atomic<const KernelTable*>& active_slot() {
  static std::atomic<const KernelTable*> slot{initial_table()};
  return slot;
}

// Relaxed order is enough because the tables are constant-initialised and never written: the
// pointer publishes no other data, and a reader needs only one of the valid pointers.
const KernelTable& active() { return *active_slot().load(std::memory_order_relaxed); }

}  // namespace

// The reference is to a table with static storage, not to the slot, so it stays valid and
// unchanged after select_target.
const KernelTable& active_kernels() { return active(); }

// Tests the processor only; ORVITH_TARGET's cap does not shorten this list.
std::vector<std::string> runnable_targets() {
  const CpuFeatures cpu = cpu_features();
  std::vector<std::string> names;
  for (const Compiled& c : kCompiled)
    if (c.runs(cpu)) names.emplace_back(c.table->name);
  return names;
}

// Matches the table's name exactly, case included, unlike ORVITH_TARGET: "AVX2" can succeed where
// "avx2" throws. It may also go above the environment's cap. When it throws, the active table is
// left as it was.
void select_target(const std::string& name) {
  const CpuFeatures cpu = cpu_features();
  for (const Compiled& c : kCompiled)
    if (name == c.table->name && c.runs(cpu)) {
      active_slot().store(c.table, std::memory_order_relaxed);
      return;
    }
  throw std::invalid_argument("no runnable kernel target named " + name);
}

// May change after select_target, and with it the padding that nhp and the input arrays need, so
// storage sized for one target must not be handed to another's loops.
std::size_t simd_lanes() { return active().lanes(); }
const char* simd_target() { return active().name; }

// Each forwarder here reads the slot afresh, so two successive calls can run different tables if
// select_target comes between them.
void exp_nonpositive(const double* x, double* y, std::size_t n) { active().exp_nonpositive(x, y, n); }

void table_rows(const KernelSpec& s, const double* x, int hi_begin, int hi_end,
                const std::size_t* tri, double* table) {
  active().table_rows(s, x, hi_begin, hi_end, tri, table);
}

void c1_rows(const KernelSpec& s, const double* x, int n, int a_begin, int a_end, double* c1) {
  active().c1_rows(s, x, n, a_begin, a_end, c1);
}

void table_and_c1(const KernelSpec& s, const double* x, int n, const std::size_t* tri, double* table,
                  double* c1) {
  active().table_and_c1(s, x, n, tri, table, c1);
}

void pair_rows(const KernelSpec& s, const double* x1, int nvec, int m, int l, int i_begin,
               int i_end, double* S) {
  active().pair_rows(s, x1, nvec, m, l, i_begin, i_end, S);
}

// Full vectors are loaded and lanes past n masked out: with n = 5 and 4 lanes, the second step
// reads positions 4 to 7 of x, u and w but adds only position 4. Padding lanes of a row are set to
// 1.
void factor_c1_rows(int nh, int nhp, const double* x, const double* u, const double* w,
                    std::size_t stride, int n, int a_begin, int a_end, double* c1) {
  active().factor_c1_rows(nh, nhp, x, u, w, stride, n, a_begin, a_end, c1);
}

// f is overwritten with coordinate kernels, so concurrent calls need separate buffers.
void factor_diagonals(const KernelSpec& s, const double* x1, const double* U, const double* W,
                      std::size_t stride, int nvec, const int* dims, int ndims, int l, int d_begin, int d_end,
                      double* f, double* S) {
  active().factor_diagonals(s, x1, U, W, stride, nvec, dims, ndims, l, d_begin, d_end, f, S);
}

void diagonal_sums(const KernelSpec& s, const double* table, const double* x, const std::int32_t* perm,
                   int nvec, int m, int l, KernelScratch& scratch, double* S) {
  active().diagonal_sums(s, table, x, perm, nvec, m, l, scratch, S);
}

// Ask the same table that will run the loop; the answer may differ between targets.
bool last_on_the_fly_available(const KernelSpec& s, int m) {
  return active().last_on_the_fly_available(s, m);
}

bool gauss_diagonals_available(const KernelSpec& s) { return active().gauss_diagonals_available(s); }

void gauss_diagonal_sums(const KernelSpec& s, const double* x1, int nvec, const int* dims, int ndims, int l,
                         int d_begin, int d_end, KernelScratch& scratch, double* S) {
  active().gauss_diagonal_sums(s, x1, nvec, dims, ndims, l, d_begin, d_end, scratch, S);
}

bool cauchy_diagonals_available(const KernelSpec& s, int m, int l) {
  return active().cauchy_diagonals_available(s, m, l);
}

void cauchy_diagonal_sums(const KernelSpec& s, const double* x1, int nvec, const int* dims, int ndims, int l,
                          int d_begin, int d_end, KernelScratch& scratch, double* S) {
  active().cauchy_diagonal_sums(s, x1, nvec, dims, ndims, l, d_begin, d_end, scratch, S);
}

bool root_table_available(const KernelSpec& s) { return active().root_table_available(s); }

void root_diagonal_sums(const KernelSpec& s, const double* table, const std::int32_t* perm, int nvec,
                        int m, int l, KernelScratch& scratch, double* S) {
  active().root_diagonal_sums(s, table, perm, nvec, m, l, scratch, S);
}

void cross_sum(int nhp, const double* c1, const std::int32_t* perm, int nvec, int m, int l,
               KernelScratch& scratch, double* W) {
  active().cross_sum(nhp, c1, perm, nvec, m, l, scratch, W);
}

}  // namespace testcore::fast
