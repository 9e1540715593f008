// A scratch project directory for the tests that run the real binary.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirdax::test_support {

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

// Copies the demo project's list and sources into `folder` of the directory
// ("" for the directory itself). A log or side file left by running the
// demo in place is not copied.
void copy_demo(const ScratchDir& dir, std::string_view folder = "");

}  // namespace mirdax::test_support
