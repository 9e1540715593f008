// The DOS views of the host directories that names pass through, kept while
// a directory is unchanged, so that opening the many files of one directory
// lists it only once.
#pragma once

#include <sys/stat.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host/fs/dos_names.h"

namespace mirdax::platform::host {

// `name` inside the host directory `directory`.
std::string join_host_path(const std::string& directory, std::string_view name);

class DirectoryViews {
 public:
  // The host entry that the DOS name `component` means in the host directory
  // `directory`: nothing when no entry matches; `error` (an errno) when the
  // directory itself cannot be reached.
  struct Lookup {
    int error = 0;
    std::optional<std::string> host_name;
  };
  Lookup find(const std::string& directory, std::string_view component);

  // The DOS name under which `host_name` appears in `directory`.
  std::string dos_name_of(const std::string& directory, const std::string& host_name);

  // Drops what is kept of `directory`, after a change made through it.
  void forget(const std::string& directory);

 private:
  struct View {
    struct stat stamp {};  // device, inode and time of change when listed
    std::vector<DosEntry> entries;
    std::unordered_map<std::string, size_t> by_dos_name;
    std::unordered_map<std::string, std::vector<size_t>> by_upper_host_name;
  };

  // The kept view of `directory`, listed again when the directory changed
  // or `relist` is set. Nothing when it cannot be listed (errno in `error`).
  const View* view_of(const std::string& directory, bool relist, int& error, bool& listed_now);
  static std::optional<std::string> match(const View& view, std::string_view component);
  static std::optional<std::string> probe(const std::string& directory, std::string_view component,
                                          int& error);

  std::map<std::string, View> views_;
};

}  // namespace mirdax::platform::host
