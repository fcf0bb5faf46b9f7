// fork_safety.h: threads in a process forked from one that ran on several.
//   int fork_safe_threads(int wanted);   wanted, or 1 in such a child
// Python's multiprocessing and R's mclapply fork a worker per core or so:
// a child forked after this process asked for more than one thread runs
// every test on one thread, so that the workers do not share the cores many
// times over (the results are the same on any number). The parent's worker
// threads are not in the child; the pool starts afresh there when asked
// (thread_pool.h). The child's own children inherit the single thread.
#pragma once

namespace testcore {

int fork_safe_threads(int wanted);

}  // namespace testcore
