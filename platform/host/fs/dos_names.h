// The rules of DOS names on host names: letter case, valid short names, the
// parts of the STEM~N.EXT aliases, and the reserved device names. Pure
// computations over names, with no disk access.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirdax::platform::host {

// Letter case as DOS knows it: only a-z and A-Z change; bytes 128 and up
// stay as they are.
inline char upper_byte(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char lower_byte(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string upper_case(std::string_view name);
std::string lower_case(std::string_view name);
bool same_ignoring_case(std::string_view a, std::string_view b);

// True when `name`, taken as it stands, is a valid short name: a base of 1 to
// 8 bytes, optionally one dot and 1 to 3 bytes of extension, no byte below 32
// and none of the bytes that DOS refuses in a name.
bool is_valid_short_name(std::string_view name);

// What an alias is made of: the base and the extension of the host name
// (the extension follows the last dot, unless that dot is the first byte),
// blanks and dots dropped, forbidden bytes made "_", letters upper case.
struct AliasStem {
  std::string base;
  std::string extension;  // at most 3 bytes
  auto operator<=>(const AliasStem&) const = default;
};
AliasStem alias_stem(std::string_view host_name);

// The alias numbered `number`: as many bytes of the base as leave room for
// "~" and the number in 8 bytes, then the extension.
std::string alias_name(const AliasStem& stem, unsigned number);

// The DOS devices that a name reaches in any directory: CON, NUL, AUX and
// PRN, with or without an extension, in either letter case.
enum class DosDevice { Console, Null, Auxiliary, Printer };
std::optional<DosDevice> reserved_device(std::string_view component);

}  // namespace mirdax::platform::host
