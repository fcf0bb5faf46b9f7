// fork_safety.cpp: see fork_safety.h.
#include "orvith/support/fork_safety.h"

#include <pthread.h>

#include <atomic>

namespace testcore {
namespace {

std::atomic<bool> asked_for_team{false};  // this process may have started a team
std::atomic<bool> single_threaded{false};  // a child of such a process

void in_child() {
  if (asked_for_team.load(std::memory_order_relaxed)) single_threaded.store(true, std::memory_order_relaxed);
}

}  // namespace

int fork_safe_threads(int wanted) {
  // (pthread_atfork fails only when out of memory; nothing is known then)
  static const bool registered = pthread_atfork(nullptr, nullptr, &in_child) == 0;
  if (!registered) return wanted;
  if (single_threaded.load(std::memory_order_relaxed)) return 1;
  if (wanted > 1) asked_for_team.store(true, std::memory_order_relaxed);
  return wanted;
}

}  // namespace testcore
