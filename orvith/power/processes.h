// processes.h: the 14 data-generating processes of the power study.
//   void makeseries0(Stream& rng, double* x, int n);  ...  makeseries13
//   SeriesFn series_for(int model);                   model 0..13, else nullptr
// Each call writes one new path into x[0..n-1], drawing normal deviates
// (gasdev) and, for model 11, one uniform (ran1) from rng; which deviates,
// how many and in which order is part of the contract, because the
// permutation test continues on the same stream. Model 0 is independent
// noise; 1-3 nonlinear moving averages, 4-6 (non)linear autoregressions,
// 7 bilinear, 8 ARCH(1), 9 GARCH(1,1), 10 threshold AR(1), 11 logistic
// map, 12 Henon map, 13 Henon map with noise.
//
// Four models burn in inside the array, whatever n is, and leave the
// burn-in values there: model 7 uses x[0..49], model 11 x[0..9], models
// 12 and 13 x[0..29]; the array must hold kSeriesCapacity values. Needs
// n >= 1, and n >= 2 for models 7, 12 and 13. Nothing is validated: a
// Henon start outside the attractor's basin diverges to -inf (model 12)
// or NaN after standardising (model 13) and is returned as it is.
// Every formula is evaluated left to right as written, so that the
// rounding, and with it the path of the chaotic maps, is fixed.
#pragma once

#include "orvith/plain/rng.h"

namespace orvith_power {

inline constexpr int kModels = 14;
inline constexpr int kSeriesCapacity = 100;  // longest default series, and room for every burn-in

// The processes' short names, as the tidy table prints them.
inline constexpr const char* kModelNames[kModels] = {
    "IID normal",   "NLMA(1)",    "NLMA(2)", "product MA(2)",  "AR(1)",
    "NLAR(1)",      "sign AR(1)", "bilinear", "ARCH(1)",       "GARCH(1,1)",
    "TAR(1)",       "logistic",   "Henon",   "Henon + noise"};

void makeseries0(testcore::Stream& rng, double* x, int n);
void makeseries1(testcore::Stream& rng, double* x, int n);
void makeseries2(testcore::Stream& rng, double* x, int n);
void makeseries3(testcore::Stream& rng, double* x, int n);
void makeseries4(testcore::Stream& rng, double* x, int n);
void makeseries5(testcore::Stream& rng, double* x, int n);
void makeseries6(testcore::Stream& rng, double* x, int n);
void makeseries7(testcore::Stream& rng, double* x, int n);
void makeseries8(testcore::Stream& rng, double* x, int n);
void makeseries9(testcore::Stream& rng, double* x, int n);
void makeseries10(testcore::Stream& rng, double* x, int n);
void makeseries11(testcore::Stream& rng, double* x, int n);
void makeseries12(testcore::Stream& rng, double* x, int n);
void makeseries13(testcore::Stream& rng, double* x, int n);

using SeriesFn = void (*)(testcore::Stream& rng, double* x, int n);
SeriesFn series_for(int model);

// One step of model 6 from the previous value: d + 1 after a positive
// value, d - 1 otherwise (0 and -0 included).
double sign_step(double prev, double d);
// One step of model 10 from w: -0.5 w + d below 1, 0.4 d from 1 upward.
double threshold_step(double w, double d);

}  // namespace orvith_power
