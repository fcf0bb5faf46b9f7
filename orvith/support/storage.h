// storage.h: sizing a run's memory against what the process can have.
//   std::uint64_t obtainable_bytes();
//   bool bytes_fit(std::uint64_t bytes);
//   bool storage_fits(std::uint64_t a, std::uint64_t b);
//   std::uint64_t engine_thread_bytes(std::uint64_t n, std::uint64_t columns);
//   std::string test_storage_problem(int B, int columns, int n, int threads);
// A request that cannot be had is refused before anything is allocated:
// with memory overcommit, a vector larger than memory can be granted and
// the process then killed when the vector is filled, which no caller could
// report; under an address-space or cgroup limit the allocation fails part
// way into a run.
#pragma once

#include <cstdint>
#include <string>

namespace testcore {

// What this process can still obtain, in bytes: the least of the address
// space left under RLIMIT_AS (the limit less the current VmSize), the
// cgroup v2 memory.max less memory.current of the process's cgroup and of
// each cgroup above it, and the system's MemAvailable. A limit that cannot
// be read counts as none; UINT64_MAX when none is known.
std::uint64_t obtainable_bytes();

bool bytes_fit(std::uint64_t bytes);

// True when a * b doubles fit in what the process can obtain.
bool storage_fits(std::uint64_t a, std::uint64_t b = 1);

// The fast engine's plan, tables and buffers for a test of n values on
// `columns` bandwidth columns, per thread: its tables are capped at a few
// megabytes, its per-series arrays grow with n and the columns.
std::uint64_t engine_thread_bytes(std::uint64_t n, std::uint64_t columns);

// "" when a test's arrays fit: Q and pval of B x columns and T of B, and,
// for a series of n values (0 before it is read), its copies, the engine's
// plan and tables and the stacks and buffers of `threads` - 1 workers;
// else the phrase for the error line.
std::string test_storage_problem(int B, int columns, int n = 0, int threads = 1);

}  // namespace testcore
