// options.cpp: see options.h.
#include "orvith_data/options.h"

#include <sys/stat.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <algorithm>
#include <utility>

#include "orvith/settings.h"

namespace orvith_data {
namespace {

using testcore::OptionSpec;

// The eight settings in their positional order (positions 2 to 9).
struct Setting {
  const char* option;
  const char* shown;  // the setting's name in messages
};
// The index into this table is shared: read_setting switches on it, given[] in read_options is
// indexed by it, and positional argument p stands for entry p - 1. Reordering or inserting an
// entry means changing all of these together.
constexpr Setting kSettings[] = {{"--dim", "M"},      {"--lag", "L"},        {"--kernel", "Ker"},
                                 {"--transform", "Trans"}, {"--reps", "B"}, {"--bandwidths", "Nh"},
                                 {"--hmin", "hmin"},  {"--hmax", "hmax"}};
// Must equal the number of entries in kSettings, since it bounds the search and sizes given[].
constexpr int kNumSettings = 8;

std::string got(const std::string& text) { return ", got '" + text + "'"; }

// Reads setting i (index into kSettings) from text into s.
std::string read_setting(int i, const std::string& name, const std::string& text,
                         testcore::TestSettings& s) {
  // Each reader writes its field only on success, so a refused text leaves the setting as it was.
  // Index 7, --hmax, falls to the default case.
  switch (i) {
    case 0: return strict_int(name, text, s.M);
    case 1: return strict_int(name, text, s.L);
    case 2: return strict_kernel(name, text, s.Ker);
    case 3: return strict_transform(name, text, s.Trans);
    case 4: return strict_int(name, text, s.B);
    case 5: return strict_int(name, text, s.Nh);
    case 6: return strict_positive(name, text, s.hmin);
    default: return strict_positive(name, text, s.hmax);
  }
}

int setting_index(const std::string& option) {
  for (int i = 0; i < kNumSettings; ++i)
    if (option == kSettings[i].option) return i;
  return -1;
}

bool exists(const std::string& path) {
  struct stat st;
  // A directory counts as existing, and a failure of stat for whatever reason counts as not
  // existing.
  return ::stat(path.c_str(), &st) == 0;
}

// Numbers and ranges such as 2,3,4 or 2-4 or 1,3-5, ascending without
// repeats, each at least 1.
bool ascending_list(const std::string& text, std::vector<int>& out) {
  std::vector<int> list;
  std::size_t start = 0;
  // The bound is <= so that an empty text or a trailing comma still yields one empty item, which
  // strict_int refuses. For "2," the second pass starts at 2, the text's size. After the last item
  // start becomes size + 1 and ends the loop.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    const std::size_t dash = item.find('-');
    int lo = 0, hi = 0;
    if (dash == std::string::npos) {
      // The name is empty because the message is thrown away; only success or refusal counts here.
      if (!strict_int("", item, lo).empty()) return false;
      hi = lo;
    } else if (!strict_int("", item.substr(0, dash), lo).empty() ||
               !strict_int("", item.substr(dash + 1), hi).empty() || hi < lo) {
      return false;
    }
    // The counter is wider than int so that stepping past an upper end of 2147483647 does not
    // overflow.
    for (long long m = lo; m <= hi; ++m) {
      // Comparing with the last number kept catches both wrong order and repeats, across items
      // too: "1-3,3" fails at its second 3.
      if (!list.empty() && m <= list.back()) return false;
      list.push_back(static_cast<int>(m));
    }
    start = comma + 1;
  }
  // The caller's list is replaced only once the whole text has been accepted.
  out = std::move(list);
  return true;
}

// A list of columns is numbers, ranges and commas only, one comma or dash
// at least; anything else is one column's name or number.
bool is_column_list(const std::string& text) {
  // So "2" is a single column and "rate-1" a header name, while "2-4" and "1,3" are lists.
  return text.find_first_not_of("0123456789,-") == std::string::npos && text.find_first_of(",-") != std::string::npos;
}

std::string read_column(const std::string& text, DataOptions& o) {
  ColumnSpec& col = o.column;
  // Tested before any name, so a column whose header is "all" has to be chosen by its number.
  if (text == "all") {
    o.all_columns = true;
    return "";
  }
  if (is_column_list(text)) {
    if (!ascending_list(text, o.columns))
      return "--column needs column numbers of at least 1 in ascending order without repeats, as 1,3 or 2-4" +
             got(text);
    return "";
  }
  if (text.empty()) return "--column needs a column name or a number of at least 1" + got(text);
  bool digits = true;
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  if (digits) {
    int n = 0;
    // n serves only as a range check, refusing "0" or a number beyond int; the column is handed on
    // as text.
    if (!strict_int("--column", text, n).empty())
      return "--column needs a column name or a number of at least 1" + got(text);
  }
  col.name = text;
  return "";
}

std::string read_sep(const std::string& text, ColumnSpec& col) {
  if (text == "tab" || text == "\\t" || text == "\t")
    col.sep = '\t';
  else if (text.size() == 1 && text[0] != '"' && text[0] != '\n' && text[0] != '\r')
    col.sep = text[0];
  else
    return "--sep needs one character, or tab" + got(text);
  return "";
}

}  // namespace

std::string strict_int(const std::string& name, const std::string& text, int& out) {
  const std::string refusal = name + " needs a whole number of at least 1" + got(text);
  // 2147483647 has ten digits, so the length limit admits every int and keeps v below 10^10, far
  // from overflowing long long. Leading zeros count towards the ten.
  if (text.empty() || text.size() > 10) return refusal;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return refusal;
    v = v * 10 + (c - '0');
  }
  if (v < 1 || v > 2147483647) return refusal;
  out = static_cast<int>(v);
  return "";
}

std::string strict_positive(const std::string& name, const std::string& text, double& out) {
  const std::string refusal = name + " needs a positive finite number" + got(text);
  // strtod would also accept leading blanks, a minus sign, "inf" and "nan"; the first character
  // rules these out. "+inf" gets past this and is refused by the isfinite test below.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.' ||
                        text[0] == '+'))
    return refusal;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // ERANGE is set for both overflow and underflow, and the size of v tells them apart: "1e400"
  // gives infinity and is refused, "1e-400" gives 0 and is kept as the smallest subnormal. A plain
  // "0" sets no ERANGE and is refused further down.
  const bool underflow = errno == ERANGE && std::fabs(v) <= DBL_MIN;
  if (*end != '\0' || !std::isfinite(v) || (errno == ERANGE && !underflow)) return refusal;
  // A positive number below the normal doubles reads as a subnormal or 0; it
  // stays positive, so that the settings' check refuses it with the kernel's
  // range of bandwidths, the true reason.
  if (underflow) {
    out = v > 0 ? v : std::numeric_limits<double>::denorm_min();
    return "";
  }
  if (!(v > 0)) return refusal;
  out = v;
  return "";
}

std::string strict_kernel(const std::string& name, const std::string& text, char& out) {
  std::string letters, words;  // "g, c, d", "gauss, cauchy or doubexp"
  // A letter and its word both store the letter. The lists of choices grow along the way and are
  // used only when nothing matches.
  for (const orvith::KernelName& k : orvith::kernel_names()) {
    if (text == std::string(1, k.letter) || text == k.word) {
      out = k.letter;
      return "";
    }
    letters += std::string(1, k.letter) + ", ";
    words += (words.empty() ? "" : &k == &orvith::kernel_names().back() ? " or " : ", ") + std::string(k.word);
  }
  return name + " must be " + letters + words + got(text);
}

std::string strict_transform(const std::string& name, const std::string& text, char& out) {
  std::string choices;  // "n, u, c, a, none"
  for (const orvith::TransformName& t : orvith::transform_names()) {
    // A transform without a letter is chosen by its word and stored as code 0.
    const std::string spelled = t.letter != 0 ? std::string(1, t.letter) : std::string(t.word);
    if (text == spelled) {
      out = t.letter;
      return "";
    }
    choices += spelled + ", ";
  }
  bool digits = !text.empty() && text.size() <= 3;
  for (char c : text) digits = digits && c >= '0' && c <= '9';
  if (digits && std::atoi(text.c_str()) <= 255) {
    // Three digits at most, so atoi cannot overflow. Where char is signed, codes above 127 are
    // stored as negative values, which is why report_json casts Trans to unsigned char.
    out = static_cast<char>(std::atoi(text.c_str()));
    return "";
  }
  // Drops the final ", ", which relies on there being at least one transform name.
  choices.resize(choices.size() - 2);
  return name + " must be " + choices + " or a code from 0 to 255" + got(text);
}

std::string strict_dims(const std::string& name, const std::string& text, std::vector<int>& out) {
  if (ascending_list(text, out)) return "";
  return name + " needs embedding dimensions of at least 1 in ascending order without repeats, as 2,3,4 or 2-4" +
         got(text);
}

const std::vector<OptionSpec>& data_option_specs() {
  // An option added here also needs its branch in read_options, which passes over names it does
  // not know.
  static const std::vector<OptionSpec> kSpecs = {
      {"--dim", "-m", true},       {"--lag", "-l", true},  {"--kernel", "-k", true},
      {"--transform", "-t", true}, {"--reps", "-B", true}, {"--bandwidths", "", true},
      {"--hmin", "", true},        {"--hmax", "", true},   {"--column", "", true},
      {"--sep", "", true},         {"--quiet", "", false}, {"--dims", "", true},
      {"--omit-missing-ends", "", false}};
  return kSpecs;
}

DataOptions read_options(const testcore::CommandLine& cl) {
  DataOptions o;
  auto refuse = [&](const std::string& what) {
    // An empty text means no refusal, so a reader's result can be passed in directly. Reading goes
    // on after a refusal, but only the first is kept.
    if (o.error.empty()) o.error = what;
  };
  bool given[kNumSettings] = {};
  bool column_given = false, sep_given = false, dims_given = false;
  for (const testcore::NamedOption& n : cl.named) {
    const int i = setting_index(n.name);
    if (i >= 0) {
      if (given[i]) refuse(n.name + " is given twice");
      given[i] = true;
      // One setting given by name switches the whole command line to the named form, so this loop
      // must finish before the positional arguments are interpreted.
      o.named = true;
      refuse(read_setting(i, n.name, n.value, o.test));
    } else if (n.name == "--column") {
      if (column_given) refuse("--column is given twice");
      column_given = true;
      refuse(read_column(n.value, o));
    } else if (n.name == "--sep") {
      if (sep_given) refuse("--sep is given twice");
      sep_given = true;
      refuse(read_sep(n.value, o.column));
    } else if (n.name == "--omit-missing-ends") {
      if (o.column.omit_missing_ends) refuse("--omit-missing-ends is given twice");
      o.column.omit_missing_ends = true;
    } else if (n.name == "--quiet") {
      if (o.quiet) refuse("--quiet is given twice");
      o.quiet = true;
    } else if (n.name == "--dims") {
      if (dims_given) refuse("--dims is given twice");
      dims_given = true;
      o.named = true;
      refuse(strict_dims(n.name, n.value, o.dims));
    }
  }
  // given[0] stands for --dim. The next line overwrites M with the largest of the list, 4 for 2-4,
  // so a separate --dim would be lost.
  if (dims_given && given[0]) refuse("--dims and --dim cannot both be given: --dims lists every dimension tested");
  if (!o.dims.empty()) o.test.M = o.dims.back();  // its delay vectors serve every dimension
  if (sep_given && !column_given) refuse("--sep needs --column: without it a file is numbers separated by white space");

  const std::vector<const char*>& arg = cl.positional;
  if (!o.named) {  // the positional form, read as it always was
    testcore::TestSettings& s = o.test;
    // Settings beyond the arguments given keep the defaults of TestSettings.
    const std::size_t n = arg.size();
    if (n > 0) o.files.push_back(arg[0]);
    if (n > 1) s.M = testcore::read_int(arg[1]);
    if (n > 2) s.L = testcore::read_int(arg[2]);
    if (n > 3) s.Ker = arg[3][0];
    if (n > 4) s.Trans = testcore::read_trans(arg[4]);
    if (n > 5) s.B = testcore::read_int(arg[5]);
    if (n > 6) s.Nh = testcore::read_int(arg[6]);
    if (n > 7) s.hmin = testcore::read_real(arg[7]);
    if (n > 8) s.hmax = testcore::read_real(arg[8]);
    return o;
  }

  bool from_stdin = false;
  for (std::size_t p = 0; p < arg.size(); ++p) {
    const std::string a = arg[p];
    if (a == "-") {
      if (from_stdin) refuse("'-' (standard input) is given twice");
      from_stdin = true;
    } else if (p >= 1 && p <= kNumSettings && !exists(a)) {
      const int i = static_cast<int>(p) - 1;
      // The trial value goes into a scratch object, so that testing an argument never changes the
      // real settings.
      testcore::TestSettings scratch;
      // In "x.txt 2 --lag 2" the "2" is at p = 1, index 0, and reads as M, so it is refused. A
      // mistyped file name such as "y.txt" reads as no setting there and stays in the list, to
      // fail when it is opened.
      if (read_setting(i, "", a, scratch).empty()) {
        const Setting& st = kSettings[i];
        if (i == 0 && dims_given)
          refuse("M is given both by position ('" + a + "') and by --dims");
        else if (given[i])
          refuse(std::string(st.shown) + " is given both by position ('" + a + "') and by " + st.option);
        else
          refuse("'" + a + "' is no file but stands where " + st.shown +
                 " goes; with settings given as options every argument names a data file: give " +
                 st.shown + " by " + st.option);
      }
    }
    o.files.push_back(a);
  }
  return o;
}

}  // namespace orvith_data
