// positional_reading.cpp: see positional_reading.h.
#include "cli/positional_reading.h"

#include <climits>
#include <cstdlib>

namespace testcore {

int read_int(const char* arg) {
  // strtol takes white space, a sign and digits, and stops at anything else;
  // numbers beyond the int range saturate rather than wrap.
  const long v = std::strtol(arg, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

double read_real(const char* arg) { return std::strtod(arg, nullptr); }

char read_trans(const char* arg) {
  return static_cast<char>(static_cast<unsigned>(read_int(arg)) & 0xFFu);
}

}  // namespace testcore
