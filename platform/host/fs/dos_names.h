// How one host directory looks to DOS: every host entry gets one short name,
// either its own name in upper case (when that is already a valid, unique
// 8.3 name) or an alias of the form STEM~N.EXT. Pure computations over names,
// with no disk access, so the rules can be checked on lists of names alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirdax::platform::host {

// Letter case as DOS knows it: only a-z and A-Z change; bytes 128 and up
// stay as they are.
std::string upper_case(std::string_view name);
std::string lower_case(std::string_view name);
bool same_ignoring_case(std::string_view a, std::string_view b);

// True when `name`, taken as it stands, is a valid short name: a base of 1 to
// 8 bytes, optionally one dot and 1 to 3 bytes of extension, no byte below 32
// and none of the bytes that DOS refuses in a name.
bool is_valid_short_name(std::string_view name);

// One host entry and the name DOS sees it under.
struct DosEntry {
  std::string host_name;
  std::string dos_name;
  friend bool operator==(const DosEntry&, const DosEntry&) = default;
};

// The DOS view of a directory holding `host_names` ("." and ".." excluded by
// the caller), in byte order of the host names.
std::vector<DosEntry> dos_view(std::vector<std::string> host_names);

// The DOS devices that a name reaches in any directory: CON, NUL, AUX and
// PRN, with or without an extension, in either letter case.
enum class DosDevice { Console, Null, Auxiliary, Printer };
std::optional<DosDevice> reserved_device(std::string_view component);

}  // namespace mirdax::platform::host
