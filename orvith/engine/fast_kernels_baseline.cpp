// fast_kernels_baseline.cpp: the kernel loops for the baseline, any x86-64 (SSE2): Highway's portable
// code (its SCALAR target with GCC before 12.3, EMU128 otherwise).
#define HWY_BASELINE_TARGETS HWY_BASELINE_SCALAR
#define ORVITH_KERNEL_TABLE kBaselineKernels
#include "orvith/engine/fast_kernels-inl.h"
