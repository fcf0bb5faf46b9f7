// fuzz_arguments: the command line, split from the input at NUL bytes, read
// as both programs read it: options, positional settings, the start-up
// checks, and the grid for settings that pass them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/positional_reading.h"
#include "orvith/checks.h"
#include "orvith/plain/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words(1, "prog");
  words.emplace_back();
  for (std::size_t i = 0; i < size && words.size() < 16; ++i) {
    if (data[i] == 0)
      words.emplace_back();
    else
      words.back() += static_cast<char>(data[i]);
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  const testcore::CommandLine cl =
      testcore::parse_command_line(static_cast<int>(argv.size()), argv.data(), "text|json|tsv");
  if (!cl.error.empty()) return 0;
  if (cl.seed < 1 || cl.threads < 0) __builtin_trap();
  const auto& a = cl.positional;
  testcore::TestSettings s;
  if (a.size() > 1) s.M = testcore::read_int(a[1]);
  if (a.size() > 2) s.L = testcore::read_int(a[2]);
  if (a.size() > 3) s.Ker = a[3][0];
  if (a.size() > 4) s.Trans = testcore::read_trans(a[4]);
  if (a.size() > 5) s.B = testcore::read_int(a[5]);
  if (a.size() > 6) s.Nh = testcore::read_int(a[6]);
  if (a.size() > 7) s.hmin = testcore::read_real(a[7]);
  if (a.size() > 8) s.hmax = testcore::read_real(a[8]);
  if (!orvith::detail::check_settings(s).empty()) return 0;
  (void)testcore::delay_vectors(100, s.M, s.L);
  if (s.Nh > 4096) return 0;  // the grid is linear in Nh; keep each input quick
  std::vector<double> h(s.Nh);
  testcore::makegrid(h.data(), s.Nh, s.hmin, s.hmax);
  for (double v : h)
    if (std::isnan(v) || v < 0) __builtin_trap();  // positive bandwidths give a positive grid
  return 0;
}
