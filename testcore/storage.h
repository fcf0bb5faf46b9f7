// storage.h: sizing the run's arrays without overflow.
//   bool storage_fits(std::uint64_t a, std::uint64_t b);
// True when a * b doubles fit in this machine's physical memory. A request
// that does not is refused before anything is allocated: with memory
// overcommit, a vector larger than memory can be granted and the process
// then killed when the vector is filled, which no caller could report.
#pragma once

#include <cstdint>
#include <string>

namespace testcore {

bool storage_fits(std::uint64_t a, std::uint64_t b = 1);

// "" when the test's arrays (Q and pval of B x Nh, T of B) fit, else the
// phrase for the error line.
std::string test_storage_problem(int B, int Nh);

}  // namespace testcore
