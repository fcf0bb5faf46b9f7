// study.cpp: see study.h.
#include "orvith/power/study.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>

#include "orvith/power/processes.h"
#include "orvith/plain/permtest.h"
#include "orvith/support/storage.h"
#include "orvith/engine/fast_stream.h"
#include "orvith/support/thread_pool.h"
#include "orvith/plain/transforms.h"

namespace orvith_power {

using testcore::EngineOptions;
using testcore::Stream;

int study_columns(const StudySettings& s) {
  return s.test.Nh * static_cast<int>(std::max<std::size_t>(1, s.dims.size()));
}

int column_dim(const StudySettings& s, int k) { return s.dims.empty() ? s.test.M : s.dims[k / s.test.Nh]; }

std::vector<int> chosen_models(const StudySettings& s) {
  if (!s.models.empty()) return s.models;
  std::vector<int> all(kModels);
  for (int m = 0; m < kModels; ++m) all[m] = m;
  return all;
}

SeriesLength series_length(int model) {
  if (model == 6) return {50, 50};
  if (model >= 11) return {kSeriesCapacity, 20};  // the maps are tested on their first 20 values
  return {kSeriesCapacity, kSeriesCapacity};
}

SeriesLength series_length(int model, int n) {
  if (n <= 0) return series_length(model);
  return {n, n};
}

int series_capacity(int generated) { return std::max(generated, kSeriesCapacity); }

std::vector<Block> all_blocks(const StudySettings& s) {
  std::vector<Block> b;
  for (int model = 0; model < kModels; ++model) {
    if (s.lengths.empty()) {
      b.push_back({model, series_length(model)});
    } else {
      for (int n : s.lengths) b.push_back({model, series_length(model, n)});
    }
  }
  return b;
}

std::vector<Block> chosen_blocks(const StudySettings& s) {
  const std::vector<int> models = chosen_models(s);
  std::vector<Block> b;
  for (const Block& block : all_blocks(s))
    if (std::find(models.begin(), models.end(), block.model) != models.end()) b.push_back(block);
  return b;
}

Workspace::Workspace(const StudySettings& s, int capacity)
    : x(static_cast<std::size_t>(capacity)),
      x1(static_cast<std::size_t>(capacity)),
      h(static_cast<std::size_t>(s.test.Nh)),
      Q(static_cast<std::size_t>(s.test.B) * study_columns(s)),
      pval(static_cast<std::size_t>(s.test.B) * study_columns(s)),
      T(static_cast<std::size_t>(s.test.B)),
      hmin_shown(s.test.hmin / s.test.hmax * s.test.hmax) {
  testcore::makegrid(h.data(), s.test.Nh, s.test.hmin, s.test.hmax);
}

Counts::Counts(int levels, int columns)
    : overall(static_cast<std::size_t>(levels), 0),
      per_bandwidth(static_cast<std::size_t>(levels) * columns, 0) {}

int prepare_series(int model, SeriesLength len, char Trans, Stream& rng, double* x) {
  series_for(model)(rng, x, len.generated);
  testcore::transform(Trans, x, len.tested);
  return len.tested;
}

double test_series(const StudySettings& s, const EngineOptions& engine, Stream& rng,
                   const double* x, int n, Workspace& ws) {
  const testcore::Shape shape{n, s.test.M, s.test.L, s.test.Nh};
  if (s.dims.size() > 1)
    return testcore::run_permtest_dims(engine, shape, s.dims, rng, x, ws.x1.data(), ws.Q.data(), ws.pval.data(),
                                       ws.T.data(), ws.h.data(), s.test.B, s.test.Ker);
  return testcore::run_permtest(engine, shape, rng, x, ws.x1.data(), ws.Q.data(), ws.pval.data(),
                                ws.T.data(), ws.h.data(), s.test.B, s.test.Ker);
}

void count_rejections(const std::vector<double>& alpha, double Tpval, const double* pval0,
                      const double* Q0, int Nh, Counts& c) {
  for (int k = 0; k < Nh; ++k) {
    if (std::isnan(Q0[k])) {
      ++c.not_a_number;
      return;
    }
  }
  for (std::size_t a = 0; a < alpha.size(); ++a) {
    for (int k = 0; k < Nh; ++k)
      if (pval0[k] <= alpha[a]) ++c.per_bandwidth[a * Nh + k];
    if (Tpval <= alpha[a]) ++c.overall[a];
  }
}

namespace {

// Simulations whose series and stream snapshots are held at once: up to
// 1024, fewer for long tests so that an interruption is answered within a
// batch's time, never fewer than four per thread and share.
int batch_size(const StudySettings& s, int tested, int threads, int shares) {
  const double work = static_cast<double>(s.test.B) * tested * tested;  // one test, roughly
  const int by_work = static_cast<int>(std::clamp(4e9 / std::max(work, 1.0), 1.0, 1024.0));
  return std::min(s.Nsim, std::max(by_work, 4 * threads * shares));
}

// Replays a block that does not run: the generator's draws of every
// series and the tests' draws skipped, so that the stream (with a held
// normal deviate, if any) ends where the block would leave it.
void replay_block(const Block& b, const StudySettings& s, Stream& rng, Workspace& ws,
                  const StudyHooks& hooks) {
  reseed(rng, s.seed);
  for (int nsim = 0; nsim < s.Nsim; ++nsim) {
    if (hooks.interrupt && nsim % 64 == 0 && hooks.interrupt()) throw Interrupted{};
    const int n = prepare_series(b.model, b.length, s.test.Trans, rng, ws.x.data());
    testcore::skip_uniforms(rng, testcore::test_draws(n, s.test.B, study_columns(s)));
  }
}

// Series handed from the pass that generates them to the threads that
// test them, by their index in the batch.
class SeriesQueue {
 public:
  explicit SeriesQueue(int capacity) { todo_.reserve(static_cast<std::size_t>(capacity)); }
  void push(int i) {
    {
      std::lock_guard lock(m_);
      todo_.push_back(i);
    }
    more_.notify_one();
  }
  void close() {
    {
      std::lock_guard lock(m_);
      closed_ = true;
    }
    more_.notify_all();
  }
  // The next series to test; -1 once the queue is closed and empty.
  int pop() {
    std::unique_lock lock(m_);
    more_.wait(lock, [&] { return next_ < todo_.size() || closed_; });
    return next_ < todo_.size() ? todo_[next_++] : -1;
  }

 private:
  std::mutex m_;
  std::condition_variable more_;
  std::vector<int> todo_;
  std::size_t next_ = 0;
  bool closed_ = false;
};

// The block's simulations on several threads, or this share's of them,
// with the same draws as one after the other. Thread 0 makes the
// sequential pass: it generates each series (in ws.x, as the plain loop
// does, since some generators leave burn-in values there), snapshots the
// stream where its test begins, skips the test's fixed test_draws(N, B,
// Nh) uniforms to where the next series begins, and queues the test for
// the other threads, so that the pass runs while the tests do; then it
// tests too. Each test runs from its snapshot on its thread's own arrays,
// obtained on that thread when it first needs them; rejections and
// progress follow in simulation order once a batch is done. The first
// exception ends the batch (the tests not yet started are skipped) and is
// rethrown once every thread has finished. Fewer threads than asked for
// give the same counts.
void simulate_in_parallel(const Block& b, const StudySettings& s, int threads,
                          const StudyHooks& hooks, Stream& rng, Workspace& ws, Counts& c) {
  const std::size_t nh = static_cast<std::size_t>(study_columns(s));
  const int capacity = series_capacity(b.length.generated);
  const std::size_t held = static_cast<std::size_t>(b.length.tested);
  const EngineOptions one_thread{false, 1};  // the threads are the simulations'
  const int batch = batch_size(s, b.length.tested, threads, hooks.shares);
  std::vector<double> series(static_cast<std::size_t>(batch) * held);
  std::vector<int> length(batch);
  std::vector<Stream> start(batch);
  std::vector<double> Tpval(batch), pval0(batch * nh), Q0(batch * nh);
  std::vector<std::unique_ptr<Workspace>> own(static_cast<std::size_t>(threads));  // on first use
  // Every thread obtains its arrays first, on itself, so that storage that
  // cannot be had ends the block before any test runs.
  testcore::run_on_threads(threads, [&](int t) { own[t] = std::make_unique<Workspace>(s, capacity); });
  for (int first = 0; first < s.Nsim; first += batch) {
    if (hooks.interrupt && hooks.interrupt()) throw Interrupted{};
    const int count = std::min(batch, s.Nsim - first);
    SeriesQueue queue(count);
    std::atomic<bool> failed{false};
    testcore::run_on_threads(threads, [&](int t) {
      try {
        if (t == 0) {
          struct Closer {
            SeriesQueue& q;
            ~Closer() { q.close(); }
          } closer{queue};
          for (int i = 0; i < count && !failed; ++i) {
            length[i] = prepare_series(b.model, b.length, s.test.Trans, rng, ws.x.data());
            start[i] = rng;
            testcore::skip_uniforms(rng, testcore::test_draws(length[i], s.test.B, study_columns(s)));
            if ((first + i) % hooks.shares != hooks.share) continue;
            std::copy_n(ws.x.data(), length[i], series.data() + static_cast<std::size_t>(i) * held);
            queue.push(i);
          }
        }
        for (int i; (i = queue.pop()) >= 0;) {
          if (failed) continue;
          if (!own[t]) own[t] = std::make_unique<Workspace>(s, capacity);
          Workspace& w = *own[t];
          Stream r = start[i];
          Tpval[i] = test_series(s, one_thread, r, series.data() + static_cast<std::size_t>(i) * held,
                                 length[i], w);
          std::copy_n(w.pval.data(), nh, pval0.data() + i * nh);
          std::copy_n(w.Q.data(), nh, Q0.data() + i * nh);
        }
      } catch (...) {
        failed = true;
        throw;
      }
    });
    for (int i = 0; i < count; ++i) {
      if ((first + i) % hooks.shares == hooks.share)
        count_rejections(s.alpha, Tpval[i], pval0.data() + i * nh, Q0.data() + i * nh, study_columns(s),
                         c);
      if (hooks.simulation_done) hooks.simulation_done(first + i);
    }
  }
}

// Runs one block and returns its counts (summed over the shares).
Counts run_block(const Block& b, const StudySettings& s, const EngineOptions& engine,
                 const StudyHooks& hooks, Stream& rng, Workspace& ws) {
  if (hooks.begin_block) hooks.begin_block(b);
  Counts c(static_cast<int>(s.alpha.size()), study_columns(s));
  // Only the state is written: the held normal deviate of gasdev, if any,
  // carries over from the previous block on purpose.
  reseed(rng, s.seed);
  const int threads = testcore::engine_threads(engine);
  if (threads > 1 || hooks.shares > 1) {
    simulate_in_parallel(b, s, threads, hooks, rng, ws, c);
  } else {
    for (int nsim = 0; nsim < s.Nsim; ++nsim) {
      if (hooks.interrupt && hooks.interrupt()) throw Interrupted{};
      const int n = prepare_series(b.model, b.length, s.test.Trans, rng, ws.x.data());
      const double Tpval = test_series(s, engine, rng, ws.x.data(), n, ws);
      count_rejections(s.alpha, Tpval, ws.pval.data(), ws.Q.data(), study_columns(s), c);
      if (hooks.simulation_done) hooks.simulation_done(nsim);
    }
  }
  if (hooks.combine) hooks.combine(c);
  return c;
}

}  // namespace

void run_study(const StudySettings& s, const EngineOptions& engine, const StudyHooks& hooks) {
  const std::vector<Block> all = all_blocks(s), chosen = chosen_blocks(s);
  if (chosen.empty()) return;
  int capacity = 0;
  for (const Block& b : all) capacity = std::max(capacity, series_capacity(b.length.generated));
  Workspace ws(s, capacity);
  Stream rng;  // the run's one stream; every block re-seeds it
  std::size_t next = 0;  // the next chosen block
  for (const Block& b : all) {
    if (next == chosen.size()) break;
    const bool is_next = chosen[next].model == b.model &&
                         chosen[next].length.generated == b.length.generated &&
                         chosen[next].length.tested == b.length.tested;
    if (!is_next) {
      replay_block(b, s, rng, ws, hooks);
      continue;
    }
    if (static_cast<int>(next) < hooks.skip_blocks) {
      replay_block(b, s, rng, ws, hooks);
    } else {
      const Counts c = run_block(b, s, engine, hooks, rng, ws);
      if (hooks.end_block) hooks.end_block(b, c);
    }
    ++next;
  }
}

std::uint64_t study_bytes(const StudySettings& s, int threads, int shares) {
  int longest = 0, capacity = 0;
  for (const Block& b : chosen_blocks(s)) {
    longest = std::max(longest, b.length.tested);
    capacity = std::max(capacity, series_capacity(b.length.generated));
  }
  const std::uint64_t B = static_cast<std::uint64_t>(s.test.B), nh = static_cast<std::uint64_t>(study_columns(s));
  const std::uint64_t n = static_cast<std::uint64_t>(longest), d = sizeof(double);
  const std::uint64_t workspace = (2 * B * nh + B + 2 * static_cast<std::uint64_t>(capacity) + nh) * d;
  const std::uint64_t engine_thread = testcore::engine_thread_bytes(n, nh);
  std::uint64_t total = workspace;  // the calling thread's
  if (threads > 1 || shares > 1) {
    const std::uint64_t batch = static_cast<std::uint64_t>(batch_size(s, longest, threads, shares));
    total += static_cast<std::uint64_t>(threads) * (workspace + engine_thread);
    total += batch * (n * d + sizeof(Stream) + 2 * nh * d + d + sizeof(int));
  } else {
    total += engine_thread;
  }
  return total;
}

}  // namespace orvith_power

namespace orvith_power {

std::string study_storage_phrase(const StudySettings& s, int threads, int shares) {
  const double gb = static_cast<double>(study_bytes(s, threads, shares)) / 1e9;
  char size[32];
  std::snprintf(size, sizeof size, "%.1f", gb);
  return "cannot obtain storage for B = " + std::to_string(s.test.B) + " replicates of Nh = " +
         std::to_string(s.test.Nh) + " bandwidths on " + std::to_string(threads) +
         (threads == 1 ? " thread" : " threads") + " (about " + size + " GB)";
}

}  // namespace orvith_power
