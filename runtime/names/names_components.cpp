// The components of a full name: "." and ".." taken out, and each component
// cut to the short form the system keeps, 8 bytes, a dot and 3 bytes.
#include <algorithm>
#include <string>
#include <string_view>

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
void append_short_component(Runtime& rt, std::string_view component, std::string& out) {
  size_t dot = component.find('.');
  if (dot == std::string_view::npos) {
    out.append(component.substr(0, base_length));
    if (component.size() > base_length) {
      out += '.';
      out.append(component.substr(base_length, extension_length));
    }
    return;
  }
  if (component.find('.', dot + 1) != std::string_view::npos) {
    raise_error(rt, RunError::BadFileName);
  }
  out.append(component.substr(0, std::min(dot, base_length)));
  out += '.';
  out.append(component.substr(dot + 1, extension_length));
}

}  // namespace

void append_short_path(Runtime& rt, std::string_view path, std::string& out) {
  // Each kept component goes out with the separator written before it; a
  // ".." takes the last kept one back, which begins at the last separator.
  const size_t start = out.size();
  size_t at = 0;
  while (at < path.size()) {
    char separator = path[at];
    size_t end = at + 1;
    while (end < path.size() && !is_separator(path[end])) ++end;
    std::string_view component = path.substr(at + 1, end - at - 1);
    at = end;
    if (component == ".") continue;
    if (component == "..") {
      if (out.size() == start) raise_error(rt, RunError::BadFileName);
      size_t last = out.size() - 1;
      while (!is_separator(out[last])) --last;
      out.resize(last);
      continue;
    }
    if (!component.empty() && component[0] == '.') raise_error(rt, RunError::BadFileName);
    out += separator;
    append_short_component(rt, component, out);
  }
}

}  // namespace mirdax::runtime
