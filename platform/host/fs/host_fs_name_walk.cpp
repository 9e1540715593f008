#include "platform/host/fs/host_fs_name_walk.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/host/fs/host_fs_errors.h"

namespace mirdax::platform::host {
namespace {

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// The first component of `rest` (up to a separator or the end), taken off it
// with its separator.
std::string_view take_component(std::string_view& rest) {
  size_t end = 0;
  while (end < rest.size() && !is_separator(rest[end])) ++end;
  std::string_view part = rest.substr(0, end);
  rest.remove_prefix(end < rest.size() ? end + 1 : end);
  return part;
}

// The components after "C:\", or nothing when the name is not a path from
// the root of drive C: made of proper components. Seen in place: every
// file opened comes here, and most need only the last component.
std::optional<std::string_view> components_of(std::string_view full_name) {
  if (full_name.size() < 3 || full_name[1] != ':' || upper_byte(full_name[0]) != 'C' ||
      !is_separator(full_name[2])) {
    return std::nullopt;
  }
  std::string_view components = full_name.substr(3);
  std::string_view rest = components;
  while (true) {
    size_t end = 0;
    bool has_zero = false;
    for (; end < rest.size() && !is_separator(rest[end]); ++end) has_zero |= rest[end] == '\0';
    std::string_view part = rest.substr(0, end);
    if (part.empty() || part == "." || part == ".." || has_zero) return std::nullopt;
    if (end == rest.size()) return components;
    rest.remove_prefix(end + 1);
  }
}

// Where the last separator of a name stands.
size_t last_separator_of(std::string_view name) {
  size_t at = name.size();
  while (at > 0 && !is_separator(name[at - 1])) --at;
  return at - 1;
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
  std::optional<std::string_view> components = components_of(full_name);
  if (!components) return failed(DosResult::failure(dos_error::path_not_found));
  // A proper full name has a separator after its drive.
  size_t last_separator = last_separator_of(full_name);
  std::string_view last_component = full_name.substr(last_separator + 1);

  // The files of one directory are opened one after another: the way to
  // their directory is walked once.
  std::string_view dos_directory = full_name.substr(0, last_separator);
  std::string directory;
  if (const std::string* known = views.walked_directory(dos_directory)) {
    directory = *known;
  } else {
    directory = "/";
    std::string_view rest = *components;
    for (std::string_view part = take_component(rest); !rest.empty(); part = take_component(rest)) {
      DirectoryViews::Lookup found = views.find(directory, part);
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
  walked.last_component = std::string(last_component);
  walked.device = reserved_device(walked.last_component);
  if (walked.device) return walked;
  DirectoryViews::Lookup found = views.find_to_open(walked.directory, walked.last_component);
  if (found.error != 0) return failed(open_failure(found.error, MissingPart::Directory));
  walked.host_name = std::move(found.host_name);
  walked.directory_fd = found.directory_fd;
  return walked;
}

}  // namespace mirdax::platform::host
