// resume.h: continuing a study's table that an interrupted run left.
//   std::string check_resume(const std::string& table, const StudySettings& s,
//                            ResumePoint& at);
// table is the file's bytes. It must begin with the table's header line
// and go on with whole blocks of this study's rows, in the order this run
// writes them, with the same settings, seed and levels in every row, and
// counts that this study can give (none above Nsim, those a row repeats
// for its level or block alike) printed with the powers and intervals
// this program prints for them: then at.blocks is the number of finished
// blocks and at.keep the bytes that hold them (the header included). A
// trailing partial row or block, which only a killed run leaves, is not
// counted and lies beyond at.keep, so that the rest of the study appended
// after at.keep gives the table an uninterrupted run writes, byte for
// byte. An empty table, or one cut inside its header, has no block and
// keeps nothing (the header is still to be written). Returns "" or a
// phrase saying what does not match, naming the row ("row 3 has ...",
// "row 3: ...").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "orvith/power/study.h"

namespace orvith_power {

struct ResumePoint {
  int blocks = 0;
  std::size_t keep = 0;
};

std::string check_resume(const std::string& table, const StudySettings& s, ResumePoint& at);

}  // namespace orvith_power
