// rng.cpp: ran1 and gasdev on an explicit Generator; see rng.h.
#include "orvith/plain/rng.h"

#include <cmath>

namespace testcore {
namespace {

using minstd::kA, minstd::kM, minstd::kQ, minstd::kR;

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
  g.iy = minstd::displace(g.iv, g.iy, *idum);
  return minstd::deviate(g.iy);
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
