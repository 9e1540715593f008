// Name resolution: the device form, the drive and the current directory put
// in front of a relative name, upper case, and the checks of the bytes.
#include "runtime/names/names.h"

#include <array>
#include <string_view>
#include <utility>

#include "runtime/errors/errors.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/string_store.h"

namespace mirdax::runtime {

namespace {

struct DeviceName {
  std::string_view word;
  DeviceWord device;
};

constexpr std::array<DeviceName, 9> device_names{{
    {"KYBD", DeviceWord::Kybd},
    {"SCRN", DeviceWord::Scrn},
    {"CONS", DeviceWord::Cons},
    {"COM1", DeviceWord::Com1},
    {"COM2", DeviceWord::Com2},
    {"LPT1", DeviceWord::Lpt1},
    {"LPT2", DeviceWord::Lpt2},
    {"LPT3", DeviceWord::Lpt3},
    {"PIPE", DeviceWord::Pipe},
}};

// Only a to z change; every other byte, 128 to 255 too, stays as it is.
char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
}

// Bytes that no name may hold, by byte value: looked up for every byte of
// every name, so a table rather than a search of the list.
constexpr std::array<bool, 256> refused_bytes = [] {
  std::array<bool, 256> refused{};
  for (int c = 0; c < 32; ++c) refused[c] = true;
  for (char c : std::string_view("\"+,:;<=>[]|")) refused[static_cast<unsigned char>(c)] = true;
  return refused;
}();

bool is_refused(char c) {
  return refused_bytes[static_cast<unsigned char>(c)];
}

// A device word, its colon as the fifth byte, and the device's own text.
DeviceWord device_of(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return DeviceWord::Disk;
  for (const DeviceName& d : device_names) {
    bool same = true;
    for (size_t i = 0; i < 4; ++i) same = same && upper(name[i]) == d.word[i];
    if (same) return d.device;
  }
  return DeviceWord::Disk;
}

// The drive and, for a relative name, its current directory: "C:" or
// "C:\WORK\". Consumes the drive from `rest`. The result has room for the
// rest of the name.
std::string start_of_full_name(Runtime& rt, std::string_view& rest) {
  char drive = 0;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = upper(rest[0]);
    rest.remove_prefix(2);
  } else {
    drive = static_cast<char>('A' + rt.machine.current_drive());
  }
  std::string start;
  if (!rest.empty() && is_separator(rest[0])) {
    start.reserve(2 + rest.size());
    start = {drive, ':'};
    return start;
  }
  // The directory is given into the same string, which then takes the
  // drive in front of it.
  start.reserve(max_full_name + 4 + rest.size());
  uint8_t drive_number = static_cast<uint8_t>(static_cast<uint8_t>(drive) - 'A');
  if (!rt.machine.current_directory(drive_number, start).ok()) {
    raise_error(rt, RunError::DeviceUnavailable);
  }
  start.insert(0, {drive, ':', '\\'});
  if (start.back() != '\\') start += '\\';
  return start;
}

}  // namespace

ResolvedName resolve_name(Runtime& rt, ByteString name) {
  std::string_view text = view_of(rt, name);
  if (text.empty()) raise_error(rt, RunError::BadFileNameOrNumber);
  ResolvedName resolved;
  resolved.device = device_of(text);
  if (resolved.device != DeviceWord::Disk) {
    resolved.device_text = std::string(text.substr(5));
    return resolved;
  }

  std::string_view rest = text;
  std::string full = start_of_full_name(rt, rest);
  const size_t rest_at = full.size();
  full.append(rest);
  for (size_t i = rest_at; i < full.size(); ++i) {
    if (is_refused(full[i])) raise_error(rt, RunError::BadFileName);
    full[i] = upper(full[i]);
  }
  resolved.full_name.reserve(full.size());
  resolved.full_name.append(full, 0, 2);
  append_short_path(rt, std::string_view(full).substr(2), resolved.full_name);
  const std::string& made = resolved.full_name;
  if (made.size() > static_cast<size_t>(max_full_name)) raise_error(rt, RunError::BadFileName);
  if (made.find('*') != std::string::npos || made.find('?') != std::string::npos) {
    raise_error(rt, RunError::BadFileName);
  }
  return resolved;
}

}  // namespace mirdax::runtime
