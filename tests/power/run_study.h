// run_study.h: a whole study as the program writes it, into strings.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "orvith/orvith.h"
#include "orvith/power_run.h"
#include "orvith_power/output.h"
#include "orvith/power/study.h"

namespace power_test {

struct Output {
  std::string report, progress;
};

// The report (or table) and progress text of the study s on engine e. With
// one_stream, both go to one stream in the order written (in report).
inline Output run_study(const orvith_power::StudySettings& s, const testcore::EngineOptions& e,
                        bool one_stream = false, bool show_level = false) {
  char *out = nullptr, *err = nullptr;
  std::size_t out_size = 0, err_size = 0;
  std::FILE* fo = open_memstream(&out, &out_size);
  std::FILE* fe = one_stream ? fo : open_memstream(&err, &err_size);
  orvith_power::StudyOutput o;
  o.out = fo;
  o.progress = fe;
  o.tsv = s.tsv;
  o.Trans = s.test.Trans;
  o.seed = s.seed;
  o.show_level = show_level;
  o.show_length = !s.lengths.empty();
  const orvith::PowerOptions opt = orvith_power::power_options(s, e);
  orvith::PowerRun run;
  orvith_power::attach(run, o);
  orvith::power(opt, run);
  o.finish();
  std::fclose(fo);
  if (!one_stream) std::fclose(fe);
  Output r{std::string(out, out_size), one_stream ? "" : std::string(err, err_size)};
  std::free(out);
  std::free(err);
  return r;
}

}  // namespace power_test
