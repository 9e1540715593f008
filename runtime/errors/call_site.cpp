// The address an error report shows is derived from the call site alone: the
// segment from the source file's base name, the offset from line and column.
#include "runtime/errors/call_site.h"

#include <string_view>

namespace mirdax::runtime {

CodeAddress address_of(const Site& site) {
  std::string_view file = site.file_name();
  size_t slash = file.find_last_of("/\\");
  if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
  uint32_t hash = 2166136261u;  // FNV-1a over the base name
  for (char c : file) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  uint16_t segment = static_cast<uint16_t>(0x1000 + (hash & 0x0FFF));
  uint16_t offset = static_cast<uint16_t>((site.line() << 4) + (site.column() & 0x0F));
  return CodeAddress{segment, offset};
}

}  // namespace mirdax::runtime
