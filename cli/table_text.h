// table_text.h: how both programs write numbers and letters into their tables.
//   std::string shortest(double v);      the shortest text that reads back as v
//   std::string letter_or_code(char c);  the character, or its code when not printable
//   std::string printable(std::string_view text, const char* byte_format);
//                                        outside text fit for a one-line message
// A kernel letter or transform code that is not a printable character (the
// code 0 of "no transform" above all) is written as its number, so that every
// field of a row stays one readable token.
#pragma once

#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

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

// A field of a file quoted in an error line: its first 40 bytes, each that is
// no printable ASCII character written with byte_format ("\\x%02X"), and
// "..." when it was longer, so that the message stays one readable line.
inline std::string printable(std::string_view text, const char* byte_format) {
  constexpr std::size_t kLongest = 40;
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < kLongest; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, byte_format, c);
      out += hex;
    }
  }
  if (text.size() > kLongest) out += "...";
  return out;
}

}  // namespace testcore
