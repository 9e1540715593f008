#include "platform/host/fs/host_fs_directory_views.h"

#include <dirent.h>

#include <cerrno>
#include <memory>

namespace mirdax::platform::host {
namespace {

bool same_stamp(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
         a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
         a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The names in a host directory, "." and ".." left out; false with errno set
// when it cannot be listed.
bool list_directory(const std::string& directory, std::vector<std::string>& names) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(directory.c_str()), closedir);
  if (!dir) return false;
  errno = 0;
  while (const dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return errno == 0;
}

}  // namespace

std::string join_host_path(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

const DirectoryViews::View* DirectoryViews::view_of(const std::string& directory, bool relist,
                                                    int& error, bool& listed_now) {
  listed_now = false;
  struct stat now {};
  if (stat(directory.c_str(), &now) != 0) {
    error = errno;
    views_.erase(directory);
    return nullptr;
  }
  auto kept = views_.find(directory);
  if (kept != views_.end() && !relist && same_stamp(kept->second.stamp, now)) return &kept->second;

  std::vector<std::string> names;
  if (!list_directory(directory, names)) {
    error = errno;
    views_.erase(directory);
    return nullptr;
  }
  View view;
  view.stamp = now;
  view.entries = dos_view(std::move(names));
  for (size_t i = 0; i < view.entries.size(); ++i) {
    view.by_dos_name.emplace(view.entries[i].dos_name, i);
    view.by_upper_host_name[upper_case(view.entries[i].host_name)].push_back(i);
  }
  listed_now = true;
  return &(views_[directory] = std::move(view));
}

std::optional<std::string> DirectoryViews::match(const View& view, std::string_view component) {
  std::string upper = upper_case(component);
  if (auto found = view.by_dos_name.find(upper); found != view.by_dos_name.end()) {
    return view.entries[found->second].host_name;
  }
  auto found = view.by_upper_host_name.find(upper);
  if (found == view.by_upper_host_name.end()) return std::nullopt;
  // Several host names may differ only in letter case: the one spelt as
  // asked wins, then the lower-case one (the spelling of files DOS
  // creates), then the first in byte order.
  const std::vector<size_t>& candidates = found->second;
  std::string lower = lower_case(component);
  for (std::string_view wanted : {component, std::string_view(lower)}) {
    for (size_t i : candidates) {
      if (view.entries[i].host_name == wanted) return view.entries[i].host_name;
    }
  }
  return view.entries[candidates.front()].host_name;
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
  const View* view = view_of(directory, false, error, listed_now);
  if (!view) {
    if (error != EACCES) return Lookup{error, std::nullopt};
    std::optional<std::string> name = probe(directory, component, error);
    return Lookup{name ? 0 : error, name};
  }
  std::optional<std::string> name = match(*view, component);
  if (!name && !listed_now) {
    // The directory may have changed within one tick of its clock.
    view = view_of(directory, true, error, listed_now);
    if (!view) return Lookup{error, std::nullopt};
    name = match(*view, component);
  }
  return Lookup{0, name};
}

std::string DirectoryViews::dos_name_of(const std::string& directory,
                                        const std::string& host_name) {
  int error = 0;
  bool listed_now = false;
  for (bool relist : {false, true}) {
    const View* view = view_of(directory, relist, error, listed_now);
    if (!view) break;
    for (const DosEntry& entry : view->entries) {
      if (entry.host_name == host_name) return entry.dos_name;
    }
    if (listed_now) break;
  }
  // An entry that cannot be seen among its neighbours is named by itself.
  return dos_view({host_name}).front().dos_name;
}

void DirectoryViews::forget(const std::string& directory) {
  views_.erase(directory);
}

}  // namespace mirdax::platform::host
