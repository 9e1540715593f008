/*
 * Reduces the different spellings of a DOS name to one upper-case form that the simulated machine
 * can use as a map key. split resolves a name against the current directory into a drive and
 * components; join and parent turn those back into strings. No state is kept, and whether a drive
 * or directory exists is left to the caller.
 */
#include "platform/sim/sim_names.h"

namespace mirdax::platform::sim::names {
namespace {

char upper_byte(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// Canonical names always use "\"; a tail given with "/" still matches.
char comparable(char c) {
  return c == '/' ? '\\' : upper_byte(c);
}

}  // namespace

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper_byte(c);
  return out;
}

std::optional<SplitName> split(std::string_view name, std::string_view current) {
  SplitName out;
  std::string_view current_path;
  char current_drive = 'C';
  if (current.size() >= 2 && current[1] == ':') {
    current_drive = upper_byte(current[0]);
    current_path = current.substr(2);
  }
  out.drive = current_drive;
  std::string_view rest = name;
  if (rest.size() >= 2 && rest[1] == ':') {
    out.drive = upper_byte(rest[0]);
    rest.remove_prefix(2);
  }
  if (out.drive < 'A' || out.drive > 'Z') return std::nullopt;

  auto add_components = [&out](std::string_view path) {
    std::string part;
    auto finish = [&]() {
      if (part == "..") {
        if (out.parts.empty()) return false;
        out.parts.pop_back();
      } else if (!part.empty() && part != ".") {
        out.parts.push_back(part);
      }
      part.clear();
      return true;
    };
    for (char c : path) {
      if (is_separator(c)) {
        if (!finish()) return false;
      } else {
        part += upper_byte(c);
      }
    }
    // The last component has no separator after it; after a trailing one the part is empty and
    // adds nothing.
    return finish();
  };

  bool from_root = !rest.empty() && is_separator(rest.front());
  // With current "C:\WORK", "A.SRC" gives C:\WORK\A.SRC but "D:A.SRC" gives D:\A.SRC. The current
  // path goes in first so that ".." in the name can climb out of it.
  if (!from_root && out.drive == current_drive && !add_components(current_path)) {
    return std::nullopt;
  }
  if (!add_components(rest)) return std::nullopt;
  return out;
}

std::string join(const SplitName& name) {
  // Braces list two characters; a root stays "C:", the length directory_exists tests for.
  std::string out{name.drive, ':'};
  for (const std::string& part : name.parts) out += "\\" + part;
  return out;
}

std::string parent(const SplitName& name) {
  SplitName up = name;
  if (!up.parts.empty()) up.parts.pop_back();
  return join(up);
}

Device device_of(std::string_view component) {
  std::string base = upper(component.substr(0, component.find('.')));
  if (base == "NUL") return Device::nul;
  if (base == "CON") return Device::con;
  if (base == "AUX") return Device::aux;
  if (base == "PRN") return Device::prn;
  return Device::none;
}

bool ends_with_name(std::string_view text, std::string_view tail) {
  // Keeps the unsigned subtraction below from wrapping; an empty tail matches any text.
  if (tail.size() > text.size()) return false;
  std::string_view end = text.substr(text.size() - tail.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    if (comparable(end[i]) != comparable(tail[i])) return false;
  }
  return true;
}

}  // namespace mirdax::platform::sim::names
