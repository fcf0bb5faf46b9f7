// fast_kernels_sse4.cpp: the kernel loops for SSE4.2 with CLMUL and AES.
#define HWY_BASELINE_TARGETS HWY_SSE4
#define ORVITH_KERNEL_TABLE kSse4Kernels
#include "orvith/engine/fast_kernels-inl.h"
