// same_stream.h: test helper, two streams in exactly the same state.
#pragma once

#include <gtest/gtest.h>

#include "orvith/plain/rng.h"

inline void expect_same_stream(const testcore::Stream& a, const testcore::Stream& b, const char* note) {
  EXPECT_EQ(a.seed, b.seed) << note;
  EXPECT_EQ(a.gen.iy, b.gen.iy) << note;
  for (int j = 0; j < testcore::kTableSize; ++j) EXPECT_EQ(a.gen.iv[j], b.gen.iv[j]) << note << " slot " << j;
  EXPECT_EQ(a.gen.iset, b.gen.iset) << note;
  EXPECT_EQ(a.gen.gset, b.gen.gset) << note;
}
