// fork_safety.h: threads in a process forked from one that ran OpenMP teams.
//   int fork_safe_threads(int wanted);   wanted, or 1 in such a child
// GNU libgomp's thread pool does not survive fork(): a child that starts a
// team of more than one thread waits forever for threads it does not have.
// Python's multiprocessing and R's mclapply fork their workers, so a
// library user who tested one series in the parent would hang every worker.
// A child forked after this process asked for more than one thread runs
// every test on one thread instead (the results are the same on any
// number); its own children inherit that.
#pragma once

namespace testcore {

int fork_safe_threads(int wanted);

}  // namespace testcore
