// storage.cpp: see storage.h.
#include "orvith/support/storage.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>

namespace testcore {
namespace {

constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

// The number after `key` on a line of a /proc file ("VmSize:", "MemAvailable:"),
// in kB as those files give it, as bytes; kNone when absent.
std::uint64_t proc_kb(const char* path, const std::string& key) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) {
      std::istringstream rest(line.substr(key.size()));
      std::uint64_t kb = 0;
      if (rest >> kb) return kb * 1024;
    }
  return kNone;
}

// A file holding one number ("max" or unreadable: kNone).
std::uint64_t number_in(const std::string& path) {
  std::ifstream in(path);
  std::uint64_t v = 0;
  if (!(in >> v)) return kNone;
  return v;
}

std::uint64_t address_space_left() {
  rlimit r{};
  if (getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return kNone;
  const std::uint64_t used = proc_kb("/proc/self/status", "VmSize:");
  const std::uint64_t limit = r.rlim_cur;
  if (used == kNone) return limit;
  return used >= limit ? 0 : limit - used;
}

// cgroup v2: the process's cgroup is the "0::" line of /proc/self/cgroup;
// a limit set on any cgroup above it applies as well.
std::uint64_t cgroup_left() {
  std::ifstream in("/proc/self/cgroup");
  std::string line, path;
  while (std::getline(in, line))
    if (line.rfind("0::", 0) == 0) path = line.substr(3);
  if (path.empty() || path[0] != '/') return kNone;
  std::uint64_t left = kNone;
  for (;;) {
    const std::string dir = "/sys/fs/cgroup" + (path == "/" ? std::string() : path);
    const std::uint64_t max = number_in(dir + "/memory.max");
    if (max != kNone) {
      const std::uint64_t current = number_in(dir + "/memory.current");
      left = std::min(left, current == kNone ? max : current >= max ? 0 : max - current);
    }
    if (path == "/") break;
    const std::size_t slash = path.find_last_of('/');
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
  return left;
}

}  // namespace

std::uint64_t obtainable_bytes() {
  return std::min({address_space_left(), cgroup_left(), proc_kb("/proc/meminfo", "MemAvailable:")});
}

bool bytes_fit(std::uint64_t bytes) { return bytes <= obtainable_bytes(); }

bool storage_fits(std::uint64_t a, std::uint64_t b) {
  if (b != 0 && a > kNone / b) return false;
  const std::uint64_t count = a * b;
  if (count > kNone / sizeof(double)) return false;
  return bytes_fit(count * sizeof(double));
}

std::uint64_t engine_thread_bytes(std::uint64_t n, std::uint64_t columns) {
  return (std::uint64_t{12} << 20) + n * sizeof(double) * (4 * (columns + 8) + 16);
}

namespace {
constexpr std::uint64_t kWorkerStackBytes = std::uint64_t{1} << 20;  // the thread pool's
}  // namespace

std::string test_storage_problem(int B, int columns, int n, int threads) {
  // Every factor is below 2^32, so no product of two overflows; the sum of
  // a few is kept from wrapping by saturating.
  const std::uint64_t b = static_cast<std::uint64_t>(std::max(B, 0));
  const std::uint64_t c = static_cast<std::uint64_t>(std::max(columns, 0));
  const std::uint64_t len = static_cast<std::uint64_t>(std::max(n, 0));
  const std::uint64_t t = static_cast<std::uint64_t>(std::max(threads, 1));
  const auto add = [](std::uint64_t x, std::uint64_t y) { return x > kNone - y ? kNone : x + y; };
  const auto mul = [](std::uint64_t x, std::uint64_t y) { return y != 0 && x > kNone / y ? kNone : x * y; };
  const std::uint64_t arrays = mul(mul(b, add(mul(2, c), 1)), sizeof(double));  // Q, pval, T
  const std::string phrase = "cannot obtain storage for B = " + std::to_string(B) + " replicates of Nh = " +
                             std::to_string(columns) + " bandwidths";
  if (!bytes_fit(arrays)) return phrase;
  if (len == 0) return "";
  // The series, its transform and permuted copy, the engine's plan and
  // tables (one per test, whatever its threads) and each further worker's
  // stack and permuted copies. Workers beyond those the process can start
  // are not needed: the test then runs on the threads it has.
  const std::uint64_t worker = add(kWorkerStackBytes, mul(mul(8, len), sizeof(double)));
  const std::uint64_t all = add(add(add(arrays, mul(mul(3, len), sizeof(double))), engine_thread_bytes(len, c)),
                                mul(t - 1, worker));
  if (bytes_fit(all)) return "";
  return phrase + " on a series of " + std::to_string(n) + " values on " + std::to_string(threads) +
         (threads == 1 ? " thread" : " threads");
}

}  // namespace testcore
