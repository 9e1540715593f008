// The DOS views of the host directories that names pass through. Within one
// search (while any file is open) a directory's view, with its alias
// numbers, stays as first listed: it is listed again only when a lookup
// misses, and the files the program creates are added to it. Between
// searches the owner drops every view, so each directory is listed afresh.
// Descriptors of the listed directories are kept only for the few that
// names were last opened in: a project of thousands of directories, or a
// current directory deep down, costs no more descriptors than a small one.
#pragma once

#include <sys/types.h>

#include <array>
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
  // `directory_fd` (find_to_open only) is a descriptor of the directory as it
  // was listed, for opening the entry relative to it, or -1: reach the entry
  // by its path. It stays open until the next call on the views.
  struct Lookup {
    int error = 0;
    std::optional<std::string> host_name;
    bool directory_entry = false;
    int directory_fd = -1;
  };
  // For a directory on the way to a name.
  Lookup find(const std::string& directory, std::string_view component);
  // For the last component of a name, the entry to be opened or made.
  Lookup find_to_open(const std::string& directory, std::string_view component);

  // Closes the descriptors kept for relative opens; false when none was
  // open. An open that the system refused for want of descriptors is tried
  // again after it.
  bool close_kept_descriptors();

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
  // A directory as it was listed: the device and inode it was listed
  // through, and while it is among the few most recently opened from, a
  // descriptor of it.
  struct Listed {
    DosView view;
    dev_t device = 0;
    ino_t inode = 0;
    int fd = -1;
    Listed() = default;
    Listed(Listed&& other) noexcept;
    Listed& operator=(Listed&& other) noexcept;
    ~Listed();
  };
  // At most this many listed directories keep a descriptor, whatever the
  // number of directories and the depth of the current directory.
  static constexpr size_t kept_descriptors = 4;

  Lookup lookup(const std::string& directory, std::string_view component, bool to_open);
  // The kept listing of `directory`, made again when there is none or
  // `relist` is set. Nothing when it cannot be listed (errno in `error`).
  // A listing made now keeps its descriptor when `keep_fd` is set.
  Listed* view_of(const std::string& directory, bool relist, bool keep_fd, int& error,
                  bool& listed_now);
  // A descriptor of `directory`, or -1 with errno set. When the system has
  // none left, the kept ones are given up and the open is tried once more.
  int open_directory(const std::string& directory);
  // Gives the listing of `directory` a descriptor again. False when the
  // directory found there now is another one than was listed.
  bool reopen(const std::string& directory, Listed& listed);
  // Counts the descriptor of `listed` among the kept ones, as the most
  // recently used; the least recently used one is closed to make room.
  void keep_descriptor(Listed& listed);
  void mark_used(const Listed& listed);
  void forget_descriptor(const Listed& listed);
  static std::optional<std::string> probe(const std::string& directory, std::string_view component,
                                          int& error);

  std::map<std::string, Listed, std::less<>> views_;
  // The listings that hold a descriptor, the most recently used last.
  std::array<Listed*, kept_descriptors> with_descriptor_{};
  size_t descriptors_held_ = 0;
  // The last walk to a directory; a listing made again may give its
  // components other names, so it forgets the walk.
  std::string walked_dos_directory_;
  std::string walked_host_directory_;
  bool walked_ = false;
};

}  // namespace mirdax::platform::host
