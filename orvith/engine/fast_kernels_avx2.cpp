// fast_kernels_avx2.cpp: the kernel loops for AVX2 with FMA, BMI2 and F16C.
#define HWY_BASELINE_TARGETS HWY_AVX2
#define ORVITH_KERNEL_TABLE kAvx2Kernels
#include "orvith/engine/fast_kernels-inl.h"
