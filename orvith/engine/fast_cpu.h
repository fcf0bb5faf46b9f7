// fast_cpu.h: which of the kernels' instruction sets this processor, and
// its operating system, can run.
//   CpuFeatures cpu_features();
#pragma once

namespace testcore::fast {

// Each group holds the one before it. The groups are those the kernels are
// compiled for (fast_kernels_<target>.cpp): the instructions of the target
// and, for AVX2 and AVX-512, the operating system saving their registers.
struct CpuFeatures {
  bool sse4 = false;  // SSSE3, SSE4.1, SSE4.2, CLMUL, AES
  bool avx2 = false;  // AVX, AVX2, BMI, BMI2, FMA, F16C, LZCNT; YMM state enabled
  bool avx3 = false;  // AVX-512 F, VL, DQ, BW; opmask and ZMM state enabled
};

CpuFeatures cpu_features();

}  // namespace testcore::fast
