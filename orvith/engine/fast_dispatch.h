// fast_dispatch.h: the kernel loops of one instruction set as a table of
// function pointers, one table per compiled target.
//   KernelTable                      the loops of fast_kernels.h for one target
//   kBaselineKernels, kSse4Kernels, kAvx2Kernels, kAvx3Kernels
//                                    each target's table (fast_kernels_<target>.cpp)
// fast_kernels.cpp chooses one table at the first kernel call, from the
// processor's features, and every function of fast_kernels.h calls through it;
// a Plan (fast_statistic.h) keeps the table active when it was made
// (active_kernels()) and calls through that one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orvith/engine/fast_kernels.h"

namespace testcore::fast {

struct KernelTable {
  const char* name;  // as simd_target() reports it
  std::size_t (*lanes)();
  void (*exp_nonpositive)(const double*, double*, std::size_t);
  void (*table_rows)(const KernelSpec&, const double*, int, int, const std::size_t*, double*);
  void (*c1_rows)(const KernelSpec&, const double*, int, int, int, double*);
  void (*table_and_c1)(const KernelSpec&, const double*, int, const std::size_t*, double*, double*);
  void (*pair_rows)(const KernelSpec&, const double*, int, int, int, int, int, double*);
  void (*factor_c1_rows)(int, int, const double*, const double*, const double*, std::size_t, int, int,
                         int, double*);
  void (*factor_diagonals)(const KernelSpec&, const double*, const double*, const double*, std::size_t,
                           int, const int*, int, int, int, int, double*, double*);
  void (*diagonal_sums)(const KernelSpec&, const double*, const double*, const std::int32_t*, int, int,
                        int, KernelScratch&, double*);
  bool (*last_on_the_fly_available)(const KernelSpec&, int);
  bool (*gauss_diagonals_available)(const KernelSpec&);
  void (*gauss_diagonal_sums)(const KernelSpec&, const double*, int, const int*, int, int, int, int,
                              KernelScratch&, double*);
  bool (*cauchy_diagonals_available)(const KernelSpec&, int, int);
  void (*cauchy_diagonal_sums)(const KernelSpec&, const double*, int, const int*, int, int, int, int,
                               KernelScratch&, double*);
  bool (*root_table_available)(const KernelSpec&);
  void (*root_diagonal_sums)(const KernelSpec&, const double*, const std::int32_t*, int, int, int,
                             KernelScratch&, double*);
  void (*cross_sum)(int, const double*, const std::int32_t*, int, int, int, KernelScratch&, double*);
};

// The baseline is Highway's SCALAR or EMU128 target, whichever it compiles
// for the processors without SSE4 with this compiler.
extern const KernelTable kBaselineKernels, kSse4Kernels, kAvx2Kernels, kAvx3Kernels;

}  // namespace testcore::fast
