// Runs the real mirdax binary in a scratch directory, as a user would with
// redirected standard input and output, and hands back what it produced.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_dir.h"

namespace mirdax::e2e {

using test_support::ScratchDir;

enum class StdoutTo { Pipe, File };

struct RunResult {
  bool exited = false;     // ended by exit, not by a signal or the timeout
  int exit_status = -1;    // valid when exited
  bool timed_out = false;  // killed because it ran past the time limit
  std::string out;         // every byte written to standard output
  std::string err;         // every byte written to standard error
};

// Runs the binary with `dir` as working directory, standard input read from
// a file holding `input`, and standard output captured. The child gets its
// own session, so it has no controlling terminal and its screen stays in
// memory. A run that outlives `limit` is killed, so a hang fails the test.
RunResult run_mirdax(const std::string& dir, std::string_view input,
                     StdoutTo stdout_to = StdoutTo::Pipe,
                     std::chrono::seconds limit = std::chrono::seconds(20));

// The same for any command (`argv[0]` looked up on the PATH): for the tests
// that run the binary through a wrapper, such as a private mount namespace
// or another user.
RunResult run_command(const std::string& dir, const std::vector<std::string>& argv,
                      std::string_view input, StdoutTo stdout_to = StdoutTo::Pipe,
                      std::chrono::seconds limit = std::chrono::seconds(20));

}  // namespace mirdax::e2e
