// One model's report block, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "orvith_power/report.h"

using namespace orvith_power;

namespace {

std::string block(const ModelReport& r) {
  char* buf = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&buf, &size);
  write_model_report(f, r);
  std::fclose(f);
  std::string s(buf, size);
  std::free(buf);
  return s;
}

TEST(Report, HeaderIsSeventyCharacters) { EXPECT_EQ(std::strlen(kReportHeader), 70u); }

TEST(Report, BlockLayoutAndColumns) {
  const double h[] = {2.0, 1.0, 0.5};
  const double powerh[] = {0.25, 0.5, 1.0 / 3};
  const ModelReport r{6, 'c', 'u', 50, 3, 0.49999999999999994, 2.0, 12, 40, 2, 3, 0.75, h, powerh};
  EXPECT_EQ(block(r),
            "\nOverall power: 0.750000\n"
            "\nModel Kernel Transform N Nh minh maxh Nsim B M L Power h[i] Power[i]\n"
            "6 c u 50 3 0.500000 2.000000 12 40 2 3 0.750000 2.000000 0.250000\n"
            "6 c u 50 3 0.500000 2.000000 12 40 2 3 0.750000 1.000000 0.500000\n"
            "6 c u 50 3 0.500000 2.000000 12 40 2 3 0.750000 0.500000 0.333333\n");
}

TEST(Report, TransformCodeZeroPrintsItsByte) {
  const double h[] = {2.0};
  const double powerh[] = {0.0};
  const ModelReport r{13, 'g', '\0', 20, 1, 2.0, 2.0, 1, 1, 3, 1, 0.0, h, powerh};
  const std::string want = std::string("\nOverall power: 0.000000\n") + kReportHeader + "13 g " +
                           std::string(1, '\0') + " 20 1 2.000000 2.000000 1 1 3 1 0.000000 2.000000 0.000000\n";
  EXPECT_EQ(block(r), want);
}

TEST(Report, TsvRowsInShortestForm) {
  const double h[] = {2.0, 0.7071067811865476};
  const double powerh[] = {0.25, 1.0 / 3};
  const ModelReport r{6, 'c', '\0', 50, 2, 0.49999999999999994, 2.0, 12, 40, 2, 3, 0.75, h, powerh};
  char* buf = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&buf, &size);
  write_model_tsv(f, r, true);
  write_model_tsv(f, r, false);
  std::fclose(f);
  const std::string got(buf, size);
  std::free(buf);
  const std::string row1 = "6\tc\t0\t50\t2\t0.49999999999999994\t2\t12\t40\t2\t3\t2\t0.25\t0.75\n";
  const std::string row2 =
      "6\tc\t0\t50\t2\t0.49999999999999994\t2\t12\t40\t2\t3\t0.7071067811865476\t0.3333333333333333\t0.75\n";
  EXPECT_EQ(got, std::string(kTsvColumns) + row1 + row2 + row1 + row2);
}

}  // namespace
