// command_line.h: options of both programs, beside their positional arguments.
//   CommandLine parse_command_line(int argc, char** argv, const char* formats);
// An argument that begins with "--", or is exactly "-h", is an option,
// wherever it stands; "--" alone ends the options. Every other argument is
// positional and keeps its place and reading rules, so a command line
// without options reads exactly as before. A single "-" is positional (the
// data program reads standard input for it).
//   --help, -h        usage                --version        version
//   --seed=S          stream starts from -S, 1 <= S <= 2147483646 (default 1)
//   --threads=N       at most N threads, N >= 1 (default: all available)
//   --format=F        one of the program's formats
//   --engine=E        fast (default) or reference: the plain statistic,
//                     single-threaded, for checks and benchmarks
// Each of the four may be given once; a second is refused ("--seed is given
// twice"), as the programs refuse their own settings given twice.
// An option that takes a value reads it from "--opt=value" or from the next
// argument ("--opt value"). A program declares its own options (long name,
// optional short name such as "-m", whether a value follows); they are
// collected in order in `named`, their values left for the program to read.
// A short name is an option only when a program declares it, so "-3" stays
// positional.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testcore {

struct OptionSpec {
  std::string name;        // "--dim"
  std::string short_name;  // "-m", or "" for none
  bool takes_value = true;
};

struct NamedOption {
  std::string name;   // the long name, whichever form was given
  std::string value;  // "" for an option without a value
};

struct CommandLine {
  std::vector<const char*> positional;  // program name excluded
  bool help = false;
  bool version = false;
  std::int32_t seed = 1;  // the stream starts from the state -seed
  int threads = 0;        // 0: all available
  std::string format;     // "" when not given
  bool reference = false; // --engine=reference
  std::vector<NamedOption> named;  // the program's own options, in command-line order
  std::string error;      // the first problem, as a phrase; "" when none
};

// formats: the names --format accepts, separated by '|', e.g. "text|json".
// own: the program's options beside the common ones.
CommandLine parse_command_line(int argc, char** argv, const std::string& formats,
                               const std::vector<OptionSpec>& own = {});

// The options both programs answer alike: a bad option ("program: problem"
// on standard error, status 2), --help (usage on standard output) and
// --version (status 1 when standard output cannot be written). Returns the
// exit status when one of them ends the run, else -1.
int answer_common_options(const CommandLine& cl, const char* program, const char* usage);

// "program: warning: ..." on standard error when the run had fewer threads
// than it asked for (thread_pool.h); the results are those of any number.
void warn_thread_shortfall(const char* program);

}  // namespace testcore
