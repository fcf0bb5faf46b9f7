// storage.cpp: see storage.h.
#include "testcore/storage.h"

#include <unistd.h>

#include <limits>

namespace testcore {

bool storage_fits(std::uint64_t a, std::uint64_t b) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Dividing tests for overflow before the product is formed; b = 0 is skipped to avoid dividing
  // by zero.
  if (b != 0 && a > kMax / b) return false;
  const std::uint64_t count = a * b;
  // The count can fit while its size in bytes does not.
  if (count > kMax / sizeof(double)) return false;
  const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page <= 0) return true;  // unknown: let the allocator decide
  return count * sizeof(double) <= static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page);
}

// Each replicate takes Nh doubles in Q, Nh in pval and one in T: B = 1000 with Nh = 5 asks for
// 11000 doubles.
std::string test_storage_problem(int B, int Nh) {
  if (storage_fits(static_cast<std::uint64_t>(B), 2ull * static_cast<std::uint64_t>(Nh) + 1))
    return "";
  return "cannot obtain storage for B = " + std::to_string(B) + " replicates of Nh = " +
         std::to_string(Nh) + " bandwidths";
}

}  // namespace testcore
