// datafile.cpp: see datafile.h.
#include "orvith_data/datafile.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <new>
#include <string_view>

#include "cli/table_text.h"

namespace orvith_data {
namespace {

// Turns text into a series of finite doubles, taken either from whitespace-separated tokens or
// from one column of a delimited file, and reports bad input as a message in the result's error.
// read_text loads a stream into a string whose bytes either parser can take. Both parsers pass
// missing values and numbers in file order to a MissingEnds, which counts those at the ends and
// refuses a gap inside. parse_column gets its fields from Records, one record per call, with the
// separator given or detected. Values read before an error can remain in the result, so error has
// to be checked first.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A token for an error line: at most 40 characters, unprintable bytes escaped.
std::string quoted(const char* p, std::size_t n) {
  std::string out = "'";
  out += testcore::printable(std::string_view(p, n), "\\x%02X");
  return out += "'";
}

// The match is exact, so "Na" or "Null" is ordinary text.
bool is_missing_mark(const std::string& f) {
  return f == "NA" || f == "N/A" || f == "na" || f == "n/a" || f == "NULL" || f == "null";
}

// What --omit-missing-ends also reads as missing: not-a-number, as
// spreadsheets and numeric libraries write it.
bool is_missing_or_nan(const std::string& f) {
  if (is_missing_mark(f)) return true;
  std::string lower;
  // Lowers ASCII letters by hand, whatever the locale, so that "NaN" and "NAN" match too.
  for (char c : f) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "nan" || lower == "-nan" || lower == "+nan";
}

constexpr const char* kInside =
    " marks a missing value inside the series, which cannot be left out, since that would change the "
    "time spacing of the series";

// The missing values of a series read with omit_missing_ends: those before
// the first number and after the last are left out; one that a later
// number follows is refused, with the refusal of its first.
class MissingEnds {
 public:
  // A missing value counts as leading until a number has been seen and as trailing from then on.
  // The first trailing refusal is kept, so the error names the place where the gap starts.
  void missing(std::string refusal) {
    if (!seen_number_) {
      ++leading_;
    } else if (trailing_++ == 0) {
      refusal_ = std::move(refusal);
    }
  }
  // "" when the number may follow, else the refusal of the missing value before it.
  const std::string& number() {
    // trailing_ is never reset, so a caller has to stop at a non-empty answer. In NA 1 NA 2, the 2
    // finds trailing_ at 1 and gets the refusal of the second NA.
    seen_number_ = true;
    return trailing_ > 0 ? refusal_ : none_;
  }
  // NA NA 1 2 NA gives 2 + 1 = 3. With no number at all, every missing value is leading and
  // nothing is refused.
  int left_out() const { return leading_ + trailing_; }

 private:
  bool seen_number_ = false;
  int leading_ = 0, trailing_ = 0;
  std::string refusal_, none_;
};

}  // namespace

ReadResult parse_series(const char* text, std::size_t size, bool omit_missing_ends) {
  ReadResult r;
  MissingEnds ends;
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
      // strtod needs a terminated string, and the text is given by its size alone, so each token
      // is copied.
      token.assign(text + start, i - start);
      char* end = nullptr;
      const double v = std::strtod(token.c_str(), &end);
      const std::string where = "line " + std::to_string(line) + ": ";
      // Missing values are taken out before the number checks, since strtod reads "nan" as a
      // number and the finite check would then refuse it.
      if (omit_missing_ends && is_missing_or_nan(token)) {
        ends.missing(where + quoted(text + start, i - start) + kInside);
        continue;
      }
      // This comes before the token is known to be a number, so in 1 NA abc the error is about the
      // NA, not about abc.
      if (omit_missing_ends && !ends.number().empty()) {
        r.error = ends.number();
        return r;
      }
      // strtod has to use up the whole token: "1.5x" stops at the x, and a zero byte inside a
      // token stops it early too.
      if (end != token.c_str() + token.size() || token.empty()) {
        r.error = where + quoted(text + start, i - start) + " is not a number";
        return r;
      }
      // strtod accepts "inf" and "nan" and turns an overflow such as 1e999 into infinity, so a
      // token read in full can still be unusable.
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
  r.missing_at_ends = ends.left_out();
  return r;
}

bool read_text(std::FILE* in, std::string& text, std::string& reason) {
  text.clear();
  char buf[1 << 16];
  std::size_t got;
  // Cleared so that a failure that sets no errno gets the plain "read error" below, not the
  // message of some earlier call.
  errno = 0;
  while ((got = std::fread(buf, 1, sizeof buf, in)) > 0) text.append(buf, got);
  // fread returns 0 both at the end and on failure; ferror tells them apart. On failure, text
  // keeps what was read so far.
  if (std::ferror(in)) {
    reason = errno != 0 ? std::strerror(errno) : "read error";
    return false;
  }
  return true;
}

namespace {

// Unlike is_space this leaves out the line feed, which ends a record. The carriage return counts
// as blank, so CRLF line ends leave nothing in the last field.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// One line (record) of a delimited file, split into fields.
struct Record {
  std::vector<std::string> fields;
  long long line = 0;  // where the record begins
};

// Splits a delimited text into its non-blank records. Quoted fields keep
// separators and line ends; "" inside quotes is one quote.
class Records {
 public:
  Records(const char* text, std::size_t size, char sep) : p_(text), n_(size), sep_(sep) {}

  // False at the end of the text, or on an error (then error() is set).
  bool next(Record& r) {
    while (i_ < n_) {
      r.fields.clear();
      r.line = line_;
      // Stays true for a line of blanks alone, which the outer loop then skips. A separator, a
      // quoted field or any text makes the record count.
      bool blank = true;
      for (;;) {
        std::string field;
        bool quoted = false;
        while (i_ < n_ && is_blank(p_[i_]) && p_[i_] != sep_) ++i_;
        if (i_ < n_ && p_[i_] == '"') {
          quoted = true;
          // An unclosed quote swallows the text to its end, so the error names the line where the
          // quote opened.
          const long long opened = line_;
          ++i_;
          for (;;) {
            if (i_ >= n_) {
              error_ = "line " + std::to_string(opened) + ": a quoted field is not closed";
              return false;
            }
            const char c = p_[i_++];
            // A quote directly followed by another adds one quote and reading goes on; a lone one
            // closes the field. "a""b" gives a"b.
            if (c == '"') {
              if (i_ < n_ && p_[i_] == '"') {
                field += '"';
                ++i_;
                continue;
              }
              break;
            }
            // Line ends inside quotes are counted too, or the line numbers of later records would
            // fall behind.
            if (c == '\n') ++line_;
            field += c;
          }
          while (i_ < n_ && is_blank(p_[i_]) && p_[i_] != sep_) ++i_;
          if (i_ < n_ && p_[i_] != sep_ && p_[i_] != '\n') {
            error_ = "line " + std::to_string(line_) + ": text after the closing quote of a field";
            return false;
          }
        } else {
          while (i_ < n_ && p_[i_] != sep_ && p_[i_] != '\n') field += p_[i_++];
          while (!field.empty() && is_blank(field.back())) field.pop_back();
        }
        if (quoted || !field.empty()) blank = false;
        r.fields.push_back(std::move(field));
        // With '\n' as separator the line end must close the record, not start another field.
        // Otherwise "a,," gives three fields, the last two empty.
        if (i_ < n_ && p_[i_] == sep_ && sep_ != '\n') {  // another field follows, if only an empty one
          blank = false;
          ++i_;
          continue;
        }
        break;
      }
      if (i_ < n_ && p_[i_] == '\n') {
        ++i_;
        ++line_;
      }
      if (!blank) return true;
    }
    return false;
  }
  // next() returns false both at the end and on an error, so this has to be looked at after the
  // loop; empty means the text simply ended.
  const std::string& error() const { return error_; }

 private:
  const char* p_;
  std::size_t n_;
  char sep_;
  std::size_t i_ = 0;
  long long line_ = 1;
  std::string error_;
};

// The separator of a file: a tab, comma or semicolon outside quotes on its
// first non-blank line, in this order of preference; none ('\n') gives one field a line.
char detect_separator(const char* p, std::size_t n) {
  bool quoted = false, tab = false, comma = false, semicolon = false, seen = false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = p[i];
    // A doubled quote flips the state twice and leaves it as it was.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n') {
      if (seen) break;
      continue;
    }
    if (!is_blank(c)) seen = true;
    tab = tab || c == '\t';
    comma = comma || c == ',';
    semicolon = semicolon || c == ';';
  }
  return tab ? '\t' : comma ? ',' : semicolon ? ';' : '\n';
}

// v may hold the value of a leading part when the answer is false, so it is used only after true.
// Infinities and NaN count as numbers here.
bool is_number(const std::string& f, double& v) {
  if (f.empty()) return false;
  char* end = nullptr;
  v = std::strtod(f.c_str(), &end);
  return end == f.c_str() + f.size();
}

}  // namespace

ReadResult parse_column(const char* text, std::size_t size, const ColumnSpec& col) {
  ReadResult r;
  // Left in place, the mark would become part of the first field, and a header name or number
  // there would not match.
  if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {  // a byte-order mark
    text += 3;
    size -= 3;
  }
  const char sep = col.sep != 0 ? col.sep : detect_separator(text, size);
  // A name made of digits alone is a position counted from 1, so a header that is itself a number
  // cannot be chosen by name.
  bool by_number = !col.name.empty();
  for (char c : col.name) by_number = by_number && c >= '0' && c <= '9';
  // "3" becomes index 2. "0" wraps round to a huge index, which the field count check below
  // refuses.
  std::size_t index = by_number ? std::strtoul(col.name.c_str(), nullptr, 10) - 1 : 0;
  const std::string shown = by_number ? "column " + col.name : "column '" + col.name + "'";

  Records records(text, size, sep);
  Record rec;
  MissingEnds ends;
  bool first = true;
  try {
    while (records.next(rec)) {
      const std::string where = "line " + std::to_string(rec.line) + ": ";
      if (first && !by_number) {
        first = false;
        // The field count stands for "not found", since no valid index reaches it.
        std::size_t found = rec.fields.size();
        for (std::size_t k = 0; k < rec.fields.size(); ++k) {
          if (rec.fields[k] != col.name) continue;
          if (found != rec.fields.size()) {
            r.error = where + "two columns are named '" + col.name + "'";
            return r;
          }
          found = k;
        }
        if (found == rec.fields.size()) {
          std::string names;
          for (const std::string& f : rec.fields) names += (names.empty() ? "'" : ", '") + f + "'";
          r.error = where + "no column is named '" + col.name + "' (the first line holds " + names + ")";
          return r;
        }
        index = found;
        continue;
      }
      if (index >= rec.fields.size()) {
        r.error = where + "no " + shown + ": the line has " + std::to_string(rec.fields.size()) +
                  (rec.fields.size() == 1 ? " field" : " fields");
        return r;
      }
      const std::string& f = rec.fields[index];
      double v = 0;
      const bool number = is_number(f, v);
      if (first) {  // chosen by number: a header when its field is text
        first = false;
        // Only text marks a header. An empty field or a missing mark in the first record is data,
        // so that it is counted or refused like any other.
        if (!number && !f.empty() && !is_missing_mark(f)) continue;
      }
      // An empty field counts as missing here, which parse_series has no counterpart for, since
      // its tokens are never empty.
      if (col.omit_missing_ends && (f.empty() || is_missing_or_nan(f))) {
        ends.missing(where + (f.empty() ? "the empty field in " + shown : quoted(f.data(), f.size()) + " in " + shown) +
                     kInside);
        continue;
      }
      if (col.omit_missing_ends && !ends.number().empty()) {
        r.error = ends.number();
        return r;
      }
      if (f.empty()) {
        r.error = where + "the field in " + shown + " is empty; a missing value cannot be "
                  "left out, since that would change the time spacing of the series";
        return r;
      }
      if (is_missing_mark(f)) {
        r.error = where + quoted(f.data(), f.size()) + " in " + shown + " marks a missing value, "
                  "which cannot be left out, since that would change the time spacing of the series";
        return r;
      }
      if (!number) {
        r.error = where + quoted(f.data(), f.size()) + " in " + shown + " is not a number";
        return r;
      }
      if (!std::isfinite(v)) {
        r.error = where + quoted(f.data(), f.size()) + " in " + shown + " is not a finite number";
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
    return r;
  }
  // A quoting error ends the loop just as the end of the text does; without this the values before
  // it would pass for the whole column.
  if (!records.error().empty()) r.error = records.error();
  r.missing_at_ends = ends.left_out();
  return r;
}

// Counts the fields of the first non-blank record only; later ones may differ. The result is 0
// when there is no such record or its quoting is broken.
std::size_t column_count(const char* text, std::size_t size, char sep) {
  if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
    text += 3;
    size -= 3;
  }
  Records records(text, size, sep != 0 ? sep : detect_separator(text, size));
  Record rec;
  return records.next(rec) ? rec.fields.size() : 0;
}

}  // namespace orvith_data
