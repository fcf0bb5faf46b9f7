// progress.h: a long test's progress on standard error.
//   ProgressLine line(shown);  line(done, reps);  line.clear();
// One line rewritten in place ("\r"): the replicates done and the time
// left. It appears only once the test, by its pace so far, takes more than
// about two seconds in all (a short test shows nothing), and is cleared when
// the test ends, so that the lines after it are those of a run without it.
// shown is false when standard error is no terminal or with --quiet: then
// nothing is ever written.
#pragma once

#include <chrono>
#include <cstddef>

namespace orvith_data {

class ProgressLine {
 public:
  explicit ProgressLine(bool shown);
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine() { clear(); }

  void operator()(int done, int reps);  // done of reps replicates' statistics are computed
  void clear();                         // the line erased, if it was written

 private:
  using Clock = std::chrono::steady_clock;
  bool shown_;
  Clock::time_point start_, drawn_;
  std::size_t width_ = 0;  // of the line on the terminal, 0 when none is
};

// True when standard error is a terminal.
bool stderr_is_terminal();

}  // namespace orvith_data
