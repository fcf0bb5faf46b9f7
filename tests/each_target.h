// each_target.h: test helper, a check run once per instruction set.
#pragma once

#include <string>

#include "orvith/engine/fast_kernels.h"

// Runs f(target name) once per instruction set that is both compiled in and
// run by this processor, with the kernels of that one, then restores the
// normal choice.
template <class F>
void for_each_target(F f) {
  const std::string normal = testcore::fast::simd_target();
  for (const std::string& target : testcore::fast::runnable_targets()) {
    testcore::fast::select_target(target);
    f(std::string(testcore::fast::simd_target()));
  }
  testcore::fast::select_target(normal);
}
