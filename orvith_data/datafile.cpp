// datafile.cpp: see datafile.h.
#include "orvith_data/datafile.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace orvith_data {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A token for an error line: at most 40 characters, unprintable bytes escaped.
std::string quoted(const char* p, std::size_t n) {
  constexpr std::size_t kShown = 40;
  std::string out = "'";
  for (std::size_t i = 0; i < n && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  if (n > kShown) out += "...";
  return out + "'";
}

}  // namespace

ReadResult parse_series(const char* text, std::size_t size) {
  ReadResult r;
  std::string token;
  long long line = 1;
  std::size_t i = 0;
  try {
    while (i < size) {
      if (is_space(text[i])) {
        if (text[i] == '\n') ++line;
        ++i;
        continue;
      }
      const std::size_t start = i;
      while (i < size && !is_space(text[i])) ++i;
      token.assign(text + start, i - start);
      char* end = nullptr;
      const double v = std::strtod(token.c_str(), &end);
      const std::string where = "line " + std::to_string(line) + ": ";
      if (end != token.c_str() + token.size() || token.empty()) {
        r.error = where + quoted(text + start, i - start) + " is not a number";
        return r;
      }
      if (!std::isfinite(v)) {
        r.error = where + quoted(text + start, i - start) + " is not a finite number";
        return r;
      }
      if (r.values.size() >= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        r.error = "the file holds more than " + std::to_string(std::numeric_limits<int>::max()) +
                  " values";
        return r;
      }
      r.values.push_back(v);
    }
  } catch (const std::bad_alloc&) {
    r.values.clear();
    r.error = "cannot obtain storage for the series";
  }
  return r;
}

ReadResult read_series(std::FILE* in) {
  std::string text;
  try {
    char buf[1 << 16];
    std::size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, got);
  } catch (const std::bad_alloc&) {
    return {{}, "cannot obtain storage for the file"};
  }
  if (std::ferror(in)) return {{}, "the file cannot be read"};
  return parse_series(text.data(), text.size());
}

}  // namespace orvith_data
