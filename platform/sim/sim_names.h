// Names on the simulated machine: how a DOS name becomes the canonical full
// name the machine files things under ("C:\WORK\PROGS.SRC", "C:" for a root),
// and which names stand for the DOS character devices.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirdax::platform::sim::names {

// A name taken apart: its drive letter and its components from the root.
struct SplitName {
  char drive = 'C';
  std::vector<std::string> parts;
};

// The DOS character devices that any directory holds.
enum class Device : uint8_t { none, nul, con, aux, prn };

std::string upper(std::string_view text);

// Takes a name apart, letters made upper case, "\" and "/" both separating.
// A name without a drive is on the drive of `current`; a path that does not
// start at the root is taken from `current` when on its drive, else from the
// root. "." is dropped, ".." climbs; nothing is returned when ".." climbs
// above the root or the drive is not a letter.
std::optional<SplitName> split(std::string_view name, std::string_view current);

// "C:" followed by "\" and each component.
std::string join(const SplitName& name);
// The canonical name of the directory holding the last component.
std::string parent(const SplitName& name);

// The device a component names: its part before the first dot is NUL, CON,
// AUX or PRN.
Device device_of(std::string_view component);

// True when `text` ends with `tail`, letter case ignored and "/" taken as "\".
bool ends_with_name(std::string_view text, std::string_view tail);

}  // namespace mirdax::platform::sim::names
