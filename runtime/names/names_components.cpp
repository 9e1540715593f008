// The components of a full name: "." and ".." taken out, and each component
// cut to the short form the system keeps, 8 bytes, a dot and 3 bytes.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/names/names.h"

namespace mirdax::runtime {

namespace {

constexpr size_t base_length = 8;
constexpr size_t extension_length = 3;

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// A component without a dot that runs past 8 bytes gets a dot put in: its
// ninth byte starts the extension. Bytes past the extension are dropped.
std::string short_component(Runtime& rt, std::string_view component) {
  size_t dot = component.find('.');
  if (dot == std::string_view::npos) {
    std::string cut(component.substr(0, base_length));
    if (component.size() > base_length) {
      cut += '.';
      cut += component.substr(base_length, extension_length);
    }
    return cut;
  }
  if (component.find('.', dot + 1) != std::string_view::npos) {
    raise_error(rt, RunError::BadFileName);
  }
  std::string cut(component.substr(0, std::min(dot, base_length)));
  cut += '.';
  cut += component.substr(dot + 1, extension_length);
  return cut;
}

}  // namespace

std::string short_path(Runtime& rt, std::string_view path) {
  // Each kept component with the separator written before it.
  std::vector<std::string> kept;
  size_t at = 0;
  while (at < path.size()) {
    char separator = path[at];
    size_t end = at + 1;
    while (end < path.size() && !is_separator(path[end])) ++end;
    std::string_view component = path.substr(at + 1, end - at - 1);
    at = end;
    if (component == ".") continue;
    if (component == "..") {
      if (kept.empty()) raise_error(rt, RunError::BadFileName);
      kept.pop_back();
      continue;
    }
    if (!component.empty() && component[0] == '.') raise_error(rt, RunError::BadFileName);
    kept.push_back(separator + short_component(rt, component));
  }
  std::string joined;
  for (const std::string& part : kept) joined += part;
  return joined;
}

}  // namespace mirdax::runtime
