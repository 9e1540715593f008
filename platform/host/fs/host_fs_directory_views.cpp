/*
 * Answers what host entry a DOS name means in a directory, from listings read through getdents64
 * and kept in a map by host path. Lookups go through `lookup`, which takes a listing from
 * `view_of` and has the directory read again when a kept listing lacks the name. Listings used for
 * opening may also hold a descriptor; `with_descriptor_` points at those map elements in order of
 * use, so an element must leave that array before it is erased. A relisting destroys the old
 * element, so a `Listed` pointer obtained earlier for that directory must not be used after it.
 */
#include "platform/host/fs/host_fs_directory_views.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "platform/host/fs/dos_names.h"

namespace mirdax::platform::host {
namespace {

// The entries of a host directory, "." and ".." left out, added to `view`
// as they come, through `fd`; false with errno set when it cannot be
// listed. The buffer is twice glibc's and stays below the size that malloc
// would map afresh for every listing.
bool list_directory(int fd, DosView& view) {
  constexpr size_t buffer_size = 64 * 1024;
  auto buffer = std::make_unique_for_overwrite<char[]>(buffer_size);
  while (true) {
    ssize_t got = getdents64(fd, buffer.get(), buffer_size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer.get() + at);
      // Records vary in length, so the step uses the record's own size. It comes before the skip
      // of "." and "..", which would otherwise loop on the same record forever.
      at += entry->d_reclen;
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (!view.add_listed(name, entry->d_type)) {
        // A refusal by the view is not a system call failure, so errno is set here for the caller
        // to report.
        errno = EOVERFLOW;
        return false;
      }
    }
  }
  view.finish();
  return true;
}

}  // namespace

// A separator is added only when needed: "/" and "a" give "/a", "/home" and "a" give "/home/a". An
// empty directory counts as the root.
std::string join_host_path(const std::string& directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path = directory;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

// The source is left with -1, so that its destructor does not close the descriptor that has moved
// here.
DirectoryViews::Listed::Listed(Listed&& other) noexcept
    : view(std::move(other.view)),
      device(other.device),
      inode(other.inode),
      fd(std::exchange(other.fd, -1)) {}

DirectoryViews::Listed& DirectoryViews::Listed::operator=(Listed&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before it is overwritten, or it would leak.
    if (fd >= 0) ::close(fd);
    view = std::move(other.view);
    device = other.device;
    inode = other.inode;
    fd = std::exchange(other.fd, -1);
  }
  return *this;
}

DirectoryViews::Listed::~Listed() {
  if (fd >= 0) ::close(fd);
}

namespace {

bool out_of_descriptors(int error) {
  return error == EMFILE || error == ENFILE;
}

int open_directory_once(const std::string& directory) {
  int fd;
  do {
    fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

int DirectoryViews::open_directory(const std::string& directory) {
  int fd = open_directory_once(directory);
  // The second try is made only when closing the kept descriptors freed something. Otherwise errno
  // is still that of the first open.
  if (fd < 0 && out_of_descriptors(errno) && close_kept_descriptors()) {
    fd = open_directory_once(directory);
  }
  return fd;
}

DirectoryViews::Listed* DirectoryViews::view_of(const std::string& directory, bool relist,
                                                bool keep_fd, int& error, bool& listed_now) {
  listed_now = false;
  auto kept = views_.find(directory);
  if (kept != views_.end() && !relist) return &kept->second;
  // The old view goes before the new one is listed, so that a large
  // directory is held only once.
  if (kept != views_.end()) {
    // Must precede the erase, which frees the element and closes its descriptor; the array would
    // keep a dangling pointer.
    forget_descriptor(kept->second);
    views_.erase(kept);
    walked_ = false;
  }
  Listed listed;
  listed.fd = open_directory(directory);
  // The identity is taken through the descriptor that is listed, not the path, so it belongs to
  // the listed directory even if the path is renamed meanwhile.
  struct stat st {};
  if (listed.fd < 0 || fstat(listed.fd, &st) != 0 || !list_directory(listed.fd, listed.view)) {
    // Saved before the return, since the destructor of `listed` may call close, which can change
    // errno.
    error = errno;
    return nullptr;
  }
  listed.device = st.st_dev;
  listed.inode = st.st_ino;
  if (!keep_fd) {
    ::close(listed.fd);
    listed.fd = -1;
  }
  listed_now = true;
  // The descriptor is registered by the address of the map element, not of the local. Map elements
  // stay in place while others are added or erased.
  Listed& made = views_.insert_or_assign(directory, std::move(listed)).first->second;
  if (made.fd >= 0) keep_descriptor(made);
  return &made;
}

bool DirectoryViews::reopen(const std::string& directory, Listed& listed) {
  // Only for speed: short of descriptors, the directory is reached by its
  // path instead, and the kept ones stay.
  int fd = open_directory_once(directory);
  if (fd < 0) return true;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_dev != listed.device || st.st_ino != listed.inode) {
    ::close(fd);
    return false;
  }
  listed.fd = fd;
  keep_descriptor(listed);
  return true;
}

// With A, B, C, D held, adding E closes A, shifts the rest down and leaves B, C, D, E. The listing
// of A stays usable, with -1 as its descriptor.
void DirectoryViews::keep_descriptor(Listed& listed) {
  if (descriptors_held_ == kept_descriptors) {
    Listed* oldest = with_descriptor_[0];
    ::close(oldest->fd);
    oldest->fd = -1;
    std::copy(with_descriptor_.begin() + 1, with_descriptor_.end(), with_descriptor_.begin());
    --descriptors_held_;
  }
  with_descriptor_[descriptors_held_++] = &listed;
}

// Requires that `listed` holds a descriptor, so the count is at least one and the last index is
// valid. With A, B, C, D held, using B gives A, C, D, B.
void DirectoryViews::mark_used(const Listed& listed) {
  if (with_descriptor_[descriptors_held_ - 1] == &listed) return;
  auto end = with_descriptor_.begin() + static_cast<std::ptrdiff_t>(descriptors_held_);
  auto found = std::find(with_descriptor_.begin(), end, &listed);
  if (found != end) std::rotate(found, found + 1, end);
}

void DirectoryViews::forget_descriptor(const Listed& listed) {
  auto end = with_descriptor_.begin() + static_cast<std::ptrdiff_t>(descriptors_held_);
  auto found = std::find(with_descriptor_.begin(), end, &listed);
  if (found == end) return;
  std::copy(found + 1, end, found);
  --descriptors_held_;
}

bool DirectoryViews::close_kept_descriptors() {
  bool closed = descriptors_held_ > 0;
  for (size_t i = 0; i < descriptors_held_; ++i) {
    ::close(with_descriptor_[i]->fd);
    // The listings stay in the map, so -1 keeps their destructors from closing a number that may
    // by then belong to another file.
    with_descriptor_[i]->fd = -1;
  }
  descriptors_held_ = 0;
  return closed;
}

// For a directory that may be searched but not listed: try the name as DOS
// gives it and in lower case.
std::optional<std::string> DirectoryViews::probe(const std::string& directory,
                                                 std::string_view component, int& error) {
  error = 0;
  for (const std::string& name : {std::string(component), lower_case(component)}) {
    struct stat st {};
    if (stat(join_host_path(directory, name).c_str(), &st) == 0) return name;
    // A name that is simply absent leaves `error` at 0; another failure, such as a refused search,
    // is passed on unless the other spelling is found.
    if (errno != ENOENT && errno != ENOTDIR) error = errno;
  }
  return std::nullopt;
}

DirectoryViews::Lookup DirectoryViews::find(const std::string& directory,
                                            std::string_view component) {
  return lookup(directory, component, false);
}

DirectoryViews::Lookup DirectoryViews::find_to_open(const std::string& directory,
                                                    std::string_view component) {
  return lookup(directory, component, true);
}

DirectoryViews::Lookup DirectoryViews::lookup(const std::string& directory,
                                              std::string_view component, bool to_open) {
  int error = 0;
  bool listed_now = false;
  Listed* listed = view_of(directory, false, to_open, error, listed_now);
  if (!listed) {
    // Only a refusal of permission leads to the probe, as single names may still be reachable
    // there. Other errors mean that the directory itself failed.
    if (error != EACCES) return Lookup{error, std::nullopt};
    std::optional<std::string> name = probe(directory, component, error);
    return Lookup{name ? 0 : error, name};
  }
  // A listing made by this call already has its descriptor, so only a kept one needs its place
  // renewed or its directory opened again.
  if (to_open && !listed_now) {
    if (listed->fd >= 0) {
      mark_used(*listed);
    } else if (!reopen(directory, *listed)) {
      // Another directory stands under that name now: it has a view of its own.
      listed = view_of(directory, true, true, error, listed_now);
      if (!listed) return Lookup{error, std::nullopt};
    }
  }
  std::optional<size_t> entry = listed->view.find(component);
  // One relisting at most follows a miss, and none when the listing is from this call.
  if (!entry && !listed_now) {
    // Another program may have made the entry since the listing.
    listed = view_of(directory, true, to_open, error, listed_now);
    if (!listed) return Lookup{error, std::nullopt};
    entry = listed->view.find(component);
  }
  int fd = to_open ? listed->fd : -1;
  // Error 0 without a name means that the directory was reached but has no such entry. The
  // descriptor is still passed on, so that the entry can be made relative to it.
  if (!entry) return Lookup{0, std::nullopt, false, fd};
  const DosView& view = listed->view;
  // The name is copied out, so the result outlives a later relisting.
  return Lookup{0, std::string(view.host_name(*entry)), view.kind(*entry) == DT_DIR, fd};
}

std::string DirectoryViews::dos_name_of(const std::string& directory,
                                        const std::string& host_name) {
  int error = 0;
  bool listed_now = false;
  for (bool relist : {false, true}) {
    const Listed* listed = view_of(directory, relist, false, error, listed_now);
    if (!listed) break;
    if (std::optional<size_t> entry = listed->view.find_host_name(host_name)) {
      return listed->view.dos_name(*entry);
    }
    // The first pass already read the directory afresh, so a second listing would add nothing.
    if (listed_now) break;
  }
  // An entry that cannot be seen among its neighbours is named by itself.
  return dos_view({host_name}).front().dos_name;
}

void DirectoryViews::add_created(const std::string& directory, const std::string& host_name) {
  auto kept = views_.find(directory);
  // Without a kept view nothing is done: the next listing reads the new file from the host.
  if (kept != views_.end()) kept->second.view.add_created(host_name, DT_REG);
}

const std::string* DirectoryViews::walked_directory(std::string_view dos_directory) const {
  // The pointer refers to a member, so its text changes with the next remembered walk. The match
  // is exact, character for character.
  return walked_ && dos_directory == walked_dos_directory_ ? &walked_host_directory_ : nullptr;
}

void DirectoryViews::remember_walk(std::string_view dos_directory,
                                   const std::string& host_directory) {
  walked_dos_directory_ = dos_directory;
  walked_host_directory_ = host_directory;
  walked_ = true;
}

void DirectoryViews::forget_all() {
  // The count goes to zero first because clearing the map destroys the elements that the array
  // points at.
  descriptors_held_ = 0;  // each view closes its own
  views_.clear();
  walked_ = false;
}

size_t DirectoryViews::heap_bytes() const {
  size_t bytes = 0;
  for (const auto& [directory, listed] : views_) {
    // Counts the path strings and what the views report; the map's own nodes and the remembered
    // walk are left out.
    bytes += directory.capacity() + listed.view.heap_bytes();
  }
  return bytes;
}

}  // namespace mirdax::platform::host
