#include "platform/host/fs/host_fs_name_walk.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/host/fs/host_fs_errors.h"

namespace mirdax::platform::host {
namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// The components after "C:\", or nothing when the name is not a path from
// the root of drive C: made of proper components.
std::optional<std::vector<std::string_view>> components_of(std::string_view full_name) {
  if (full_name.size() < 3 || full_name[1] != ':' || upper_byte(full_name[0]) != 'C' ||
      !is_separator(full_name[2])) {
    return std::nullopt;
  }
  std::vector<std::string_view> parts;
  std::string_view rest = full_name.substr(3);
  while (true) {
    size_t end = 0;
    while (end < rest.size() && !is_separator(rest[end])) ++end;
    std::string_view part = rest.substr(0, end);
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos) {
      return std::nullopt;
    }
    parts.push_back(part);
    if (end == rest.size()) return parts;
    rest = rest.substr(end + 1);
  }
}

WalkedName failed(DosResult outcome) {
  WalkedName walked;
  walked.outcome = outcome;
  return walked;
}

}  // namespace

std::string WalkedName::entry_name() const {
  return host_name ? *host_name : lower_case(last_component);
}

std::string WalkedName::host_path() const {
  return join_host_path(directory, entry_name());
}

WalkedName walk_full_name(std::string_view full_name, DirectoryViews& views) {
  auto parts = components_of(full_name);
  if (!parts) return failed(DosResult::failure(dos_error::path_not_found));

  // The files of one directory are opened one after another: the way to
  // their directory is walked once.
  std::string_view dos_directory = full_name.substr(0, full_name.size() - parts->back().size() - 1);
  std::string directory;
  if (const std::string* known = views.walked_directory(dos_directory)) {
    directory = *known;
  } else {
    directory = "/";
    for (size_t i = 0; i + 1 < parts->size(); ++i) {
      DirectoryViews::Lookup found = views.find(directory, (*parts)[i]);
      if (found.error != 0) return failed(open_failure(found.error, MissingPart::Directory));
      if (!found.host_name) return failed(DosResult::failure(dos_error::path_not_found));
      std::string next = join_host_path(directory, *found.host_name);
      // The listing names most directories as such; links and file systems
      // that do not say are asked.
      if (!found.directory_entry) {
        struct stat st {};
        if (stat(next.c_str(), &st) != 0) {
          return failed(open_failure(errno, MissingPart::Directory));
        }
        if (!S_ISDIR(st.st_mode)) return failed(DosResult::failure(dos_error::path_not_found));
      }
      directory = std::move(next);
    }
    views.remember_walk(dos_directory, directory);
  }

  WalkedName walked;
  walked.directory = std::move(directory);
  walked.last_component = std::string(parts->back());
  walked.device = reserved_device(walked.last_component);
  if (walked.device) return walked;
  DirectoryViews::Lookup found = views.find_to_open(walked.directory, walked.last_component);
  if (found.error != 0) return failed(open_failure(found.error, MissingPart::Directory));
  walked.host_name = std::move(found.host_name);
  walked.directory_fd = found.directory_fd;
  return walked;
}

}  // namespace mirdax::platform::host
