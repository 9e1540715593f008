// Runs the real mirdax binary in a scratch directory, as a user would with
// redirected standard input and output, and hands back what it produced.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace mirdax::e2e {

// A fresh directory with a short path under /tmp (DOS full names stop at
// 129 bytes), removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // Path of a file (or folder) inside the directory.
  std::string at(std::string_view name) const;

  // Writes the bytes exactly as given (no line-end conversion); makes the
  // folders on the way.
  void write(std::string_view name, std::string_view bytes) const;
  // The file's bytes, or nothing when it does not exist.
  std::optional<std::string> read(std::string_view name) const;
  bool exists(std::string_view name) const;

 private:
  std::string path_;
};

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

}  // namespace mirdax::e2e
