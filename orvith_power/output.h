// output.h: what orvith_power writes as the study runs.
//   void attach(orvith::PowerRun& run, StudyOutput& o);
// Progress on o.progress: "\nModel: %d\n" when a block begins (with the
// tested length, "\nModel: %d, N = %d\n", when lengths are chosen), then
// "\r nsim = %d" per simulation, without a line end, so that on a terminal
// each count overwrites the one before; a line that says how many series
// had a statistic that is not a number, when there were any, ends the
// block's progress. note() ends an open progress line before its message,
// and finish() ends it at the end of the run, so that standard error
// always ends with a line end. Each block's rows go to o.out as soon as
// the block ends, in one write, flushed (a failed write throws
// WriteError with its errno).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "orvith/orvith.h"
#include "orvith/engine/engine.h"
#include "orvith/power/study.h"
#include "orvith/power_run.h"

namespace orvith_power {

// A failed write of the report; what() is the system's reason (errno's).
struct WriteError : std::runtime_error {
  explicit WriteError(int error) : std::runtime_error(std::strerror(error)) {}
};

struct StudyOutput {
  std::FILE* out = nullptr;       // the report or table; null: none
  std::FILE* progress = nullptr;  // null: none
  bool tsv = false;
  bool header = true;             // tsv: the header line goes first
  bool show_level = false;        // text: name the level in each block
  bool show_length = false;       // progress: name the tested length
  char Trans = 'n';               // the character the rows print for the transform
  std::int32_t seed = 1;
  bool open_line = false;         // a progress count waits for its line end

  void note(const std::string& line);  // one whole line on progress
  void finish();
};

void attach(orvith::PowerRun& run, StudyOutput& o);

// The library's options for the program's settings. A Trans code that
// selects no transform becomes Transform::none (StudyOutput::Trans still
// prints its character).
orvith::PowerOptions power_options(const StudySettings& s, const testcore::EngineOptions& engine);

}  // namespace orvith_power
