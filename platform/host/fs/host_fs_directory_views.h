// The DOS views of the host directories that names pass through. Within one
// search (while any file is open) a directory's view, with its alias
// numbers, stays as first listed: it is listed again only when a lookup
// misses, and the files the program creates are added to it. Between
// searches the owner drops every view, so each directory is listed afresh.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host/fs/dos_view.h"

namespace mirdax::platform::host {

// `name` inside the host directory `directory`.
std::string join_host_path(const std::string& directory, std::string_view name);

class DirectoryViews {
 public:
  DirectoryViews() = default;
  DirectoryViews(const DirectoryViews&) = delete;
  DirectoryViews& operator=(const DirectoryViews&) = delete;

  // The host entry that the DOS name `component` means in the host directory
  // `directory`: nothing when no entry matches; `error` (an errno) when the
  // directory itself cannot be reached. `directory_entry` is set when the
  // listing showed the entry as a directory (not a link to one).
  // `directory_fd` is a descriptor of the directory as it was listed (-1
  // when it could not be listed), for opening the entry relative to it.
  struct Lookup {
    int error = 0;
    std::optional<std::string> host_name;
    bool directory_entry = false;
    int directory_fd = -1;
  };
  Lookup find(const std::string& directory, std::string_view component);

  // The DOS name under which `host_name` appears in `directory`.
  std::string dos_name_of(const std::string& directory, const std::string& host_name);

  // Adds to the view of `directory`, if there is one, the regular file
  // `host_name` that the program has just created there.
  void add_created(const std::string& directory, const std::string& host_name);

  // The host directory that the DOS directory part of a full name ("C:" or
  // "C:\WORK\SUB") led to since the views were last listed, if any.
  const std::string* walked_directory(std::string_view dos_directory) const;
  void remember_walk(std::string_view dos_directory, const std::string& host_directory);

  // Drops every view: each directory is listed afresh at its next use. The
  // descriptors of the listed directories are closed.
  void forget_all();

  // The bytes the views hold on the heap.
  size_t heap_bytes() const;

 private:
  // A directory as it was listed, with the descriptor it was listed through.
  struct Listed {
    DosView view;
    int fd = -1;
    Listed() = default;
    Listed(Listed&& other) noexcept;
    Listed& operator=(Listed&& other) noexcept;
    ~Listed();
  };

  // The kept listing of `directory`, made again when there is none or
  // `relist` is set. Nothing when it cannot be listed (errno in `error`).
  const Listed* view_of(const std::string& directory, bool relist, int& error, bool& listed_now);
  static std::optional<std::string> probe(const std::string& directory, std::string_view component,
                                          int& error);

  std::map<std::string, Listed, std::less<>> views_;
  // The last walk to a directory; a listing made again may give its
  // components other names, so it forgets the walk.
  std::string walked_dos_directory_;
  std::string walked_host_directory_;
  bool walked_ = false;
};

}  // namespace mirdax::platform::host
