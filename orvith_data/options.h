// options.h: the command line of orvith_data, in its two forms.
//   const std::vector<testcore::OptionSpec>& data_option_specs();
//   DataOptions read_options(const testcore::CommandLine& cl);
// Positional form (no setting given by name): FILE [M L Ker Trans B Nh
// hmin hmax], read leniently by the rules of orvith/plain/settings.h, exactly
// as the program always has; one file.
// Named form (any of --dim, --lag, --kernel, --transform, --reps,
// --bandwidths, --hmin, --hmax given): every positional argument names a
// data file, and each value is read strictly: the whole text must be the
// value, in its range, or the run is refused naming the option and the
// text. A positional argument that is no file but reads as the setting of
// its place ("x.txt 2 --lag 2") is refused, since the user meant it as one.
// --dims=LIST (named form only) tests several embedding dimensions at once:
// LIST is numbers and ranges such as 2,3,4 or 2-4 or 1,3-5, ascending
// without repeats; it cannot be given with --dim or a positional M.
// --column=all or a list of numbers (1,3 or 2-4) tests each column of the
// file as a series of its own. --omit-missing-ends leaves out missing
// values at the start and end of a series (datafile.h).
// --column, --sep, --omit-missing-ends and --quiet work in both forms; they select how a file is
// read and what is written, not the test.
#pragma once

#include <string>
#include <vector>

#include "orvith_data/datafile.h"
#include "cli/command_line.h"
#include "cli/positional_reading.h"
#include "orvith/plain/settings.h"

namespace orvith_data {

struct DataOptions {
  testcore::TestSettings test;     // with dims, M is the largest dimension
  std::vector<int> dims;           // --dims: the dimensions, ascending; empty without it
  bool named = false;              // the settings were given as options
  std::vector<std::string> files;  // in order; "-" is standard input
  ColumnSpec column;               // column.name empty: white-space separated numbers
  // --column=all or a list (1,3 or 2-4): each column tested as a series of
  // its own, in column order, as --column=K alone tests it.
  bool all_columns = false;
  std::vector<int> columns;
  bool quiet = false;              // no progress lines
  std::string error;               // the first refusal (exit 2), "" when none
};

const std::vector<testcore::OptionSpec>& data_option_specs();

// In the positional form the settings are not checked here (the program
// checks them after writing "Opening file"), so that its messages keep
// their order.
DataOptions read_options(const testcore::CommandLine& cl);

// Strict readers, each giving "" or the refusal phrase for option `name`.
std::string strict_int(const std::string& name, const std::string& text, int& out);
std::string strict_positive(const std::string& name, const std::string& text, double& out);
std::string strict_kernel(const std::string& name, const std::string& text, char& out);
std::string strict_transform(const std::string& name, const std::string& text, char& out);
std::string strict_dims(const std::string& name, const std::string& text, std::vector<int>& out);

}  // namespace orvith_data
