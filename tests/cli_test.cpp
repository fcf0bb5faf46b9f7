// Options beside the positional arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"

using testcore::CommandLine;
using testcore::parse_command_line;

namespace {

// Builds an argv with a program name in front. keep is static so that the characters argv points
// to outlive this call; the next call replaces them, so the tests check one result before they
// parse again.
CommandLine parse(std::vector<std::string> args, const std::vector<testcore::OptionSpec>& own = {}) {
  static std::vector<std::string> keep;
  keep = std::move(args);
  keep.insert(keep.begin(), "prog");
  std::vector<char*> argv;
  for (std::string& a : keep) argv.push_back(a.data());
  return parse_command_line(static_cast<int>(argv.size()), argv.data(), "text|json", own);
}

// Copies the positions into strings, so that comparisons go by content.
std::vector<std::string> positional(const CommandLine& cl) {
  return {cl.positional.begin(), cl.positional.end()};
}

TEST(CommandLine, OptionsAnywhereLeavePositionsAlone) {
  // Options stand between the positions on purpose. A negative number and a lone dash must come
  // through as positions, in their original order.
  const CommandLine cl = parse({"--seed=7", "file.txt", "-3", "--threads=2", "-", "--format=json", "5"});
  EXPECT_EQ(cl.error, "");
  EXPECT_EQ(cl.seed, 7);
  EXPECT_EQ(cl.threads, 2);
  EXPECT_EQ(cl.format, "json");
  EXPECT_EQ(positional(cl), (std::vector<std::string>{"file.txt", "-3", "-", "5"}));
  // With no options given, the defaults show: seed 1, threads 0 and no flag set.
  const CommandLine plain = parse({"a", "b"});
  EXPECT_EQ(plain.seed, 1);
  EXPECT_EQ(plain.threads, 0);
  EXPECT_FALSE(plain.help || plain.version || plain.reference);
  // A bare -- ends the options and is itself dropped, so what looks like a seed or a help request
  // after it is positional.
  const CommandLine ended = parse({"--", "--seed=3", "-h"});
  EXPECT_EQ(positional(ended), (std::vector<std::string>{"--seed=3", "-h"}));
  EXPECT_TRUE(parse({"x", "-h"}).help);
  EXPECT_TRUE(parse({"--help"}).help);
  EXPECT_TRUE(parse({"--version"}).version);
  EXPECT_TRUE(parse({"--engine=reference"}).reference);
  // The largest seed accepted; the next test has 2147483647, one more, refused.
  EXPECT_EQ(parse({"--seed=2147483646"}).seed, 2147483646);
}

TEST(CommandLine, BadOptionValuesAreNamed) {
  // The seed cases sit just outside both ends of the range, then try trailing letters and a
  // missing value, which is reported as an empty one.
  const struct { const char* arg; const char* error; } kCases[] = {
      {"--seed=0", "--seed needs a whole number from 1 to 2147483646, got '0'"},
      {"--seed=2147483647", "--seed needs a whole number from 1 to 2147483646, got '2147483647'"},
      {"--seed=12abc", "--seed needs a whole number from 1 to 2147483646, got '12abc'"},
      {"--seed", "--seed needs a whole number from 1 to 2147483646, got ''"},
      {"--threads=abc", "--threads needs a whole number of at least 1, got 'abc'"},
      {"--threads=0", "--threads needs a whole number of at least 1, got '0'"},
      {"--format=xml", "--format must be one of text, json, got 'xml'"},
      {"--engine=turbo", "--engine must be fast or reference, got 'turbo'"},
      {"--frobnicate", "unknown option '--frobnicate' (see --help)"},
  };
  for (const auto& c : kCases) EXPECT_EQ(parse({c.arg}).error, c.error) << c.arg;
}

TEST(CommandLine, CommonOptionsGivenTwiceAreRefused) {
  // The seed is repeated with the same value in both spellings, so agreeing values do not excuse a
  // repeat. In the last case the bad first value is reported rather than the repetition.
  const struct { std::vector<std::string> args; const char* error; } kCases[] = {
      {{"--seed=2", "f.txt", "--seed", "2"}, "--seed is given twice"},
      {{"--threads=1", "--threads=4"}, "--threads is given twice"},
      {{"--format=json", "--format=text"}, "--format is given twice"},
      {{"--engine=fast", "--engine=reference"}, "--engine is given twice"},
      {{"--seed=0", "--seed=0"}, "--seed needs a whole number from 1 to 2147483646, got '0'"},  // the first problem
  };
  for (const auto& c : kCases) EXPECT_EQ(parse(c.args).error, c.error) << c.args[0];
  // One of each in a single command line passes: the count is kept per option.
  EXPECT_EQ(parse({"--seed=2", "--threads=2", "--format=json", "--engine=fast"}).error, "");
}

TEST(CommandLine, ValuesFollowOrJoinTheirOption) {
  // The caller's own options: a long name, a short one (empty for none) and whether a value
  // follows.
  const std::vector<testcore::OptionSpec> own = {{"--dim", "-m", true}, {"--quiet", "", false}};
  // Here 5 goes to --seed and 2 to -m, but -3 stays positional because --quiet takes no value.
  const CommandLine cl = parse({"--seed", "5", "-m", "2", "f.txt", "--dim=4", "--quiet", "-3"}, own);
  EXPECT_EQ(cl.error, "");
  EXPECT_EQ(cl.seed, 5);
  EXPECT_EQ(positional(cl), (std::vector<std::string>{"f.txt", "-3"}));
  // Entries keep command-line order, and -m is listed under its long name. The repeated --dim is
  // no error at this level, so both values are kept. The assertion stops the test before a short
  // list is indexed past its end.
  ASSERT_EQ(cl.named.size(), 3u);
  EXPECT_EQ(cl.named[0].name, "--dim");
  EXPECT_EQ(cl.named[0].value, "2");
  EXPECT_EQ(cl.named[1].value, "4");
  EXPECT_EQ(cl.named[2].name, "--quiet");
  EXPECT_EQ(parse({"-m"}, own).error, "--dim needs a value");
  EXPECT_EQ(parse({"--quiet=yes"}, own).error, "--quiet takes no value, got 'yes'");
  EXPECT_EQ(positional(parse({"-m", "2"})), (std::vector<std::string>{"-m", "2"}));  // undeclared: positional
}

}  // namespace
