// each_target.h: test helper, a check run once per instruction set.
#pragma once

#include <hwy/targets.h>

#include <cstdint>
#include <string>

#include "testcore/fast_kernels.h"

// Runs f(target name) once per instruction set that is both compiled in and
// supported by this processor, with dispatch limited to it, then restores
// the normal choice.
template <class F>
void for_each_target(F f) {
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    f(std::string(testcore::fast::simd_target()));
  }
  hwy::SetSupportedTargetsForTest(0);
}
