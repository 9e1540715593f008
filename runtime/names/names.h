// File name resolution: a name the tool gives becomes a device, or a full
// name with drive, path from the root, upper case and short 8.3 components,
// before it reaches the system.
#pragma once

#include <string>
#include <string_view>

#include "runtime/files/file_channel.h"
#include "runtime/strings/byte_string.h"

namespace mirdax::runtime {

struct Runtime;

inline constexpr int max_full_name = 129;

struct ResolvedName {
  DeviceWord device = DeviceWord::Disk;  // Disk: full_name holds the name
  std::string full_name;                 // Disk: "C:\WORK\PROGS.SRC"
  std::string device_text;               // a device: the text after its colon
};

// Raises 52, 64 or 68. Does not release `name`.
ResolvedName resolve_name(Runtime& rt, ByteString name);

// The path of a full name after its drive, from its first separator: "."
// and ".." components taken out and every component cut to its short form
// of 8 bytes, a dot and 3 bytes. Each separator stays as it was written.
// Raises 64 for a wrong use of dots. Appended to `out`.
void append_short_path(Runtime& rt, std::string_view path, std::string& out);

}  // namespace mirdax::runtime
