// The address an error report shows is built from the call site's parts, one
// part to each field, so that no two call sites of the tool can share one.
#include "runtime/errors/call_site.h"

#include <algorithm>

namespace mirdax::runtime {

static_assert(first_segment + (tool_source_files.size() << 8) + largest_column <= 0xFFFF,
              "the file number and the column fit the segment");

unsigned tool_file_number(std::string_view file_name) {
  for (size_t i = 0; i < tool_source_files.size(); ++i) {
    std::string_view tail = tool_source_files[i];
    if (!file_name.ends_with(tail)) continue;
    // A whole path component: "xsearch/scan_source.cpp" is not the tool's.
    size_t before = file_name.size() - tail.size();
    if (before == 0 || file_name[before - 1] == '/' || file_name[before - 1] == '\\') {
      return static_cast<unsigned>(i + 1);
    }
  }
  return 0;
}

CodeAddress address_at(std::string_view file_name, uint32_t line, uint32_t column) {
  uint32_t file = tool_file_number(file_name);
  uint32_t segment = first_segment + (file << 8) + std::min(column, largest_column);
  return CodeAddress{static_cast<uint16_t>(segment),
                     static_cast<uint16_t>(std::min(line, largest_line))};
}

CodeAddress address_of(const Site& site) {
  return address_at(site.file_name(), site.line(), site.column());
}

}  // namespace mirdax::runtime
