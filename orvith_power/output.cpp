// output.cpp: see output.h.
#include "orvith_power/output.h"

#include <cerrno>
#include <vector>

#include "orvith/options.h"
#include "orvith/settings.h"
#include "orvith_power/report.h"

namespace orvith_power {

// A count such as "\r nsim = 7" stands without a line end while open_line is true, so the line end
// goes first; otherwise the message would run on after the count.
void StudyOutput::note(const std::string& line) {
  if (!progress) return;
  if (open_line) std::fputc('\n', progress);
  open_line = false;
  std::fputs((line + "\n").c_str(), progress);
}

// Clearing open_line means a second call adds no empty line.
void StudyOutput::finish() {
  if (progress && open_line) std::fputc('\n', progress);
  open_line = false;
  if (progress) std::fflush(progress);
}

// The callbacks hold o by reference: it must outlive them, and later changes to its fields take
// effect.
void attach(orvith::PowerRun& opt, StudyOutput& o) {
  opt.on_block_start = [&o](int model, int n) {
    if (!o.progress) return;
    if (o.show_length)
      std::fprintf(o.progress, "\nModel: %d, N = %d\n", model, n);
    else
      std::fprintf(o.progress, "\nModel: %d\n", model);
    o.open_line = false;
  };
  opt.on_simulation = [&o](int nsim) {
    if (!o.progress) return;
    std::fprintf(o.progress, "\r nsim = %d", nsim);
    o.open_line = true;
  };
  opt.on_block = [&o](std::span<const orvith::PowerRecord> rows) {
    if (rows.empty()) return;
    // block_rows gives all rows of a block the same not_a_number, so the first row speaks for the
    // block. This comes before the test of o.out, so the message appears even without a report.
    if (const int nan = rows[0].not_a_number; nan > 0)
      o.note(std::to_string(nan) + " of the " + std::to_string(rows[0].nsim) +
             " series had a statistic that is not a number: counted as not rejected");
    if (!o.out) return;
    std::string text = o.tsv ? tsv_rows(rows, o.Trans, o.seed) : report_block(rows, o.Trans, o.show_level);
    // Header and first rows share one write. A caller that sets header to false beforehand gets
    // rows only.
    if (o.tsv && o.header) text = tsv_header() + text;
    o.header = false;
    // The flush brings out errors that buffering would otherwise delay to a later block.
    if (std::fwrite(text.data(), 1, text.size(), o.out) != text.size() || std::fflush(o.out) != 0)
      throw WriteError(errno);
  };
}

orvith::PowerOptions power_options(const StudySettings& s, const testcore::EngineOptions& engine) {
  orvith::PowerOptions opt;
  opt.dims = s.dims.empty() ? std::vector<int>{s.test.M} : s.dims;
  opt.lag = s.test.L;
  opt.kernel = orvith::detail::kernel_of(s.test.Ker);
  // Where char is signed, the byte 0xE9 would arrive as -23; the cast makes it 233.
  opt.transform = orvith::transform_of_code(static_cast<unsigned char>(s.test.Trans));
  opt.reps = s.test.B;
  opt.nsim = s.Nsim;
  opt.nbandwidths = s.test.Nh;
  opt.hmin = s.test.hmin;
  opt.hmax = s.test.hmax;
  opt.seed = s.seed;
  opt.threads = engine.threads;
  opt.engine = engine.reference ? orvith::Engine::reference : orvith::Engine::fast;
  opt.models = s.models;
  opt.lengths = s.lengths;
  opt.alpha = s.alpha;
  return opt;
}

}  // namespace orvith_power
