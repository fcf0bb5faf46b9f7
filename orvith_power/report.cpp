// report.cpp: see report.h.
#include "orvith_power/report.h"

namespace orvith_power {

void write_model_report(std::FILE* out, const ModelReport& r) {
  std::fprintf(out, "\nOverall power: %f\n", r.power);
  std::fputs(kReportHeader, out);
  for (int k = 0; k < r.Nh; ++k)
    std::fprintf(out, "%d %c %c %d %d %f %f %d %d %d %d %f %f %f\n", r.model, r.Ker, r.Trans, r.N,
                 r.Nh, r.hmin, r.hmax, r.Nsim, r.B, r.M, r.L, r.power, r.h[k], r.powerh[k]);
}

}  // namespace orvith_power
