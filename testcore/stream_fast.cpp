// stream_fast.cpp: see stream_fast.h.
#include "testcore/stream_fast.h"

namespace testcore {

void skip_uniforms(Stream& s, long long n) {
  while (n > 0) {
    if (s.seed <= 0 || s.gen.iy == 0) {  // a draw that initialises: the ordinary way
      ran1(s);
      --n;
      continue;
    }
    // Locals, so that the loop runs in registers and the table in L1.
    std::int32_t state = s.seed, iy = s.gen.iy;
    // Steps from 1 .. 2^31 - 2 stay there; only a state of 2^31 - 1 written by
    // a caller steps to 0, after which the next draw initialises again.
    while (n > 0) {
      state = stream_detail::step(state);
      const int j = iy >> stream_detail::kSlotShift;
      iy = s.gen.iv[j];
      s.gen.iv[j] = state;
      --n;
      if (state == 0 || iy == 0) break;
    }
    s.seed = state;
    s.gen.iy = iy;
  }
}

}  // namespace testcore
