// Runs the real mirdax binary in a scratch directory, as a user would with
// redirected standard input and output, and hands back what it produced.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_dir.h"

namespace mirdax::e2e {

using test_support::ScratchDir;

enum class StdoutTo { Pipe, File };

struct RunResult {
  bool exited = false;        // ended by exit, not by a signal or the timeout
  int exit_status = -1;       // valid when exited
  int signal = 0;             // the signal that ended it, 0 when it exited
  bool left_raw = false;      // its terminal, if it had one, was left in raw mode
  bool settings_kept = true;  // its terminal's modes and control characters are as before
  bool timed_out = false;     // killed because it ran past the time limit
  std::string out;            // every byte written to standard output
  std::string err;            // every byte written to standard error
  std::string terminal;       // every byte that reached its terminal, if it had one
};

// Runs the binary with `dir` as working directory, standard input read from
// a file holding `input`, and standard output captured. The child gets its
// own session, so it has no controlling terminal and its screen stays in
// memory. A run that outlives `limit` is killed, so a hang fails the test.
RunResult run_mirdax(const std::string& dir, std::string_view input,
                     StdoutTo stdout_to = StdoutTo::Pipe,
                     std::chrono::seconds limit = std::chrono::seconds(20));

// How a run is disturbed from outside.
struct Disturbance {
  // Another build of the program to run (a test-only one); empty: mirdax.
  std::string binary;
  // Settings added to the child's environment, "NAME=value" each; a TERM
  // among them replaces the usual xterm-256color.
  std::vector<std::string> environment;
  // A command that starts the program as its own child (`unshare --pid
  // --fork`, say), given the program's path as its last argument. The
  // signal then goes to the program, the launcher's child.
  std::vector<std::string> launcher;
  // Arguments after the program's name.
  std::vector<std::string> args;
  // A whole command line to run instead (`argv[0]` looked up on the PATH),
  // the program's path somewhere in it.
  std::vector<std::string> command;
  // Closes the child's standard input instead of giving it the input file.
  bool close_input = false;
  // The child's file-size limit in bytes (as `ulimit -f` sets it); 0: none.
  long file_size_limit = 0;
  // The child's limit on open descriptors (as `ulimit -n` sets it); 0: the
  // test's own.
  long descriptor_limit = 0;
  // The child's controlling terminal is a pseudo-terminal (80 x 25) whose
  // output the parent keeps reading; without it, it has none.
  bool terminal = false;
  // Standard output and error go to that terminal too; and, with
  // `input_from_terminal`, standard input.
  bool output_on_terminal = false;
  bool input_from_terminal = false;
  // Standard output goes to that terminal too, whose queue is full from the
  // start and never read, so the child's writes to it stall.
  bool terminal_stalls = false;
  // The terminal is read until the signal is due; then its queue is filled
  // and never read again, so the child's writes to it stall from then on.
  bool terminal_stalls_at_signal = false;
  // Standard output is a pipe that nobody reads: once it is full, the
  // child's writes to it wait for ever.
  bool output_unread = false;
  // Sent to the child once `when`, given the child's process id, holds
  // (asked every few milliseconds); 0 sends nothing.
  int signal = 0;
  std::function<bool(int)> when = [](int) { return true; };
  // Sent after `signal`, in order, each as soon as the child has taken the
  // one before it (two signals of a kind that wait together are one).
  std::vector<int> then_signals;
  // Asked every few milliseconds, given the child's process id, until it
  // returns true: for a test that acts on the child's files while it runs.
  std::function<bool(int)> meanwhile;
};

// run_mirdax, disturbed.
RunResult run_mirdax_disturbed(const std::string& dir, std::string_view input,
                               const Disturbance& disturbance,
                               std::chrono::seconds limit = std::chrono::seconds(20));

// Runs the binary with `args` after its name, in a new session whose
// controlling terminal is a fresh 80 x 25 pseudo-terminal of type
// xterm-256color, as when a user types the command in a terminal window.
// Standard input, output and error are that terminal; when `input` is
// given, standard input reads those bytes from a file instead.
RunResult run_mirdax_on_terminal(const std::string& dir, const std::vector<std::string>& args,
                                 std::optional<std::string_view> input = std::nullopt,
                                 std::chrono::seconds limit = std::chrono::seconds(20));

// The same for any command (`argv[0]` looked up on the PATH): for the tests
// that run the binary through a wrapper, such as a private mount namespace
// or another user.
RunResult run_command(const std::string& dir, const std::vector<std::string>& argv,
                      std::string_view input, StdoutTo stdout_to = StdoutTo::Pipe,
                      std::chrono::seconds limit = std::chrono::seconds(20));

}  // namespace mirdax::e2e
