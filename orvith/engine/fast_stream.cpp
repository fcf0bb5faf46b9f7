// fast_stream.cpp: see fast_stream.h.
#include "orvith/engine/fast_stream.h"

namespace testcore {

void skip_uniforms(Stream& s, long long n) {
  while (n > 0) {
    if (s.seed <= 0 || s.gen.iy == 0) {  // a draw that initialises: the ordinary way
      ran1(s);
      --n;
      continue;
    }
    // Locals, so that the loop runs in registers and the table in L1, and
    // the state two steps ahead (A^2 s mod m), so that consecutive steps
    // do not wait on each other: the draw-to-draw chain is then the table's
    // (one shift, one load), as in UniformRun.
    std::int32_t iv[kTableSize];
    for (int j = 0; j < kTableSize; ++j) iv[j] = s.gen.iv[j];
    std::int32_t state = s.seed, ahead = stream_detail::step(state), iy = s.gen.iy;
    // Steps from 1 .. 2^31 - 2 stay there; only a state of 2^31 - 1 written by
    // a caller steps to 0, after which the next draw initialises again.
    while (n > 0) {
      const std::int32_t after = stream_detail::step2(state);
      state = ahead;
      ahead = after;
      iy = minstd::displace(iv, iy, state);
      --n;
      if (state == 0 || iy == 0) break;
    }
    for (int j = 0; j < kTableSize; ++j) s.gen.iv[j] = iv[j];
    s.seed = state;
    s.gen.iy = iy;
  }
}

}  // namespace testcore
