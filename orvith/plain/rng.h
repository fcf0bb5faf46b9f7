// rng.h: the program's one stream of uniform and normal deviates.
//   double ran1(Generator& g, std::int32_t* idum);    uniform on (0, 1)
//   double gasdev(Generator& g, std::int32_t* idum);  standard normal
// ran1 is the Park-Miller minimal standard generator (multiplier 16807,
// modulus 2^31 - 1) with a 32-slot Bays-Durham shuffle on its output;
// gasdev is Marsaglia's polar form of Box-Muller, holding the second
// deviate of each accepted pair for the next call.
//
// The state variable *idum belongs to the caller: writing a value <= 0
// into it re-seeds, and the next ran1 call refills the table from it.
// Everything else (table, iy, held deviate) lives in Generator, a plain
// copyable value, so that a parallel driver can snapshot the stream.
// Re-seeding deliberately does not clear the held normal deviate.
//
// REFERENCES: S. K. Park and K. W. Miller, CACM 31(10), 1988;
//             C. Bays and S. D. Durham, ACM TOMS 2(1), 1976.
#pragma once

#include <cstdint>

namespace testcore {

inline constexpr int kTableSize = 32;

// The generator's constants, and the Bays-Durham output step that ran1 and
// the faster draws of fast_stream.h share.
namespace minstd {
inline constexpr std::int32_t kA = 16807;       // multiplier
inline constexpr std::int32_t kM = 2147483647;  // modulus 2^31 - 1
inline constexpr std::int32_t kQ = 127773;      // kM / kA, Schrage's quotient
inline constexpr std::int32_t kR = 2836;        // kM % kA, Schrage's remainder
inline constexpr int kSlotShift = 26;           // table slot of a value: / (1 + (kM - 1) / kTableSize) = 2^26
inline constexpr double kScale = 4.656612875245797e-10;  // nearest double to 1 / kM
inline constexpr double kCap = 0.99999988;               // keeps the result below 1
static_assert(1 + (kM - 1) / kTableSize == 1 << kSlotShift);

// The new state displaces the table entry that iy points at; that entry is
// the new iy, returned, and deviate(iy) is the draw. iy is never negative,
// so the slot is a shift of it as unsigned (no sign extension on the
// draw-to-draw chain). Values in and out, so that a caller's copy of the
// state can stay in registers.
inline std::int32_t displace(std::int32_t* iv, std::int32_t iy, std::int32_t state) {
  const std::uint32_t j = static_cast<std::uint32_t>(iy) >> kSlotShift;
  const std::int32_t out = iv[j];
  iv[j] = state;
  return out;
}
inline double deviate(std::int32_t iy) {
  const double temp = kScale * iy;
  return temp > kCap ? kCap : temp;
}
}  // namespace minstd

struct Generator {                    // hidden state of a program's one stream
  std::int32_t iy = 0;                // last value taken from the table; 0 = table not filled
  std::int32_t iv[kTableSize] = {};   // Bays-Durham shuffle table
  int iset = 0;                       // nonzero while gset holds a deviate
  double gset = 0.0;                  // held second normal deviate
};

// One program's stream: the hidden state and the caller-visible seed.
// Copying a Stream snapshots the stream exactly.
struct Stream {
  Generator gen;
  std::int32_t seed = -1;
};

double ran1(Generator& g, std::int32_t* idum);
double gasdev(Generator& g, std::int32_t* idum);

inline double ran1(Stream& s) { return ran1(s.gen, &s.seed); }
inline double gasdev(Stream& s) { return gasdev(s.gen, &s.seed); }

}  // namespace testcore
