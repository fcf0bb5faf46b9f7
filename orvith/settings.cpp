// settings.cpp: the faces' names of the settings, the placeholders'
// rendering, and the kernels' and transforms' names (see settings.h).
#include "orvith/settings.h"

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "orvith/plain/kernels.h"

namespace orvith {
namespace {

// Holds the name tables and turns placeholders in messages into the spelling of one face. render
// scans a text and passes each braced body to placeholder, which looks its keys up with find and
// formats them through inline_name, lead or given. NamedError renders once for the command line
// when it is built and keeps the raw text, so message can render it again for another face. The
// rest maps kernels, transforms and dimension arguments to the library's own values.
constexpr SettingName kNames[] = {
    {"dim", "M", "dim", "m"},
    {"dims", "dims", "dims", "dims"},
    {"lag", "L", "lag", "lag"},
    {"kernel", "Ker", "kernel", "kernel"},
    {"transform", "Trans", "transform", "transform"},
    {"reps", "B", "reps", "B"},
    {"nbandwidths", "Nh", "nbandwidths", "nh"},
    {"hmin", "hmin", "hmin", "hmin"},
    {"hmax", "hmax", "hmax", "hmax"},
    {"seed", "seed", "seed", "seed"},
    {"threads", "threads", "threads", "threads"},
    {"engine", "engine", "engine", "engine"},
    {"nsim", "Nsim", "nsim", "nsim"},
    {"models", "models", "models", "models"},
    {"lengths", "lengths", "lengths", "lengths"},
    {"alpha", "alpha", "alpha", "alpha"},
    {"x", "x", "x", "x"},
};

constexpr ResultName kResults[] = {
    {"pvalue", "pvalue", "pvalue", "p.value", "the overall p-value, the minimum-p combination over all entries"},
    {"statistic", "statistic", "statistic", "statistic", "the combined test's statistic: the smallest p-value over the entries"},
    {"pvalues", "pvalues", "pvalues", "pvalues", "the p-value of each (dimension, bandwidth) entry"},
    {"statistics", "statistics", "statistics", "statistics", "the kernel statistic J - 2W of each entry"},
    {"bandwidths", "bandwidths", "bandwidths", "bandwidths", "the bandwidth grid, hmax first"},
    {"dims", "dims", "dims", "dims", "the embedding dimension of each entry"},
    {"n", "N", "n", "n", "the length of the series"},
    {"seed", "seed", "seed", "seed", "the seed of the permutations"},
    {"settings", "", "settings", "settings", "the test's settings, by the face's names"},
    {"warnings", "warnings", "warnings", "warnings", "settings worth hearing about; they change no number"},
};

// Matches the key column alone: "nbandwidths" is found, "Nh" is not. Null tells the caller that
// the name is unknown.
const SettingName* find(std::string_view key) {
  for (const SettingName& n : kNames)
    if (key == n.key) return &n;
  return nullptr;
}

std::string quoted(const SettingName& n, Face face) {
  switch (face) {
    case Face::cli: return n.cli;
    case Face::python: return n.python;
    case Face::r: return std::string("'") + n.r + "'";
  }
  return n.cli;
}

// A setting named inside a sentence: the face's name, followed by the
// programs' where it differs, since the message's arithmetic uses those.
std::string inline_name(const SettingName& n, Face face) {
  const std::string own = face == Face::python ? n.python : face == Face::r ? n.r : n.cli;
  // The names are compared before quoting, so R's quotes do not make equal names look different:
  // hmin gives 'hmin' alone, while lag gives 'lag' (L).
  if (face == Face::cli || own == n.cli) return quoted(n, face);
  return quoted(n, face) + " (" + n.cli + ")";
}

// "a: ", "a and b: ", "a, b and c: "; nothing on the command line.
std::string lead(const std::vector<const SettingName*>& names, Face face) {
  if (face == Face::cli || names.empty()) return "";
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The test for the first name comes before the test for the last, or a single name would start
    // with " and ". Of three names, the second gets ", " and the third " and ".
    out += i == 0 ? "" : i + 1 == names.size() ? " and " : ", ";
    out += quoted(*names[i], face);
  }
  return out + ": ";
}

// A setting given a value, as the face writes it: "--hmin ", "hmin=", "hmin = ".
std::string given(const SettingName& n, Face face) {
  switch (face) {
    // An option is spelled by its key, not its cli name: nbandwidths gives "--nbandwidths "
    // although messages call it Nh.
    case Face::cli: return std::string("--") + n.key + " ";
    case Face::python: return std::string(n.python) + "=";
    case Face::r: return std::string(n.r) + " = ";
  }
  return n.key;
}

// Appends one placeholder's text ("reps", "reps,nbandwidths:" or "=hmin");
// false when it names no setting.
bool placeholder(std::string_view body, Face face, std::string& out) {
  // The empty check comes first because front() on an empty view is undefined. An empty body goes
  // on to find, matches no key and returns false.
  if (!body.empty() && body.front() == '=') {
    const SettingName* n = find(body.substr(1));
    if (n) out += given(*n, face);
    return n != nullptr;
  }
  const bool is_lead = !body.empty() && body.back() == ':';
  if (!is_lead) {
    const SettingName* n = find(body);
    if (n) out += inline_name(*n, face);
    return n != nullptr;
  }
  body.remove_suffix(1);
  std::vector<const SettingName*> names;
  // Each pass looks up the part before the next comma and drops it; without a comma, substr takes
  // all that is left and the loop ends.
  while (!body.empty()) {
    const std::size_t comma = body.find(',');
    const SettingName* n = find(body.substr(0, comma));
    // out is still untouched here, so one unknown name leaves the whole placeholder to be copied
    // as text.
    if (!n) return false;
    names.push_back(n);
    body = comma == std::string_view::npos ? std::string_view{} : body.substr(comma + 1);
  }
  out += lead(names, face);
  return true;
}

}  // namespace

std::span<const SettingName> setting_names() { return kNames; }

std::span<const ResultName> result_names() { return kResults; }

std::string render(std::string_view text, Face face) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t close = text[i] == '{' ? text.find('}', i) : std::string_view::npos;
    if (close != std::string_view::npos && placeholder(text.substr(i + 1, close - i - 1), face, out)) {
      // The loop's ++i then steps past the closing brace. When a placeholder is refused, just its
      // "{" is copied and the scan goes on at the next character, so "{{reps}" still renders the
      // inner one.
      i = close;
      continue;
    }
    out += text[i];  // a brace that opens no placeholder is text
  }
  return out;
}

template <class Base>
NamedError<Base>::NamedError(const std::string& text) : Base(render(text, Face::cli)), text_(text) {}

template <class Base>
std::string NamedError<Base>::message(Face face) const {
  return render(text_, face);
}

// The member templates are defined in this source file, so each Base used elsewhere needs its
// instantiation here to link.
template struct NamedError<std::invalid_argument>;
template struct NamedError<std::runtime_error>;

std::span<const KernelName> kernel_names() {
  // The letters and names are the statistic's own table; the words are the
  // enum's, in the same order.
  static const std::array<KernelName, std::size(testcore::kKernels)> table = [] {
    constexpr const char* kWords[] = {"gauss", "cauchy", "doubexp"};
    std::array<KernelName, std::size(testcore::kKernels)> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      const testcore::KernelInfo& k = testcore::kKernels[i];
      // The word is picked by the kernel's enum value, not by i, so a new kernel needs its word at
      // that position in kWords or the index runs past the end.
      t[i] = {static_cast<Kernel>(k.kernel), k.letter, kWords[static_cast<int>(k.kernel)], k.name};
    }
    return t;
  }();
  return table;
}

std::span<const TransformName> transform_names() {
  static constexpr TransformName kTransforms[] = {
      {Transform::normalise, 'n', "normalise", "normalize", "scaled values"},
      {Transform::uniform, 'u', "uniform", nullptr, "rank scores"},
      {Transform::cauchy, 'c', "cauchy", nullptr, "Cauchy rank scores"},
      {Transform::absolute, 'a', "absolute", nullptr, "scaled absolute values"},
      {Transform::none, 0, "none", nullptr, "raw values"},
  };
  return kTransforms;
}

Transform transform_of_code(long long code) {
  // Clamping has to come before the low byte is taken: 4294967406 (2^32 + 110) becomes INT_MAX,
  // whose low byte 255 matches no letter, where the unclamped value would select 'n'. A code
  // within int range keeps its low byte, so 366 (256 + 110) does select 'n'.
  const long long saturated = std::clamp<long long>(code, INT_MIN, INT_MAX);  // as the programs read an int
  const char c = static_cast<char>(static_cast<unsigned long long>(saturated) & 0xFFu);
  for (const TransformName& t : transform_names())
    if (t.letter != 0 && t.letter == c) return t.transform;
  return Transform::none;
}

std::vector<int> dims_of(std::optional<int> dim, std::optional<std::vector<int>> dims) {
  if (dim && dims) throw SettingsError("{dim,dims:}give one of the two: a dimension is a list of one");
  // An empty list still counts as given and is returned as it is, without falling back to the
  // default.
  if (dims) return *dims;
  if (dim) return {*dim};
  // Read from a fresh TestOptions, so the default is kept in one place.
  return TestOptions{}.dims;
}

}  // namespace orvith
