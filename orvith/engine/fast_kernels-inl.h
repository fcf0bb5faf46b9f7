// fast_kernels-inl.h: the kernel loops of fast_kernels.h for one instruction
// set, included once by each fast_kernels_<target>.cpp, which names the
// target that Highway's static dispatch compiles for (HWY_BASELINE_TARGETS)
// and the table that exports its loops (ORVITH_KERNEL_TABLE).
// Everything here lives in testcore::fast::HWY_NAMESPACE (N_AVX2, ...) and
// is compiled under that target's attributes only, so nothing outside the
// namespace (library templates included) needs the wider instructions. The
// target's loops are exported as one KernelTable, see fast_dispatch.h.
// The loops themselves are in one file per concern, included below:
// fast_basics (exponential, squarings, lane sums), fast_rows (the table,
// C1, pairs by rows), fast_coordinates (window products of coordinate
// kernels formed on the fly), fast_factor (double exponential), fast_direct
// (Gaussian and Cauchy on the fly), fast_offsets (the table offsets along
// diagonals), fast_windows (window products over the table), fast_roots (the
// table of root bandwidths).
// Exponentials come from Highway's vectorised Exp (hwy/contrib/math, within
// 1 ulp); each lane is computed on its own, so a value never depends on its
// neighbours in a vector or on where a loop starts.
//
// Two kinds of loops: generic ones for any number of bandwidths, staging
// kernel values in memory, and specialised ones with the number of
// bandwidths (up to 8) fixed at compile time, and with it the squaring
// stride in the diagonal loops and, on the table path, M and the vectors
// per lane row, so that kernel values and sums stay in registers. Both give the same kind of
// result; the specialised ones are several times faster.
#if !defined(HWY_BASELINE_TARGETS) || !defined(ORVITH_KERNEL_TABLE)
#error "include from a fast_kernels_<target>.cpp, which names its target and table"
#endif
#define HWY_COMPILE_ONLY_STATIC 1
#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

#include <algorithm>
#include <type_traits>

#include "orvith/engine/fast_dispatch.h"
#include "orvith/engine/fast_kernels.h"
#include "orvith/engine/fast_storage.h"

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

}  // namespace testcore::fast::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

// The loops, by concern (each file reopens the namespace above).
#include "orvith/engine/fast_basics-inl.h"
#include "orvith/engine/fast_rows-inl.h"
#include "orvith/engine/fast_coordinates-inl.h"
#include "orvith/engine/fast_factor-inl.h"
#include "orvith/engine/fast_direct-inl.h"
#include "orvith/engine/fast_offsets-inl.h"
#include "orvith/engine/fast_windows-inl.h"
#include "orvith/engine/fast_roots-inl.h"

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
