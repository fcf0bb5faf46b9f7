// table_text.h: how both programs write numbers and letters into their tables.
//   std::string shortest(double v);      the shortest text that reads back as v
//   std::string letter_or_code(char c);  the character, or its code when not printable
// A kernel letter or transform code that is not a printable character (the
// code 0 of "no transform" above all) is written as its number, so that every
// field of a row stays one readable token.
#pragma once

#include <cctype>
#include <charconv>
#include <string>

namespace testcore {

inline std::string shortest(double v) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

inline std::string letter_or_code(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return std::isgraph(u) ? std::string(1, c) : std::to_string(u);
}

}  // namespace testcore
