// study.cpp: see study.h.
#include "orvith_power/study.h"

#include <cstddef>

#include "orvith_power/processes.h"
#include "orvith_power/report.h"
#include "testcore/transforms.h"

namespace orvith_power {

using testcore::EngineOptions;
using testcore::Stream;

SeriesLength series_length(int model) {
  if (model == 6) return {50, 50};
  if (model >= 11) return {kSeriesCapacity, 20};  // the maps are tested on their first 20 values
  return {kSeriesCapacity, kSeriesCapacity};
}

Workspace::Workspace(const StudySettings& s)
    : x(kSeriesCapacity),
      x1(kSeriesCapacity),
      h(static_cast<std::size_t>(s.test.Nh)),
      Q(static_cast<std::size_t>(s.test.B) * s.test.Nh),
      pval(static_cast<std::size_t>(s.test.B) * s.test.Nh),
      T(static_cast<std::size_t>(s.test.B)),
      hmin_shown(s.test.hmin / s.test.hmax * s.test.hmax) {
  testcore::makegrid(h.data(), s.test.Nh, s.test.hmin, s.test.hmax);
}

int prepare_series(int model, char Trans, Stream& rng, double* x) {
  const SeriesLength len = series_length(model);
  testcore::N = len.generated;
  series_for(model)(rng, x, testcore::N);
  testcore::N = len.tested;
  testcore::transform(Trans, x, testcore::N);
  return testcore::N;
}

double test_series(const StudySettings& s, const EngineOptions& engine, Stream& rng,
                   const double* x, int n, Workspace& ws) {
  return testcore::run_permtest(engine, rng, x, n, ws.x1.data(), ws.Q.data(), ws.pval.data(),
                                ws.T.data(), ws.h.data(), s.test.B, s.test.Ker);
}

void count_rejections(double Tpval, const double* pval0, int Nh, Counts& c) {
  for (int k = 0; k < Nh; ++k)
    if (pval0[k] <= kLevel) ++c.per_bandwidth[k];
  if (Tpval <= kLevel) ++c.overall;
}

void simulate(int model, const StudySettings& s, const EngineOptions& engine, Stream& rng,
              Workspace& ws, Counts& c) {
  const int n = prepare_series(model, s.test.Trans, rng, ws.x.data());
  const double Tpval = test_series(s, engine, rng, ws.x.data(), n, ws);
  count_rejections(Tpval, ws.pval.data(), s.test.Nh, c);
}

ModelPower run_model(int model, const StudySettings& s, const EngineOptions& engine, Stream& rng,
                     Workspace& ws, std::FILE* progress) {
  if (progress) std::fprintf(progress, "\nModel: %d\n", model);
  Counts c;
  c.per_bandwidth.assign(static_cast<std::size_t>(s.test.Nh), 0);
  // Only the state is written: the held normal deviate of gasdev, if any,
  // carries over from the previous model on purpose.
  rng.seed = -s.seed;
  for (int nsim = 0; nsim < s.Nsim; ++nsim) {
    if (progress) std::fprintf(progress, "\r nsim = %d", nsim);
    simulate(model, s, engine, rng, ws, c);
  }
  ModelPower p;
  p.power = static_cast<double>(c.overall) / s.Nsim;
  p.powerh.resize(c.per_bandwidth.size());
  for (std::size_t k = 0; k < p.powerh.size(); ++k)
    p.powerh[k] = static_cast<double>(c.per_bandwidth[k]) / s.Nsim;
  p.N = series_length(model).tested;
  return p;
}

void run_study(const StudySettings& s, const EngineOptions& engine, std::FILE* out,
               std::FILE* progress) {
  Workspace ws(s);
  Stream rng;  // the run's one stream; run_model re-seeds it per model
  for (int model = 0; model < kModels; ++model) {
    const ModelPower p = run_model(model, s, engine, rng, ws, progress);
    const ModelReport r{.model = model,
                        .Ker = s.test.Ker,
                        .Trans = s.test.Trans,
                        .N = p.N,
                        .Nh = s.test.Nh,
                        .hmin = ws.hmin_shown,
                        .hmax = s.test.hmax,
                        .Nsim = s.Nsim,
                        .B = s.test.B,
                        .M = s.test.M,
                        .L = s.test.L,
                        .power = p.power,
                        .h = ws.h.data(),
                        .powerh = p.powerh.data()};
    if (s.tsv)
      write_model_tsv(out, r, model == 0);
    else
      write_model_report(out, r);
  }
}

}  // namespace orvith_power
