// command_line.cpp: see command_line.h.
#include "cli/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "orvith/orvith.h"
#include "orvith/support/thread_pool.h"

namespace testcore {
namespace {

// A whole decimal integer in [lo, hi]; false for anything else.
bool whole_integer(const char* s, long long lo, long long hi, long long& out) {
  // strtoll would read an empty string as 0 with end on the terminator, which would pass wherever
  // the range holds 0.
  if (*s == '\0') return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  const long long v = std::strtoll(s, &end, 10);
  // A stop before the terminator refuses "12x". On any failure out keeps its old value.
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool listed(const std::string& name, const std::string& names) {
  std::size_t start = 0;
  while (start <= names.size()) {
    const std::size_t bar = names.find('|', start);
    const std::size_t end = bar == std::string::npos ? names.size() : bar;
    // Compares a whole entry: in "text|json" the entries are [0, 4) and [5, 9), so "tex" does not
    // match.
    if (names.compare(start, end - start, name) == 0 && !name.empty()) return true;
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return false;
}

std::string with_commas(const std::string& names) {
  std::string out;
  for (char c : names) out += c == '|' ? std::string(", ") : std::string(1, c);
  return out;
}

}  // namespace

CommandLine parse_command_line(int argc, char** argv, const std::string& formats,
                               const std::vector<OptionSpec>& own) {
  CommandLine cl;
  bool options_end = false;
  auto problem = [&](const std::string& what) {
    // Parsing goes on after a problem, but only the first one is kept for the user.
    if (cl.error.empty()) cl.error = what;
  };
  auto own_option = [&](const std::string& name) -> const OptionSpec* {
    for (const OptionSpec& o : own)
      if (name == o.name || (!o.short_name.empty() && name == o.short_name)) return &o;
    return nullptr;
  };
  static const char* const kValued[] = {"--seed", "--threads", "--format", "--engine"};
  bool given[std::size(kValued)] = {};  // a second one would silently win
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const std::string arg = a;
    const std::size_t eq = arg.find('=');
    // Only the first '=' splits: "--opt=a=b" has the name "--opt" and the value "a=b". Without
    // one, find gives npos and substr returns the whole argument.
    const std::string name = arg.substr(0, eq);
    const OptionSpec* declared = own_option(name);
    if (options_end || !(std::strncmp(a, "--", 2) == 0 || arg == "-h" || declared != nullptr)) {
      cl.positional.push_back(a);
      continue;
    }
    bool has_value = eq != std::string::npos;
    std::string value = has_value ? arg.substr(eq + 1) : "";
    bool valued = declared != nullptr ? declared->takes_value : false;
    for (const char* v : kValued) valued = valued || name == v;
    // The next argument is taken whatever it looks like: "--seed --help" makes "--help" the seed's
    // value, which is then refused. Advancing i keeps it from being parsed again as an argument of
    // its own.
    if (valued && !has_value && i + 1 < argc) {  // "--opt value"
      value = argv[++i];
      has_value = true;
    }
    long long v = 0;
    bool repeated = false;
    // Only the common valued options are tracked here; a program's own option may recur, and each
    // use goes into named.
    for (std::size_t k = 0; k < std::size(kValued); ++k)
      if (name == kValued[k]) {
        repeated = given[k];
        given[k] = true;
      }
    if (repeated) {
      problem(name + " is given twice");
    } else if (declared != nullptr) {
      if (declared->takes_value && !has_value)
        problem(declared->name + " needs a value");
      else if (!declared->takes_value && has_value)
        problem(declared->name + " takes no value, got '" + value + "'");
      else
        cl.named.push_back({declared->name, value});
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "--help" || arg == "-h") {
      cl.help = true;
    } else if (arg == "--version") {
      cl.version = true;
    } else if (name == "--seed") {
      // Both bounds fit in 32 bits, so the cast loses nothing.
      if (has_value && whole_integer(value.c_str(), 1, 2147483646, v))
        cl.seed = static_cast<std::int32_t>(v);
      else
        problem("--seed needs a whole number from 1 to 2147483646, got '" + value + "'");
    } else if (name == "--threads") {
      if (has_value && whole_integer(value.c_str(), 1, 1 << 20, v))
        cl.threads = static_cast<int>(v);
      else
        problem("--threads needs a whole number of at least 1, got '" + value + "'");
    } else if (name == "--format") {
      if (has_value && listed(value, formats))
        cl.format = value;
      else
        problem("--format must be one of " + with_commas(formats) + ", got '" + value + "'");
    } else if (name == "--engine") {
      // Needs no has_value test: a missing value is an empty string, which matches neither name
      // and reaches the error.
      if (value == "fast" || value == "reference")
        cl.reference = value == "reference";
      else
        problem("--engine must be fast or reference, got '" + value + "'");
    } else {
      problem("unknown option '" + arg + "' (see --help)");
    }
  }
  return cl;
}

int answer_common_options(const CommandLine& cl, const char* program, const char* usage) {
  // Checked before help and version, so a bad option anywhere on the line wins over --help.
  if (!cl.error.empty()) {
    std::fprintf(stderr, "%s: %s\n", program, cl.error.c_str());
    return 2;
  }
  if (!cl.help && !cl.version) return -1;
  errno = 0;  // a write that fails before the flush leaves its reason here
  if (cl.help)
    std::fputs(usage, stdout);
  else
    std::printf("%s %s\n", program, orvith::version());
  // Output may sit in the buffer until the flush, so a full disk may show only here; ferror also
  // catches a write that failed earlier.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {  // a full disk or a closed pipe
    // Saved at once, because the fprintf below may change errno. If it is 0, the message leaves
    // the reason out.
    const int err = errno;
    std::fprintf(stderr, "%s: cannot write standard output%s%s\n", program, err != 0 ? ": " : "",
                 err != 0 ? std::strerror(err) : "");
    return 1;
  }
  return 0;
}

void warn_thread_shortfall(const char* program) {
  // An empty reason means there is nothing to report, and nothing is printed.
  const std::string why = thread_shortfall();
  if (!why.empty())
    std::fprintf(stderr, "%s: warning: fewer threads than asked for (%s); the results are the same on any number\n",
                 program, why.c_str());
}

}  // namespace testcore
