// study.cpp: see study.h.
#include "orvith_power/study.h"

#include <omp.h>

#include <algorithm>
#include <cstddef>

#include "orvith_power/processes.h"
#include "orvith_power/report.h"
#include "testcore/permtest.h"
#include "testcore/stream_fast.h"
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

namespace {

// Simulations whose series and stream snapshots are held at once.
constexpr int kBatch = 1024;

// The model's simulations on several threads, with the same draws as one
// after the other. One thread makes the sequential pass: it generates each
// series (in ws.x, as the plain loop does, since some generators leave
// burn-in values there), snapshots the stream where its test begins, skips
// the test's fixed test_draws(N, B, Nh) uniforms to where the next series
// begins, and hands the test to the other threads as a task, so that the
// pass runs while the tests do. Each test runs from its snapshot on its
// thread's own arrays; rejections and progress lines follow in simulation
// order once a batch is done.
void simulate_in_parallel(int model, const StudySettings& s, int threads, Stream& rng,
                          Workspace& ws, Counts& c, std::FILE* progress) {
  const std::size_t nh = static_cast<std::size_t>(s.test.Nh);
  const EngineOptions one_thread{false, 1};  // the threads are the simulations'
  std::vector<double> series(static_cast<std::size_t>(kBatch) * kSeriesCapacity);
  std::vector<int> length(kBatch);
  std::vector<Stream> start(kBatch);
  std::vector<double> Tpval(kBatch), pval0(kBatch * nh);
  std::vector<Workspace> own(static_cast<std::size_t>(threads), Workspace(s));
  for (int first = 0; first < s.Nsim; first += kBatch) {
    const int count = std::min(kBatch, s.Nsim - first);
#pragma omp parallel num_threads(threads)
#pragma omp single
    {
      for (int i = 0; i < count; ++i) {
        double* x = series.data() + static_cast<std::size_t>(i) * kSeriesCapacity;
        length[i] = prepare_series(model, s.test.Trans, rng, ws.x.data());
        std::copy_n(ws.x.data(), length[i], x);
        start[i] = rng;
        testcore::skip_uniforms(rng, testcore::test_draws(length[i], s.test.B, s.test.Nh));
#pragma omp task firstprivate(i, x)
        {
          Workspace& w = own[static_cast<std::size_t>(omp_get_thread_num())];
          Stream r = start[i];
          Tpval[i] = test_series(s, one_thread, r, x, length[i], w);
          std::copy_n(w.pval.data(), nh, pval0.data() + i * nh);
        }
      }
    }  // the region's end waits for every task
    for (int i = 0; i < count; ++i) {
      if (progress) std::fprintf(progress, "\r nsim = %d", first + i);
      count_rejections(Tpval[i], pval0.data() + i * nh, s.test.Nh, c);
    }
  }
}

}  // namespace

ModelPower run_model(int model, const StudySettings& s, const EngineOptions& engine, Stream& rng,
                     Workspace& ws, std::FILE* progress) {
  if (progress) std::fprintf(progress, "\nModel: %d\n", model);
  Counts c;
  c.per_bandwidth.assign(static_cast<std::size_t>(s.test.Nh), 0);
  // Only the state is written: the held normal deviate of gasdev, if any,
  // carries over from the previous model on purpose.
  rng.seed = -s.seed;
  const int threads = testcore::engine_threads(engine);
  if (threads > 1) {
    simulate_in_parallel(model, s, threads, rng, ws, c, progress);
  } else {
    for (int nsim = 0; nsim < s.Nsim; ++nsim) {
      if (progress) std::fprintf(progress, "\r nsim = %d", nsim);
      simulate(model, s, engine, rng, ws, c);
    }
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
