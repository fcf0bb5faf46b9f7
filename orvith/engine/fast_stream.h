// fast_stream.h: the uniform draws of rng.h, taken faster.
//   double next_uniform(Stream& s);           same value and new state as ran1(s)
//   void   skip_uniforms(Stream& s, long long n);  as n calls of ran1(s), values unused
// ran1 takes the Park-Miller step with Schrage's factorisation, a chain of
// a division by a constant and two products per draw. Here the step is one
// 64-bit product reduced modulo 2^31 - 1 (2^31 = 1 mod m, so the high bits
// fold onto the low ones), which gives the same state for every state from
// 1 to 2^31 - 1; the shuffle table, iy, the scale and the cap are those of
// ran1. A draw that (re)fills the table goes through ran1 itself. The held
// normal deviate is untouched, as ran1 leaves it.
//
// The fast engine draws its permutations and tie-breaks with next_uniform;
// the power study uses skip_uniforms to find where each simulation's stream
// starts without running the tests in between.
#pragma once

#include <cstdint>

#include "orvith/plain/rng.h"

namespace testcore {

namespace stream_detail {
// kMult s mod (2^31 - 1) for 0 <= s <= 2^31 - 1 and kMult < 2^29: the
// product stays below 2^60 and the folded sum below 2^31 + 2^29, so one
// subtraction reduces it.
template <std::uint64_t kMult>
inline std::int32_t fold_step(std::int32_t s) {
  static_assert(kMult < (std::uint64_t{1} << 29));
  constexpr std::uint64_t kM = minstd::kM;
  const std::uint64_t p = kMult * static_cast<std::uint64_t>(s);
  std::uint64_t r = (p & kM) + (p >> 31);
  if (r >= kM) r -= kM;
  return static_cast<std::int32_t>(r);
}
constexpr std::uint64_t kA = minstd::kA;
// One step, and two at once (16807^2 s mod (2^31 - 1)).
inline std::int32_t step(std::int32_t s) { return fold_step<kA>(s); }
inline std::int32_t step2(std::int32_t s) { return fold_step<kA * kA>(s); }
}  // namespace stream_detail

inline double next_uniform(Stream& s) {
  if (s.seed <= 0 || s.gen.iy == 0) return ran1(s);
  s.seed = stream_detail::step(s.seed);
  s.gen.iy = minstd::displace(s.gen.iv, s.gen.iy, s.seed);
  return minstd::deviate(s.gen.iy);
}

void skip_uniforms(Stream& s, long long n);

// A run of next_uniform draws from a local copy of the state, written back
// by commit() (and on destruction). In a loop that also writes 32-bit
// integers through a pointer, a copy that no pointer can reach keeps the
// state in registers; the shuffles draw this way. The state one step ahead
// is kept too and each new one is taken two steps from the last but one,
// which halves the chain of dependent products.
class UniformRun {
 public:
  explicit UniformRun(Stream& s) : s_(s) { load(); }
  UniformRun(const UniformRun&) = delete;
  UniformRun& operator=(const UniformRun&) = delete;
  ~UniformRun() { commit(); }

  double next() {
    if (seed_ <= 0 || iy_ == 0) {  // (re)initialisation: the ordinary way
      commit();
      const double u = ran1(s_);
      load();
      return u;
    }
    const std::int32_t after = stream_detail::step2(seed_);
    seed_ = ahead_;
    ahead_ = after;
    // minstd::displace written out: handing it iv_ would keep the state out
    // of registers (a tenth slower per test at 100 values).
    const std::uint32_t j = static_cast<std::uint32_t>(iy_) >> minstd::kSlotShift;
    iy_ = iv_[j];
    iv_[j] = seed_;
    return minstd::deviate(iy_);
  }

  void commit() {
    s_.seed = seed_;
    s_.gen.iy = iy_;
    for (int j = 0; j < kTableSize; ++j) s_.gen.iv[j] = iv_[j];
  }

 private:
  void load() {
    seed_ = s_.seed;
    ahead_ = seed_ > 0 ? stream_detail::step(seed_) : 0;
    iy_ = s_.gen.iy;
    for (int j = 0; j < kTableSize; ++j) iv_[j] = s_.gen.iv[j];
  }
  std::int32_t iv_[kTableSize] = {};  // first: a slot's address is then the object's plus 4 j
  Stream& s_;
  std::int32_t seed_ = 0, ahead_ = 0, iy_ = 0;
};

}  // namespace testcore
