// progress.cpp: see progress.h.
#include "orvith_data/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace orvith_data {
namespace {

// A test shorter than this in all shows no line.
constexpr double kLongTest = 2.0;
// The pace is trusted once this much of the test has run.
constexpr double kFirstLook = 0.5;
// Redrawn at most this often.
constexpr double kRedraw = 0.25;

std::string time_left(double seconds) {
  const long s = std::max(1L, static_cast<long>(std::ceil(seconds)));
  char buf[48];
  if (s < 60)
    std::snprintf(buf, sizeof buf, "%ld s", s);
  else if (s < 3600)
    std::snprintf(buf, sizeof buf, "%ld min %02ld s", s / 60, s % 60);
  else
    std::snprintf(buf, sizeof buf, "%ld h %02ld min", s / 3600, s / 60 % 60);
  return buf;
}

}  // namespace

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

ProgressLine::ProgressLine(bool shown) : shown_(shown), start_(Clock::now()), drawn_(start_) {}

void ProgressLine::operator()(int done, int reps) {
  if (!shown_ || done <= 0 || reps <= 0) return;
  if (done >= reps) {
    clear();
    return;
  }
  const Clock::time_point now = Clock::now();
  const double elapsed = std::chrono::duration<double>(now - start_).count();
  if (elapsed < kFirstLook) return;
  if (width_ == 0 && elapsed * reps / done < kLongTest) return;
  if (width_ > 0 && std::chrono::duration<double>(now - drawn_).count() < kRedraw) return;
  drawn_ = now;
  std::string line = std::to_string(done) + " of " + std::to_string(reps) + " replicates, about " +
                     time_left(elapsed * (reps - done) / done) + " left";
  const std::size_t width = line.size();
  if (width < width_) line.append(width_ - width, ' ');  // over the longer line before
  std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
  width_ = std::max(width_, width);
}

void ProgressLine::clear() {
  if (width_ == 0) return;
  std::fprintf(stderr, "\r%s\r", std::string(width_, ' ').c_str());
  std::fflush(stderr);
  width_ = 0;
}

}  // namespace orvith_data
