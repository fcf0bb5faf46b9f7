// orvith_data: tests series, read from data files, for serial independence
// and prints the overall p-value of each test.
//   orvith_data FILE [M L Ker Trans B Nh hmin hmax] [options]
//   orvith_data [--dim M --lag L --kernel K ...] FILE... [options]
// Progress and the result line go to standard error, the bandwidth listing
// (or, with --format, the JSON or tsv result) to standard output. Exit
// status: 0 with a p-value for every file; 1 when a file cannot be read,
// its series cannot be tested, or a result cannot be written; 2 for
// settings or options outside their range. Each file's result is written
// and flushed before the next file is read, so that a run stopped midway
// leaves the finished files' results. With several files (the named form)
// a file that fails gets its error line (and, in JSON Lines, a record with
// "file" and "error") and the rest are still tested; the status is then 1.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "orvith/checks.h"
#include "orvith/settings.h"
#include "orvith_data/datafile.h"
#include "orvith_data/options.h"
#include "orvith_data/progress.h"
#include "orvith_data/report.h"
#include "orvith_data/test_series.h"
#include "orvith_data/usage.h"
#include "cli/command_line.h"
#include "cli/positional_warnings.h"
#include "cli/standard_streams.h"
#include "orvith/engine/engine.h"
#include "orvith/plain/settings.h"
#include "orvith/support/storage.h"

namespace {

using namespace testcore;
using orvith_data::DataOptions;

constexpr const char* kReadError = "File reading error. Exiting...\n";

int fail(int status, const std::string& what) {
  std::fprintf(stderr, "orvith_data: %s\n", what.c_str());
  return status;
}

int read_failure(const std::string& what) {
  fail(1, what);
  std::fputs(kReadError, stderr);
  return 1;
}

// Reads one file (or standard input for "-") whole into text; the failure
// as a message phrase, "" when it was read.
std::string read_whole(const std::string& name, std::string& text) {
  const bool from_stdin = name == "-";
  std::FILE* in = from_stdin ? stdin : std::fopen(name.c_str(), "r");
  if (in == nullptr) return "cannot open '" + name + "': " + std::strerror(errno);
  std::string reason;
  const bool read = orvith_data::read_text(in, text, reason);
  if (!from_stdin) std::fclose(in);
  if (!read) return "cannot read '" + name + "': " + reason;
  return "";
}

// The series of a file's text: column (from 1) of a delimited file, the
// one --column when 0; the failure as a message phrase.
std::string parse(const std::string& text, const DataOptions& o, int column, const std::string& where,
                  orvith_data::ReadResult& series) {
  orvith_data::ColumnSpec col = o.column;
  if (column > 0) col.name = std::to_string(column);
  series = col.name.empty() ? orvith_data::parse_series(text.data(), text.size(), col.omit_missing_ends)
                            : orvith_data::parse_column(text.data(), text.size(), col);
  return series.error.empty() ? "" : where + series.error;
}

// The columns a run tests of a file: 0 alone for its one series.
std::vector<int> columns_of(const DataOptions& o, const std::string& text) {
  if (!o.columns.empty()) return o.columns;
  if (!o.all_columns) return {0};
  std::vector<int> all(orvith_data::column_count(text.data(), text.size(), o.column.sep));
  for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<int>(k + 1);
  return all;
}

// "" while standard output takes every write, else the message, with the
// system's reason: errno is cleared before each result is written, so that
// it holds the reason of a write that failed before the flush.
std::string stdout_problem() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return "";
  const int err = errno;
  return std::string("cannot write standard output") + (err != 0 ? ": " + std::string(std::strerror(err)) : "");
}

void write_result(const std::string& file, int column, int n, const DataOptions& o, const CommandLine& cl,
                  const orvith_data::SeriesResult& r, const std::vector<std::string>& warnings) {
  const TestSettings& s = o.test;
  if (cl.format == "json") {
    std::fputs(orvith_data::report_json(file, n, s, cl.seed, r, warnings, column).c_str(), stdout);
  } else if (cl.format == "tsv") {
    std::fputs(orvith_data::report_tsv(file, n, s, cl.seed, r, warnings, column).c_str(), stdout);
  } else {
    if (column > 0) std::printf("Column %d\n", column);
    std::fputs("Bandwidth values\n", stdout);
    if (o.dims.empty()) {
      for (double h : r.bandwidths) std::printf(" h = %f\n", h);
    } else {  // the (M, bandwidth) grid, dimension-major
      for (std::size_t c = 0; c < r.dims.size(); ++c)
        std::printf(" M = %d, h = %f\n", r.dims[c], r.bandwidths[c % r.bandwidths.size()]);
    }
  }
}

int run(int argc, char** argv) {
  const CommandLine cl =
      parse_command_line(argc, argv, "text|json|tsv", orvith_data::data_option_specs());
  if (const int status = answer_common_options(cl, "orvith_data", orvith_data::kUsage); status >= 0) return status;
  const DataOptions o = orvith_data::read_options(cl);
  if (!o.error.empty()) return fail(2, o.error);
  const TestSettings& s = o.test;
  const bool progress = !o.quiet;
  // A long test's updating line, on a terminal only.
  const bool show_progress = progress && orvith_data::stderr_is_terminal();
  // With --quiet and a --format, standard error carries errors only.
  const bool notes = !(o.quiet && !cl.format.empty() && cl.format != "text");

  if (!o.named && !o.files.empty() && progress) std::fprintf(stderr, "Opening file %s\n", o.files[0].c_str());
  if (!o.named && notes && cl.positional.size() > 1) {
    const std::vector<const char*> settings(cl.positional.begin() + 1, cl.positional.end());
    for (const std::string& w : positional_warnings(settings, kDataPositions))
      std::fprintf(stderr, "orvith_data: warning: %s\n", w.c_str());
  }
  if (const std::string bad = orvith::detail::check_settings(s); !bad.empty()) return fail(2, bad);
  const long long columns = static_cast<long long>(s.Nh) * std::max<std::size_t>(1, o.dims.size());
  if (const std::string bad = test_storage_problem(s.B, static_cast<int>(std::min<long long>(columns, INT_MAX)));
      !bad.empty())
    return fail(1, bad);
  std::vector<std::string> warnings;
  if (o.named)
    for (const std::string& w : orvith::detail::setting_warnings(s)) warnings.push_back(orvith::render(w, orvith::Face::cli));
  if (notes)
    for (const std::string& w : warnings) std::fprintf(stderr, "orvith_data: warning: %s\n", w.c_str());
  if (o.files.empty()) return read_failure("no data file given (see --help)");

  // Several files or columns: one that fails is reported and the rest still
  // tested; messages name the file, as "Opening file" may be left out, and
  // the column.
  const bool by_column = o.all_columns || !o.columns.empty();
  const bool files_batch = o.named && o.files.size() > 1;
  const bool batch = files_batch || by_column;
  const EngineOptions engine{cl.reference, cl.threads};
  errno = 0;
  if (cl.format == "tsv") std::fputs(by_column ? orvith_data::kTsvColumnsByColumn : orvith_data::kTsvColumns, stdout);
  int status = 0;
  // A series that cannot be tested: its error line, and in JSON Lines its record.
  const auto report_failure = [&](const std::string& file, int column, const std::string& error) {
    status = fail(1, error);
    if (cl.format == "json") std::fputs(orvith_data::report_json_error(file, error, column).c_str(), stdout);
  };
  for (const std::string& file : o.files) {
    const std::string where = o.named ? file + ": " : "";
    if (o.named && progress) std::fprintf(stderr, "Opening file %s\n", file.c_str());
    std::string text;
    std::vector<int> columns = {0};
    std::string error = read_whole(file, text);
    if (error.empty()) {
      columns = columns_of(o, text);
      if (columns.empty()) error = where + "the file holds no line, so no column";
    }
    if (!error.empty()) {
      if (!files_batch) return read_failure(error);
      report_failure(file, 0, error);
      if (const std::string lost = stdout_problem(); !lost.empty()) return fail(1, lost);
      continue;
    }
    for (const int column : columns) {
      const std::string at = where + (column > 0 ? "column " + std::to_string(column) + ": " : "");
      if (column > 0 && progress) std::fprintf(stderr, "Column %d\n", column);
      orvith_data::ReadResult series;
      error = parse(text, o, column, at, series);
      if (column == columns.back()) std::string().swap(text);  // not held through the last test
      if (!error.empty() && !batch) return read_failure(error);
      orvith_data::SeriesResult r;
      const int n = static_cast<int>(series.values.size());
      if (error.empty()) {
        if (progress && series.missing_at_ends > 0)
          std::fprintf(stderr, "%d values read, %d missing at the ends left out\n", n, series.missing_at_ends);
        else if (progress)
          std::fprintf(stderr, "%d values read\n", n);
        orvith_data::ProgressLine line(show_progress);
        r = orvith_data::test_series(std::move(series.values), s, engine, cl.seed, o.dims, std::ref(line));
        line.clear();
        if (!r.error.empty() && !batch) return fail(1, at + r.error);
        if (!r.error.empty()) error = at + r.error;
      }
      errno = 0;
      if (error.empty())
        write_result(file, column, n, o, cl, r, warnings);
      else
        report_failure(file, column, error);
      // Each series' result is out before the next is begun.
      if (const std::string lost = stdout_problem(); !lost.empty()) return fail(1, lost);
      if (error.empty() && notes) std::fprintf(stderr, "p-value: %f\n", r.pvalue);
      if (std::ferror(stderr)) return 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  testcore::reserve_standard_descriptors();
  int status;
  try {
    status = run(argc, argv);
  } catch (const std::bad_alloc&) {
    status = fail(1, "out of memory");
  }
  testcore::warn_thread_shortfall("orvith_data");
  return status;
}
