// report.h: a block of the power report, as text or as rows of the tidy table.
//   std::string report_block(std::span<const orvith::PowerRecord> rows, char Trans, bool show_level);
//   std::string tsv_header();
//   std::string tsv_rows(std::span<const orvith::PowerRecord> rows, char Trans, std::int32_t seed);
// rows are one block of the study (one process at one length), level-major,
// Nh rows per level. Each level's text block is an empty line, "Overall
// power: %f" (with show_level, "Overall power at level %g: %f"), an empty
// line, the fixed header of 14 column names, then one row per bandwidth:
//   Mod Ker Trans N Nh hmin hmax Nsim B M L power h[k] powerh[k]
// Ker and Trans are printed as characters (%c), so a Trans code that selects
// no transform prints the byte of that code, 0 included: Trans is the code
// the study was given, which the rows' Transform::none does not keep.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "orvith/orvith.h"

namespace orvith_power {

// The header line, leading and trailing line end included (70 characters).
inline constexpr const char* kReportHeader =
    "\nModel Kernel Transform N Nh minh maxh Nsim B M L Power h[i] Power[i]\n";

std::string report_block(std::span<const orvith::PowerRecord> rows, char Trans, bool show_level);

// The same numbers as a tidy table for R, pandas or a spreadsheet: one row
// per process, length, level and bandwidth, tab-separated, under one
// header line naming the columns below. The first fourteen are the table's
// first columns of old, in their old order; the others follow. Reals are
// printed in their shortest round-trip form; a Trans or Ker code that is
// not a printable character is printed as its number. The Wilson 95%
// intervals are power_h_lo..power_h_hi and power_lo..power_hi; not_a_number
// counts the series whose statistic was not a number (no rejection).
// The columns are the library's (orvith/power_columns.h), in its order.
std::string tsv_header();  // their names, tab-separated, with the line end
// The number of fields before the counts and powers of a row: the settings
// and the block's identity (model .. L, bandwidth), which a resumed table
// must agree on, are fields 0-11, 14, 15 and 23.
inline constexpr int kTsvFields = 24;

std::string tsv_rows(std::span<const orvith::PowerRecord> rows, char Trans, std::int32_t seed);

}  // namespace orvith_power
