// fast_kernels_avx3.cpp: the kernel loops for AVX-512 (F, VL, DQ, BW).
#define HWY_BASELINE_TARGETS HWY_AVX3
#define ORVITH_KERNEL_TABLE kAvx3Kernels
#include "orvith/engine/fast_kernels-inl.h"
