#include "platform/host/fs/host_fs_directory_views.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "platform/host/fs/dos_names.h"

namespace mirdax::platform::host {
namespace {

// The entries of a host directory, "." and ".." left out, added to `view`;
// false with errno set when it cannot be listed.
bool list_directory(const std::string& directory, DosView& view) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
  if (!dir) return false;
  errno = 0;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") view.add_listed(name, entry->d_type);
  }
  if (errno != 0) return false;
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

const DosView* DirectoryViews::view_of(const std::string& directory, bool relist, int& error,
                                       bool& listed_now) {
  listed_now = false;
  auto kept = views_.find(directory);
  if (kept != views_.end() && !relist) return &kept->second;
  // The old view goes before the new one is listed, so that a large
  // directory is held only once.
  if (kept != views_.end()) {
    views_.erase(kept);
    walked_ = false;
  }
  DosView view;
  if (!list_directory(directory, view)) {
    error = errno;
    return nullptr;
  }
  listed_now = true;
  return &views_.insert_or_assign(directory, std::move(view)).first->second;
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
  const DosView* view = view_of(directory, false, error, listed_now);
  if (!view) {
    if (error != EACCES) return Lookup{error, std::nullopt};
    std::optional<std::string> name = probe(directory, component, error);
    return Lookup{name ? 0 : error, name};
  }
  std::optional<size_t> entry = view->find(component);
  if (!entry && !listed_now) {
    // Another program may have made the entry since the listing.
    view = view_of(directory, true, error, listed_now);
    if (!view) return Lookup{error, std::nullopt};
    entry = view->find(component);
  }
  if (!entry) return Lookup{};
  return Lookup{0, std::string(view->host_name(*entry)), view->kind(*entry) == DT_DIR};
}

std::string DirectoryViews::dos_name_of(const std::string& directory,
                                        const std::string& host_name) {
  int error = 0;
  bool listed_now = false;
  for (bool relist : {false, true}) {
    const DosView* view = view_of(directory, relist, error, listed_now);
    if (!view) break;
    if (std::optional<size_t> entry = view->find_host_name(host_name)) {
      return view->dos_name(*entry);
    }
    if (listed_now) break;
  }
  // An entry that cannot be seen among its neighbours is named by itself.
  return dos_view({host_name}).front().dos_name;
}

void DirectoryViews::add_created(const std::string& directory, const std::string& host_name) {
  auto kept = views_.find(directory);
  if (kept != views_.end()) kept->second.add_created(host_name, DT_REG);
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
  for (const auto& [directory, view] : views_) bytes += directory.capacity() + view.heap_bytes();
  return bytes;
}

}  // namespace mirdax::platform::host
