// --help and --version, typed in a terminal: the answer is the only thing
// that reaches the terminal, nothing else is touched, and any other
// argument is ignored.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/run_mirdax.h"
#include "support/scratch_dir.h"

namespace mirdax::e2e {
namespace {

// The terminal's output processing turns each LF into CR LF.
std::string as_shown(std::string_view text) {
  std::string shown;
  for (char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

bool is_empty_dir(const std::string& path) {
  return std::filesystem::is_empty(path);
}

struct Request {
  std::vector<std::string> args;
  bool help;  // the usage, else the version
};

void PrintTo(const Request& request, std::ostream* os) {
  *os << "mirdax";
  for (const std::string& arg : request.args) *os << ' ' << arg;
}

class HelpOrVersion : public ::testing::TestWithParam<Request> {};

TEST_P(HelpOrVersion, AnswersOnStandardOutputAndTouchesNothingElse) {
  ScratchDir dir;  // no progs.src: a run that went on would fail
  const RunResult run =
      run_mirdax_on_terminal(dir.path(), GetParam().args, std::nullopt, std::chrono::seconds(10));
  EXPECT_TRUE(run.exited) << "timed out: " << run.timed_out;
  EXPECT_EQ(run.exit_status, 0);
  if (GetParam().help) {
    // What it does, what it reads and writes, and where the manual is; no
    // screen drawing before or after it.
    EXPECT_TRUE(run.terminal.starts_with(as_shown("Usage: mirdax [--help | --version]\n")))
        << run.terminal;
    for (const char* word : {"progs.src", "mirdax.txt", "ents.txt", "man mirdax\r\n"}) {
      EXPECT_NE(run.terminal.find(word), std::string::npos) << word << " in " << run.terminal;
    }
    EXPECT_EQ(run.terminal.find('\x1b'), std::string::npos) << run.terminal;
  } else {
    EXPECT_EQ(run.terminal, as_shown("mirdax " MIRDAX_VERSION "\n"));
  }
  EXPECT_TRUE(run.settings_kept);
  EXPECT_TRUE(is_empty_dir(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(Requests, HelpOrVersion,
                         ::testing::Values(Request{{"--help"}, true}, Request{{"-h"}, true},
                                           Request{{"--version"}, false}, Request{{"-V"}, false},
                                           // other arguments around a request are ignored; the
                                           // first request is answered
                                           Request{{"stray", "--version", "x"}, false},
                                           Request{{"-V", "--help"}, false},
                                           Request{{"-h", "-V"}, true}));

TEST(OtherArguments, AreIgnored) {
  ScratchDir plain;
  test_support::copy_demo(plain);
  const RunResult without = run_mirdax(plain.path(), "printf\r\nn\r\n");
  ASSERT_TRUE(without.exited);
  ASSERT_EQ(without.exit_status, 0);

  ScratchDir dir;
  test_support::copy_demo(dir);
  const RunResult with =
      run_mirdax_on_terminal(dir.path(), {"-x", "--helpme", "progs.src"}, "printf\r\nn\r\n");
  ASSERT_TRUE(with.exited) << "timed out: " << with.timed_out;
  EXPECT_EQ(with.exit_status, 0);
  EXPECT_TRUE(with.settings_kept);
  EXPECT_EQ(dir.read("mirdax.txt"), plain.read("mirdax.txt"));
  EXPECT_EQ(dir.read("ents.txt"), "");
}

}  // namespace
}  // namespace mirdax::e2e
