#include "platform/host/fs/host_fs_directory_views.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
      at += entry->d_reclen;
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (!view.add_listed(name, entry->d_type)) {
        errno = EOVERFLOW;
        return false;
      }
    }
  }
  view.finish();
  return true;
}

}  // namespace

std::string join_host_path(const std::string& directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path = directory;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

DirectoryViews::Listed::Listed(Listed&& other) noexcept
    : view(std::move(other.view)), fd(std::exchange(other.fd, -1)) {}

DirectoryViews::Listed& DirectoryViews::Listed::operator=(Listed&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) ::close(fd);
    view = std::move(other.view);
    fd = std::exchange(other.fd, -1);
  }
  return *this;
}

DirectoryViews::Listed::~Listed() {
  if (fd >= 0) ::close(fd);
}

const DirectoryViews::Listed* DirectoryViews::view_of(const std::string& directory, bool relist,
                                                      int& error, bool& listed_now) {
  listed_now = false;
  auto kept = views_.find(directory);
  if (kept != views_.end() && !relist) return &kept->second;
  // The old view goes before the new one is listed, so that a large
  // directory is held only once.
  if (kept != views_.end()) {
    views_.erase(kept);
    walked_ = false;
  }
  Listed listed;
  do {
    listed.fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (listed.fd < 0 && errno == EINTR);
  if (listed.fd < 0 || !list_directory(listed.fd, listed.view)) {
    error = errno;
    return nullptr;
  }
  listed_now = true;
  return &views_.insert_or_assign(directory, std::move(listed)).first->second;
}

// For a directory that may be searched but not listed: try the name as DOS
// gives it and in lower case.
std::optional<std::string> DirectoryViews::probe(const std::string& directory,
                                                 std::string_view component, int& error) {
  error = 0;
  for (const std::string& name : {std::string(component), lower_case(component)}) {
    struct stat st {};
    if (stat(join_host_path(directory, name).c_str(), &st) == 0) return name;
    if (errno != ENOENT && errno != ENOTDIR) error = errno;
  }
  return std::nullopt;
}

DirectoryViews::Lookup DirectoryViews::find(const std::string& directory,
                                            std::string_view component) {
  int error = 0;
  bool listed_now = false;
  const Listed* listed = view_of(directory, false, error, listed_now);
  if (!listed) {
    if (error != EACCES) return Lookup{error, std::nullopt};
    std::optional<std::string> name = probe(directory, component, error);
    return Lookup{name ? 0 : error, name};
  }
  std::optional<size_t> entry = listed->view.find(component);
  if (!entry && !listed_now) {
    // Another program may have made the entry since the listing.
    listed = view_of(directory, true, error, listed_now);
    if (!listed) return Lookup{error, std::nullopt};
    entry = listed->view.find(component);
  }
  if (!entry) return Lookup{0, std::nullopt, false, listed->fd};
  const DosView& view = listed->view;
  return Lookup{0, std::string(view.host_name(*entry)), view.kind(*entry) == DT_DIR, listed->fd};
}

std::string DirectoryViews::dos_name_of(const std::string& directory,
                                        const std::string& host_name) {
  int error = 0;
  bool listed_now = false;
  for (bool relist : {false, true}) {
    const Listed* listed = view_of(directory, relist, error, listed_now);
    if (!listed) break;
    if (std::optional<size_t> entry = listed->view.find_host_name(host_name)) {
      return listed->view.dos_name(*entry);
    }
    if (listed_now) break;
  }
  // An entry that cannot be seen among its neighbours is named by itself.
  return dos_view({host_name}).front().dos_name;
}

void DirectoryViews::add_created(const std::string& directory, const std::string& host_name) {
  auto kept = views_.find(directory);
  if (kept != views_.end()) kept->second.view.add_created(host_name, DT_REG);
}

const std::string* DirectoryViews::walked_directory(std::string_view dos_directory) const {
  return walked_ && dos_directory == walked_dos_directory_ ? &walked_host_directory_ : nullptr;
}

void DirectoryViews::remember_walk(std::string_view dos_directory,
                                   const std::string& host_directory) {
  walked_dos_directory_ = dos_directory;
  walked_host_directory_ = host_directory;
  walked_ = true;
}

void DirectoryViews::forget_all() {
  views_.clear();
  walked_ = false;
}

size_t DirectoryViews::heap_bytes() const {
  size_t bytes = 0;
  for (const auto& [directory, listed] : views_) {
    bytes += directory.capacity() + listed.view.heap_bytes();
  }
  return bytes;
}

}  // namespace mirdax::platform::host
