// next_uniform and skip_uniforms against ran1: same values, same stream.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "orvith/plain/rng.h"
#include "orvith/engine/fast_stream.h"
#include "tests/same_stream.h"

using namespace testcore;

namespace {

// One starting point for both streams. With warmup 0 the seed is the whole state and write is
// ignored; otherwise the stream first runs and then has its state replaced.
struct Start {
  std::int32_t seed;
  int warmup;          // ran1 calls before the state is overwritten (0: none)
  std::int32_t write;  // then written into the state, if warmup > 0
  const char* note;
};
const Start kStarts[] = {
    {-1, 0, 0, "initial state"},
    {-12345, 0, 0, "another negative seed"},
    {0, 0, 0, "zero starts like -1"},
    {INT32_MIN, 0, 0, "INT32_MIN starts like -1"},
    {-2147483647, 0, 0, "degenerate start: 0.0 once, then the sequence of -1"},
    {-1, 1, 12345, "positive state written after the table is full"},
    {-1, 3, 2147483647, "state 2^31 - 1 written: steps to 0, then re-initialises"},
    {-1, 5, -777, "re-seed by a negative write mid-stream"},
};

Stream start(const Start& s) {
  Stream rng;
  rng.seed = s.seed;
  // Without a warm-up nothing is drawn here, so the first draw in the test itself has to handle
  // the raw seed, such as 0 or INT32_MIN.
  if (s.warmup > 0) {
    for (int i = 0; i < s.warmup; ++i) ran1(rng);
    gasdev(rng);  // leaves a held deviate, which neither may touch
    // Written last, because the draws above would otherwise advance the value away from the one
    // the case names.
    rng.seed = s.write;
  }
  return rng;
}

TEST(NextUniform, SameValuesAndStreamAsRan1) {
  for (const Start& s : kStarts) {
    // fast is copied from ref before either draws, so both begin from an identical state,
    // including a held deviate.
    Stream ref = start(s), fast = ref;
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(next_uniform(fast), ran1(ref)) << s.note << " draw " << i;
    expect_same_stream(fast, ref, s.note);
  }
}

TEST(UniformRun, SameValuesAndStreamAsRan1) {
  for (const Start& s : kStarts) {
    Stream ref = start(s), fast = ref;
    {
      // The inner block destroys run before fast is compared, so the comparison sees the stream as
      // it is left once the run is over.
      UniformRun run(fast);
      for (int i = 0; i < 5000; ++i) ASSERT_EQ(run.next(), ran1(ref)) << s.note << " draw " << i;
    }
    expect_same_stream(fast, ref, s.note);
  }
}

TEST(SkipUniforms, LeavesTheStreamAsRan1Would) {
  // The count 0 checks that a skip of nothing leaves even an uninitialised stream untouched.
  for (const Start& s : kStarts)
    for (long long n : {0LL, 1LL, 2LL, 41LL, 10000LL}) {
      Stream ref = start(s), fast = ref;
      for (long long i = 0; i < n; ++i) ran1(ref);
      skip_uniforms(fast, n);
      expect_same_stream(fast, ref, s.note);
    }
}

TEST(SkipUniforms, ContinuesThroughAReinitialisation) {
  // The degenerate start draws once from state 0, then re-initialises from 1.
  Stream ref, fast;
  ref.seed = fast.seed = -2147483647;
  for (int i = 0; i < 100; ++i) ran1(ref);
  skip_uniforms(fast, 100);
  expect_same_stream(fast, ref, "degenerate start, 100 draws");
}

}  // namespace
