// orvith_power: Monte Carlo power study of the permutation test over the
// 14 built-in processes.
//   orvith_power [M L Ker Trans B Nsim Nh hmin hmax] [options]
// The report goes to standard output (or, resuming, to the table being
// completed), progress to standard error. Exit status: 0 when the study
// ran; 1 when its storage cannot be obtained or its output cannot be
// written or read; 2 for settings or options outside their range, refused
// before anything is written; 128 + the signal's number when SIGINT or
// SIGTERM stopped it between simulations (the finished blocks stay
// written). Built with ORVITH_MPI, every rank runs this same program on
// its share of each block's simulations and rank 0 alone writes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <new>
#include <limits>
#include <string>

#include "orvith/orvith.h"
#include "orvith/power_run.h"
#include "orvith_power/arguments.h"
#include "orvith_power/output.h"
#include "orvith/power/processes.h"
#include "orvith_power/resume.h"
#include "orvith/power/study.h"
#include "orvith_power/usage.h"
#include "cli/command_line.h"
#include "cli/positional_warnings.h"
#include "cli/standard_streams.h"

#ifdef ORVITH_MPI
#include <mpi.h>
#endif

namespace {

using namespace orvith_power;

int rank = 0;
#ifdef ORVITH_MPI
int ranks = 1;
#endif
StudyOutput output;
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void on_stop_signal(int sig) { stop_signal = sig; }

int fail(int status, const std::string& what) {
  if (rank != 0) return status;
  output.note("orvith_power: " + what);
  output.finish();
  return status;
}

const std::vector<testcore::OptionSpec> kOwnOptions = {
    {"--models", "", true}, {"--length", "", true}, {"--alpha", "", true}, {"--resume", "", true},
    {"--dims", "", true}};

// "cannot write WHAT: reason", the reason being errno's as the failed call
// left it.
std::string cannot_write(const std::string& what, int error = errno) {
  return "cannot write " + what + ": " + std::strerror(error);
}

enum class TableRead { read, failed, not_a_file };

// Reads the whole file into text (failed: errno set). A file that does not
// exist reads as empty: a table not yet begun. Only a regular file can be
// cut back to its finished blocks; a device or pipe may also never end.
TableRead read_table(const std::string& path, std::string& text) {
  // Looked at before it is opened: opening a pipe waits for a writer.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? TableRead::read : TableRead::failed;
  if (!S_ISREG(st.st_mode)) return TableRead::not_a_file;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return TableRead::failed;
  char buf[65536];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  const bool ok = !std::ferror(f);
  const int error = errno;
  std::fclose(f);
  errno = error;
  return ok ? TableRead::read : TableRead::failed;
}

// The finished blocks of the table being resumed, all ranks agreeing.
// Returns an exit status, or -1 to go on.
int resume_point(const std::string& path, const StudySettings& s, ResumePoint& at) {
  int status = -1;
  if (rank == 0) {
    std::string table;
    const TableRead got = read_table(path, table);
    if (got == TableRead::failed) {
      status = fail(1, "cannot read " + path + ": " + std::strerror(errno));
    } else if (got == TableRead::not_a_file) {
      status = fail(2, "--resume: " + path + " is not a regular file: a table is completed in place");
    } else if (const std::string bad = check_resume(table, s, at); !bad.empty()) {
      status = fail(2, "--resume: " + path + " does not hold the beginning of this study: " + bad);
    }
  }
#ifdef ORVITH_MPI
  long long shared[2] = {status, at.blocks};
  MPI_Bcast(shared, 2, MPI_LONG_LONG, 0, MPI_COMM_WORLD);
  status = static_cast<int>(shared[0]);
  at.blocks = static_cast<int>(shared[1]);
#endif
  return status;
}

int run(int argc, char** argv) {
  output.progress = rank == 0 ? stderr : nullptr;
  const testcore::CommandLine cl = testcore::parse_command_line(argc, argv, "text|tsv", kOwnOptions);
  if (rank != 0 && (!cl.error.empty() || cl.help || cl.version)) return cl.error.empty() ? 0 : 2;
  if (const int status = testcore::answer_common_options(cl, "orvith_power", kUsage); status >= 0) return status;

  StudySettings s = read_arguments(cl.positional);
  for (const std::string& w : testcore::positional_warnings(cl.positional, testcore::kPowerPositions))
    output.note("orvith_power: warning: " + w);
  s.seed = cl.seed;
  s.tsv = cl.format == "tsv";
  std::string resume;
  bool levels_given = false;
  std::vector<std::string> given;
  for (const testcore::NamedOption& o : cl.named) {
    if (std::find(given.begin(), given.end(), o.name) != given.end())
      return fail(2, o.name + " is given twice");
    given.push_back(o.name);
    std::string bad;
    if (o.name == "--models") {
      s.models.clear();
      bad = read_int_list(o.value, 0, kModels - 1, true, s.models);
    } else if (o.name == "--length") {
      s.lengths.clear();
      bad = read_int_list(o.value, kMinLength, kMaxLength, false, s.lengths);
    } else if (o.name == "--alpha") {
      s.alpha.clear();
      levels_given = true;
      bad = read_level_list(o.value, s.alpha);
    } else if (o.name == "--dims") {
      s.dims.clear();
      bad = read_int_list(o.value, 1, std::numeric_limits<int>::max(), true, s.dims);
      for (std::size_t d = 1; bad.empty() && d < s.dims.size(); ++d)
        if (s.dims[d] <= s.dims[d - 1]) bad = "the dimensions must be in ascending order without repeats";
    } else if (o.name == "--resume") {
      resume = o.value;
      if (resume.empty()) bad = "needs the name of the table to complete";
    }
    if (!bad.empty()) return fail(2, o.name + ": " + bad);
  }
  if (!s.dims.empty()) {
    // The largest dimension's delay vectors serve every dimension; a
    // positional M (given to reach the later positional settings) must be it.
    if (!cl.positional.empty() && s.test.M != s.dims.back())
      return fail(2, "--dims tests M up to " + std::to_string(s.dims.back()) + ", but M is given by position as " +
                         std::to_string(s.test.M) + ": give M = " + std::to_string(s.dims.back()) +
                         " or no positional settings");
    s.test.M = s.dims.back();
    if (s.dims.size() == 1) s.dims.clear();  // the plain test at that M
  }
  std::sort(s.models.begin(), s.models.end());
  s.models.erase(std::unique(s.models.begin(), s.models.end()), s.models.end());
  if (!resume.empty()) {
    if (cl.format == "text") return fail(2, "--resume completes a table: it needs --format=tsv");
    s.tsv = true;
  }
  if (const std::string bad = check_study_settings(s); !bad.empty()) return fail(2, bad);

  orvith::PowerOptions opt = power_options(s, {cl.reference, cl.threads});
  orvith::PowerRun run;

  output.tsv = s.tsv;
  output.show_level = levels_given;
  output.show_length = !s.lengths.empty();
  output.Trans = s.test.Trans;
  output.seed = s.seed;
  output.out = rank == 0 ? stdout : nullptr;
  output.progress = rank == 0 ? stderr : nullptr;

  std::FILE* table = nullptr;
  if (!resume.empty()) {
    ResumePoint at;
    if (const int status = resume_point(resume, s, at); status >= 0) return status;
    run.skip_blocks = at.blocks;
    if (rank == 0) {
      // Cut what a killed run may have left after the last whole block,
      // then append the rest of the study.
      if (at.keep == 0) {
        table = std::fopen(resume.c_str(), "wb");
      } else {
        if (truncate(resume.c_str(), static_cast<off_t>(at.keep)) != 0)
          return fail(1, cannot_write(resume));
        table = std::fopen(resume.c_str(), "ab");
      }
      if (!table) return fail(1, cannot_write(resume));
      output.out = table;
      output.header = at.keep == 0;
    }
  }
#ifdef ORVITH_MPI
  run.shares = ranks;
  run.share = rank;
  run.combine = [](std::vector<long long>& counts) {
    std::vector<long long> sum(counts.size());
    MPI_Reduce(counts.data(), sum.data(), static_cast<int>(counts.size()), MPI_LONG_LONG, MPI_SUM, 0,
               MPI_COMM_WORLD);
    if (rank == 0) counts = sum;
  };
#else
  // Stop between simulations, not in the middle of a row.
  std::signal(SIGINT, on_stop_signal);
  std::signal(SIGTERM, on_stop_signal);
  opt.interrupt = [] { return stop_signal != 0; };
#endif
  attach(run, output);

  try {
    orvith::power(opt, run);
  } catch (const orvith::StorageError& e) {
    return fail(1, e.what());
  } catch (const orvith::SettingsError& e) {
    return fail(2, e.what());
  } catch (const orvith::Interrupted&) {
    return fail(128 + stop_signal, "interrupted; the blocks that finished are written");
  } catch (const WriteError& e) {
    return fail(1, "cannot write " + (resume.empty() ? "standard output" : resume) + ": " + e.what());
  }
  if (table && std::fclose(table) != 0) return fail(1, cannot_write(resume));
  if (rank == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout)))
    return fail(1, cannot_write("standard output"));
  output.finish();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  testcore::reserve_standard_descriptors();
#ifdef ORVITH_MPI
  MPI_Init(&argc, &argv);
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
#endif
  int status;
  try {
    status = run(argc, argv);
  } catch (const std::bad_alloc&) {
    status = fail(1, "out of memory");
  }
  testcore::warn_thread_shortfall("orvith_power");
#ifdef ORVITH_MPI
  MPI_Finalize();
#endif
  return status;
}
