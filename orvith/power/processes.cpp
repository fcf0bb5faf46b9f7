// processes.cpp: makeseries0..13; see processes.h.
// Every draw is its own statement, so the order of the draws is the order
// of the statements and never depends on how a compiler orders operands.
// Burn-ins of models 4-6 and 8-10 run in locals; x[0] is the value after
// the last burn-in step (model 10: the first step after it).
#include "orvith/power/processes.h"

#include <cmath>

#include "orvith/plain/transforms.h"

namespace orvith_power {

using testcore::gasdev;
using testcore::ran1;
using testcore::Stream;

double sign_step(double prev, double d) { return prev > 0 ? d + 1 : d - 1; }

double threshold_step(double w, double d) { return w < 1 ? -0.5 * w + d : 0.4 * d; }

// x[t] = e[t]
void makeseries0(Stream& rng, double* x, int n) {
  for (int t = 0; t < n; ++t) x[t] = gasdev(rng);
}

// x[t] = e[t] + 0.8 e[t-1]^2; the first draw is e[-1].
void makeseries1(Stream& rng, double* x, int n) {
  double e1 = gasdev(rng);
  for (int t = 0; t < n; ++t) {
    const double e = gasdev(rng);
    x[t] = e + 0.8 * e1 * e1;
    e1 = e;
  }
}

// x[t] = e[t] + 0.6 (e[t-1]^2 + e[t-2]^2). Of the five start draws only the
// 4th (e[-2]) and 5th (e[-1]) are used; the first three just advance the stream.
void makeseries2(Stream& rng, double* x, int n) {
  double e1 = gasdev(rng), e2 = 0;
  for (int i = 0; i < 4; ++i) {
    e2 = e1;
    e1 = gasdev(rng);
  }
  for (int t = 0; t < n; ++t) {
    const double e = gasdev(rng);
    x[t] = e + 0.6 * (e1 * e1 + e2 * e2);
    e2 = e1;
    e1 = e;
  }
}

// x[t] = e[t] + 0.8 e[t-1] e[t-2]; the 3rd and 4th of four start draws are e[-2], e[-1].
void makeseries3(Stream& rng, double* x, int n) {
  double e1 = gasdev(rng), e2 = 0;
  for (int i = 0; i < 3; ++i) {
    e2 = e1;
    e1 = gasdev(rng);
  }
  for (int t = 0; t < n; ++t) {
    const double e = gasdev(rng);
    x[t] = e + 0.8 * e1 * e2;
    e2 = e1;
    e1 = e;
  }
}

// AR(1): x[t] = 0.3 x[t-1] + e[t], after 49 burn-in steps.
void makeseries4(Stream& rng, double* x, int n) {
  double v = gasdev(rng);
  for (int i = 0; i < 49; ++i) {
    const double e = gasdev(rng);
    v = 0.3 * v + e;
  }
  x[0] = v;
  for (int t = 1; t < n; ++t) {
    const double e = gasdev(rng);
    x[t] = 0.3 * x[t - 1] + e;
  }
}

// x[t] = 0.8 |x[t-1]|^0.5 + e[t], after 49 burn-in steps.
void makeseries5(Stream& rng, double* x, int n) {
  double v = gasdev(rng);
  for (int i = 0; i < 49; ++i) {
    const double e = gasdev(rng);
    v = 0.8 * std::pow(std::fabs(v), 0.5) + e;
  }
  x[0] = v;
  for (int t = 1; t < n; ++t) {
    const double e = gasdev(rng);
    x[t] = 0.8 * std::pow(std::fabs(x[t - 1]), 0.5) + e;
  }
}

// Sign autoregression: x[t] = e[t] + 1 after a positive value, e[t] - 1 otherwise.
void makeseries6(Stream& rng, double* x, int n) {
  double v = gasdev(rng);
  for (int i = 0; i < 49; ++i) {
    const double d = gasdev(rng);
    v = sign_step(v, d);
  }
  x[0] = v;
  for (int t = 1; t < n; ++t) {
    const double d = gasdev(rng);
    x[t] = sign_step(x[t - 1], d);
  }
}

// Bilinear: x[t] = 0.6 e[t-1] x[t-2] + e[t]. The burn-in fills x[0..49];
// its last two values restart the array and p, the innovation of x[49],
// carries over, so the path continues without a seam.
void makeseries7(Stream& rng, double* x, int n) {
  double d = gasdev(rng);
  x[0] = d;
  x[1] = d;
  double p = d;
  for (int i = 2; i < 50; ++i) {
    d = gasdev(rng);
    x[i] = 0.6 * p * x[i - 2] + d;
    p = d;
  }
  x[0] = x[48];
  x[1] = x[49];
  for (int t = 2; t < n; ++t) {
    d = gasdev(rng);
    x[t] = 0.6 * p * x[t - 2] + d;
    p = d;
  }
}

// ARCH(1): x[t] = e[t] sqrt(1 + 0.4 x[t-1]^2), after 50 burn-in steps.
void makeseries8(Stream& rng, double* x, int n) {
  double v = gasdev(rng);
  for (int i = 0; i < 50; ++i) {
    const double ht = 1 + 0.4 * v * v;
    const double s = std::sqrt(ht);
    v = gasdev(rng) * s;
  }
  x[0] = v;
  for (int t = 1; t < n; ++t) {
    const double ht = 1 + 0.4 * x[t - 1] * x[t - 1];
    x[t] = gasdev(rng) * std::sqrt(ht);
  }
}

// GARCH(1,1): ht = 0.8 ht + 0.01 + 0.15 x[t-1]^2, x[t] = e[t] sqrt(ht); ht
// starts at 1 and carries on from the 50 burn-in steps.
void makeseries9(Stream& rng, double* x, int n) {
  double v = gasdev(rng);
  double ht = 1;
  for (int i = 0; i < 50; ++i) {
    ht = 0.8 * ht + 0.01 + 0.15 * v * v;
    v = gasdev(rng) * std::sqrt(ht);
  }
  x[0] = v;
  for (int t = 1; t < n; ++t) {
    ht = 0.8 * ht + 0.01 + 0.15 * x[t - 1] * x[t - 1];
    x[t] = gasdev(rng) * std::sqrt(ht);
  }
}

// Threshold AR(1): 50 burn-in steps that are not stored, then x[0] is the
// step after them. One draw per step, in both regimes.
void makeseries10(Stream& rng, double* x, int n) {
  double v = gasdev(rng);
  for (int i = 0; i < 50; ++i) {
    const double d = gasdev(rng);
    v = threshold_step(v, d);
  }
  for (int t = 0; t < n; ++t) {
    const double d = gasdev(rng);
    v = threshold_step(v, d);
    x[t] = v;
  }
}

// Logistic map x[t] = 4 x[t-1] (1 - x[t-1]) from one uniform, 9 iterates of
// burn-in in x[0..9].
void makeseries11(Stream& rng, double* x, int n) {
  x[0] = ran1(rng);
  for (int i = 1; i < 10; ++i) x[i] = 4 * x[i - 1] * (1 - x[i - 1]);
  x[0] = x[9];
  for (int t = 1; t < n; ++t) x[t] = 4 * x[t - 1] * (1 - x[t - 1]);
}

namespace {

// Henon map in delay form, x[t] = 1 + 0.3 x[t-2] - 1.4 x[t-1]^2, from two
// normal start values, 28 iterates of burn-in in x[0..29].
void henon(Stream& rng, double* x, int n) {
  x[0] = gasdev(rng) / 10;
  x[1] = gasdev(rng) / 3;
  for (int i = 2; i < 30; ++i) x[i] = 1 + 0.3 * x[i - 2] - 1.4 * x[i - 1] * x[i - 1];
  x[0] = x[28];
  x[1] = x[29];
  for (int t = 2; t < n; ++t) x[t] = 1 + 0.3 * x[t - 2] - 1.4 * x[t - 1] * x[t - 1];
}

}  // namespace

void makeseries12(Stream& rng, double* x, int n) { henon(rng, x, n); }

// The Henon path standardised (not centred), then noise 0.2 e[t] in index order.
void makeseries13(Stream& rng, double* x, int n) {
  henon(rng, x, n);
  testcore::normalise(x, n);
  for (int t = 0; t < n; ++t) {
    const double e = gasdev(rng);
    x[t] = x[t] + 0.2 * e;
  }
}

SeriesFn series_for(int model) {
  static constexpr SeriesFn kSeries[kModels] = {
      makeseries0, makeseries1, makeseries2,  makeseries3,  makeseries4,  makeseries5,  makeseries6,
      makeseries7, makeseries8, makeseries9, makeseries10, makeseries11, makeseries12, makeseries13};
  return model >= 0 && model < kModels ? kSeries[model] : nullptr;
}

}  // namespace orvith_power
