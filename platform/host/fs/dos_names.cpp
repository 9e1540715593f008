#include "platform/host/fs/dos_names.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

namespace mirdax::platform::host {
namespace {

char upper_byte(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char lower_byte(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Bytes that can never stand in a DOS name. The backslash is among them
// because DOS reads it as a separator, so a host name holding one could not
// be reached under its own name.
bool is_forbidden_byte(char c) {
  if (static_cast<unsigned char>(c) < 32) return true;
  static constexpr std::string_view forbidden = "\"+,:;<=>[]|*?\\";
  return forbidden.find(c) != std::string_view::npos;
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

// Base and extension of the alias of a host name: the extension follows the
// last dot, unless that dot is the first byte.
struct AliasStem {
  std::string base;
  std::string extension;  // at most 3 bytes
  auto operator<=>(const AliasStem&) const = default;
};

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

}  // namespace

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

std::vector<DosEntry> dos_view(std::vector<std::string> host_names) {
  std::sort(host_names.begin(), host_names.end());

  std::unordered_map<std::string, int> case_count;
  for (const std::string& name : host_names) ++case_count[upper_case(name)];

  std::vector<DosEntry> view;
  view.reserve(host_names.size());
  std::set<std::string> taken;  // every DOS name handed out so far
  for (std::string& name : host_names) {
    std::string upper = upper_case(name);
    bool plain = case_count[upper] == 1 && is_valid_short_name(upper);
    if (plain) taken.insert(upper);
    view.push_back(DosEntry{std::move(name), plain ? std::move(upper) : std::string()});
  }

  // Aliases are numbered per stem in byte order of the host names, passing
  // over any name already taken, whether as a plain name or as an alias of
  // another stem (stems that differ only after their fifth byte meet from
  // ~10 on).
  std::map<AliasStem, unsigned> next_number;
  for (DosEntry& entry : view) {
    if (!entry.dos_name.empty()) continue;
    AliasStem stem = alias_stem(entry.host_name);
    AliasStem key{stem.base.substr(0, 6), stem.extension};
    unsigned& number = next_number.try_emplace(key, 1).first->second;
    std::string alias = alias_name(stem, number);
    while (taken.count(alias) != 0) alias = alias_name(stem, ++number);
    ++number;
    taken.insert(alias);
    entry.dos_name = std::move(alias);
  }
  return view;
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
