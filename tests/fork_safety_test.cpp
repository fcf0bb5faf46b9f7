// A process forked after the engine ran on several threads: its tests must
// finish, on one thread, with the parent's results (the parent's worker
// threads are not in the child).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "orvith/engine/engine.h"
#include "orvith/support/fork_safety.h"
#include "orvith/plain/rng.h"
#include "orvith/plain/settings.h"

using namespace testcore;

namespace {

double test_once(const std::vector<double>& x, int threads) {
  const Shape shape{static_cast<int>(x.size()), 3, 1, 5};
  const int B = 200;
  std::vector<double> h(5), x1(x.size()), Q(B * 5), pval(B * 5), T(B);
  makegrid(h.data(), 5, 0.5, 2.0);
  EngineOptions opt;
  opt.threads = threads;
  opt.work_per_thread = 0;  // a team whatever the work
  Stream rng;
  return run_permtest(opt, shape, rng, x.data(), x1.data(), Q.data(), pval.data(), T.data(), h.data(), B, 'g');
}

TEST(ForkSafety, AChildOfAThreadedProcessTestsOnOneThreadWithTheSameResult) {
  std::vector<double> x(300);
  Stream rng;
  for (double& v : x) v = gasdev(rng);
  const double parent = test_once(x, 4);
  ASSERT_EQ(fork_safe_threads(4), 4);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    alarm(60);  // a hang ends the child with SIGALRM
    const bool one = fork_safe_threads(4) == 1;
    const bool same = test_once(x, 0) == parent;
    _exit(one && same ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child ran on more than one thread or found another p-value";
  EXPECT_EQ(fork_safe_threads(4), 4);  // the parent keeps its threads
}

}  // namespace
