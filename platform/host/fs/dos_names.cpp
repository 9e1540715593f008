#include "platform/host/fs/dos_names.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace mirdax::platform::host {
namespace {

// Bytes that can never stand in a DOS name. The backslash is among them
// because DOS reads it as a separator, so a host name holding one could not
// be reached under its own name.
// Asked for every byte of every name listed, so looked up in a table.
constexpr std::array<bool, 256> forbidden_bytes = [] {
  std::array<bool, 256> forbidden{};
  for (int c = 0; c < 32; ++c) forbidden[c] = true;
  for (char c : std::string_view("\"+,:;<=>[]|*?\\")) {
    forbidden[static_cast<unsigned char>(c)] = true;
  }
  return forbidden;
}();

bool is_forbidden_byte(char c) {
  return forbidden_bytes[static_cast<unsigned char>(c)];
}

// The bytes of one half of an alias: blanks and dots dropped, forbidden bytes
// made "_", letters made upper case.
std::string alias_part(std::string_view part) {
  std::string out;
  for (char c : part) {
    if (c == ' ' || c == '.') continue;
    out.push_back(is_forbidden_byte(c) ? '_' : upper_byte(c));
  }
  return out;
}

}  // namespace

AliasStem alias_stem(std::string_view host_name) {
  size_t dot = host_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return AliasStem{alias_part(host_name), ""};
  std::string extension = alias_part(host_name.substr(dot + 1));
  if (extension.size() > 3) extension.resize(3);
  return AliasStem{alias_part(host_name.substr(0, dot)), extension};
}

std::string alias_name(const AliasStem& stem, unsigned number) {
  std::string tail = std::to_string(number);
  size_t keep = tail.size() + 1 < 8 ? 7 - tail.size() : 0;
  std::string alias = stem.base.substr(0, keep);
  alias.push_back('~');
  alias.append(tail);
  if (!stem.extension.empty()) {
    alias.push_back('.');
    alias.append(stem.extension);
  }
  return alias;
}

std::string upper_case(std::string_view name) {
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(), upper_byte);
  return out;
}

std::string lower_case(std::string_view name) {
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(), lower_byte);
  return out;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return upper_byte(x) == upper_byte(y);
         });
}

bool is_valid_short_name(std::string_view name) {
  if (std::any_of(name.begin(), name.end(), is_forbidden_byte)) return false;
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > 8) return false;
  if (dot == std::string_view::npos) return true;
  std::string_view extension = name.substr(dot + 1);
  return !extension.empty() && extension.size() <= 3 &&
         extension.find('.') == std::string_view::npos;
}

std::optional<DosDevice> reserved_device(std::string_view component) {
  std::string base = upper_case(component.substr(0, component.find('.')));
  if (base == "CON") return DosDevice::Console;
  if (base == "NUL") return DosDevice::Null;
  if (base == "AUX") return DosDevice::Auxiliary;
  if (base == "PRN") return DosDevice::Printer;
  return std::nullopt;
}

}  // namespace mirdax::platform::host
