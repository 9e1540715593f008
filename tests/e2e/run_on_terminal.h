// Runs the real mirdax binary with arguments, on a pseudo-terminal of its
// own that is its controlling terminal, as when a user types the command
// in a terminal window; and hands back every byte it sent to that terminal.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirdax::e2e {

struct TerminalRunResult {
  bool exited = false;        // ended by exit, not by a signal or the timeout
  int exit_status = -1;       // valid when exited
  bool timed_out = false;     // killed because it ran past the time limit
  std::string terminal;       // every byte that reached the terminal
  bool settings_kept = true;  // the terminal's modes after the run are those before it
};

// Runs the binary in `dir` with `args` after its name, in a new session
// whose controlling terminal is a fresh 80 x 25 pseudo-terminal of type
// xterm-256color. Standard input, output and error are that terminal; when
// `input` is given, standard input reads those bytes from a file instead.
// A run that outlives `limit` is killed.
TerminalRunResult run_mirdax_on_terminal(const std::string& dir,
                                         const std::vector<std::string>& args,
                                         std::optional<std::string_view> input = std::nullopt,
                                         std::chrono::seconds limit = std::chrono::seconds(20));

}  // namespace mirdax::e2e
