// fast_cpu.cpp: see fast_cpu.h. Reads CPUID and, where the system enables
// XSAVE, the register state it saves (XCR0).
#include "orvith/engine/fast_cpu.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace testcore::fast {
namespace {

#if defined(__x86_64__) || defined(__i386__)
struct Regs {
  unsigned a = 0, b = 0, c = 0, d = 0;
};

Regs cpuid(unsigned leaf, unsigned sub = 0) {
  Regs r;
  if (__get_cpuid_count(leaf, sub, &r.a, &r.b, &r.c, &r.d) == 0) return Regs{};
  return r;
}

bool bit(unsigned reg, int i) { return ((reg >> i) & 1u) != 0; }

// XCR0 through the instruction's encoding, as it needs no compiler flag.
std::uint64_t xcr0() {
  std::uint32_t lo = 0, hi = 0;
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(0));
  return (static_cast<std::uint64_t>(hi) << 32) | lo;
}
#endif

}  // namespace

CpuFeatures cpu_features() {
  CpuFeatures f;
#if defined(__x86_64__) || defined(__i386__)
  const Regs l1 = cpuid(1), l7 = cpuid(7), ext = cpuid(0x80000001);
  f.sse4 = bit(l1.c, 9) && bit(l1.c, 19) && bit(l1.c, 20) && bit(l1.c, 1) && bit(l1.c, 25);
  const bool osxsave = bit(l1.c, 27);
  const std::uint64_t saved = osxsave ? xcr0() : 0;
  const bool ymm = (saved & 0x6) == 0x6;     // SSE and AVX state
  const bool zmm = (saved & 0xe6) == 0xe6;   // and opmask, upper ZMM, ZMM16-31
  f.avx2 = f.sse4 && ymm && bit(l1.c, 28) && bit(l7.b, 5) && bit(l7.b, 3) && bit(l7.b, 8) &&
           bit(l1.c, 12) && bit(l1.c, 29) && bit(ext.c, 5);
  f.avx3 = f.avx2 && zmm && bit(l7.b, 16) && bit(l7.b, 31) && bit(l7.b, 17) && bit(l7.b, 30);
#endif
  return f;
}

}  // namespace testcore::fast
