// positional_warnings.cpp: see positional_warnings.h.
#include "cli/positional_warnings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "cli/positional_reading.h"
#include "orvith/plain/settings.h"

namespace testcore {

// Tells the user where a positional argument was read as something other than what was typed. The
// two tables describe the arguments of a command line in order, and positional_warnings() walks
// the arguments and one such table side by side. read_whole() decides whether the lenient reading
// used up the text, and transform_warning() words the case of a transform typed as a letter. The
// warnings are returned as strings; no argument is changed.
const std::vector<PositionalSetting> kDataPositions = {
    {"M", Reading::integer, "--dim"},          {"L", Reading::integer, "--lag"},
    {"Ker", Reading::kernel, "--kernel"},      {"Trans", Reading::transform, "--transform"},
    {"B", Reading::integer, "--reps"},         {"Nh", Reading::integer, "--bandwidths"},
    {"hmin", Reading::real, "--hmin"},         {"hmax", Reading::real, "--hmax"}};

// An entry's index is its place on the command line, so the order matters: index 5 is Nsim here
// but Nh in kDataPositions.
const std::vector<PositionalSetting> kPowerPositions = {
    {"M", Reading::integer, ""},  {"L", Reading::integer, ""},   {"Ker", Reading::kernel, ""},
    {"Trans", Reading::transform, ""}, {"B", Reading::integer, ""}, {"Nsim", Reading::integer, ""},
    {"Nh", Reading::integer, ""}, {"hmin", Reading::real, ""},   {"hmax", Reading::real, ""}};

namespace {

// The whole argument, but for trailing white space, is what the reading takes.
bool read_whole(const char* arg, bool integer) {
  // Calls the same functions as read_int() and read_real(), so end marks where those readings
  // stop: "2.5" read as an integer stops at the point and is not whole.
  char* end = nullptr;
  if (integer)
    (void)std::strtol(arg, &end, 10);
  else
    (void)std::strtod(arg, &end);
  // No digits were found at all, as in "abc" or a blank argument.
  if (end == arg) return false;
  while (std::isspace(static_cast<unsigned char>(*end))) ++end;
  return *end == '\0';
}

struct TransformName {
  char letter;
  const char* what;
};
constexpr TransformName kTransforms[] = {{'n', "the division by the standard deviation"},
                                         {'u', "the rank transform"},
                                         {'c', "the Cauchy-quantile transform"},
                                         {'a', "the absolute-value transform"}};

// The pointer is into the constant table and stays valid; it is null for a code that selects no
// transform.
const TransformName* transform_named(char code) {
  for (const TransformName& t : kTransforms)
    if (t.letter == code) return &t;
  return nullptr;
}

std::string transform_warning(const std::string& text, const std::string& option) {
  // For "u" the leading number is missing, so the code is 0 and no transform is selected; "110x"
  // still reads as 110, which is n.
  const char code = read_trans(text.c_str());
  const TransformName* selected = transform_named(code);
  // The cast to unsigned char prints codes from 128 to 255 as such, where a signed char would give
  // negative numbers.
  std::string out = "the transform '" + text + "' reads as the code " +
                    std::to_string(static_cast<unsigned char>(code)) + " (" +
                    (selected ? std::string(1, selected->letter) : std::string("no transform")) + ")";
  // Only a single character counts as a letter typed in place of its code; longer text gets the
  // general advice below.
  const TransformName* meant = text.size() == 1 ? transform_named(text[0]) : nullptr;
  if (meant && !option.empty())
    return out + "; " + option + "=" + text + " selects " + meant->what;
  if (meant)
    return out + "; the code " + std::to_string(static_cast<unsigned char>(meant->letter)) + " selects " +
           meant->what;
  if (!option.empty()) return out + "; " + option + " takes n, u, c, a or none";
  return out + "; the codes 110, 117, 99 and 97 select the transforms n, u, c and a";
}

}  // namespace

std::vector<std::string> positional_warnings(const std::vector<const char*>& args,
                                             const std::vector<PositionalSetting>& layout) {
  std::vector<std::string> out;
  // Stops at the shorter of the two, so omitted arguments and extra ones bring no warning.
  for (std::size_t i = 0; i < args.size() && i < layout.size(); ++i) {
    const PositionalSetting& p = layout[i];
    const std::string text = args[i];
    const std::string option = p.option;
    const std::string by_name = option.empty() ? "" : "; " + option + " gives it by name, read strictly";
    // A Reading::kernel position matches none of these branches and is passed over.
    if (p.reading == Reading::transform && !read_whole(args[i], true)) {
      out.push_back(transform_warning(text, option));
    } else if (p.reading == Reading::integer && !read_whole(args[i], true)) {
      out.push_back(std::string(p.name) + " '" + text + "' is not a whole number and reads as " +
                    std::to_string(read_int(args[i])) + by_name);
    } else if (p.reading == Reading::real && !read_whole(args[i], false)) {
      char value[32];
      // %g writes at most six significant digits, so even -1.79769e+308 fits the buffer.
      std::snprintf(value, sizeof value, "%g", read_real(args[i]));
      out.push_back(std::string(p.name) + " '" + text + "' is not a number and reads as " + value + by_name);
    }
  }
  return out;
}

}  // namespace testcore
