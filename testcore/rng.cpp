// rng.cpp: ran1 and gasdev on an explicit Generator; see rng.h.
#include "testcore/rng.h"

#include <cmath>

namespace testcore {
namespace {

constexpr std::int32_t kA = 16807;       // multiplier
constexpr std::int32_t kM = 2147483647;  // modulus 2^31 - 1
constexpr std::int32_t kQ = 127773;      // kM / kA
constexpr std::int32_t kR = 2836;        // kM % kA
constexpr std::int32_t kNdiv = 1 + (kM - 1) / kTableSize;  // 2^26: table slot of a value
constexpr double kScale = 4.656612875245797e-10;           // nearest double to 1 / kM
constexpr double kCap = 0.99999988;                        // keeps the result below 1

// Schrage: a*s mod m without overflow in signed 32 bits.
inline std::int32_t step(std::int32_t s) {
  const std::int32_t k = s / kQ;
  s = kA * (s - k * kQ) - kR * k;
  if (s < 0) s += kM;
  return s;
}

}  // namespace

double ran1(Generator& g, std::int32_t* idum) {
  if (*idum <= 0 || g.iy == 0) {
    // -INT32_MIN does not fit; it and every state >= 0 start from 1.
    if (*idum == INT32_MIN || -*idum < 1) {
      *idum = 1;
    } else {
      *idum = -*idum;
    }
    for (int j = kTableSize + 7; j >= 0; --j) {
      *idum = step(*idum);
      if (j < kTableSize) g.iv[j] = *idum;
    }
    g.iy = g.iv[0];
  }
  *idum = step(*idum);
  const int j = g.iy / kNdiv;
  g.iy = g.iv[j];
  g.iv[j] = *idum;
  const double temp = kScale * g.iy;
  return temp > kCap ? kCap : temp;
}

double gasdev(Generator& g, std::int32_t* idum) {
  if (g.iset != 0) {
    g.iset = 0;
    return g.gset;
  }
  double v1, v2, rsq;
  do {
    v1 = 2.0 * ran1(g, idum) - 1.0;
    v2 = 2.0 * ran1(g, idum) - 1.0;
    rsq = v1 * v1 + v2 * v2;
  } while (rsq >= 1.0 || rsq == 0.0);
  const double fac = std::sqrt(-2.0 * std::log(rsq) / rsq);
  g.gset = v1 * fac;
  g.iset = 1;
  return v2 * fac;
}

}  // namespace testcore
