// Small models of the rules the fuzz targets check, written apart from the
// code they check: plain string work over the rules as the tool's users are
// told them, with no run-time code in them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lines a text file gives: test_support::lines_by_the_rules, shared with
// the unit and end-to-end tests of reading.
#include "support/lines_by_the_rules.h"

namespace mirdax::fuzz {

// The names the selection pass hands on, in order, for the lines of a list.
std::vector<std::string> model_entries(const std::vector<std::string>& lines);

// The value of a finished reply, or nothing when it is refused.
std::optional<std::string> model_reply_value(std::string_view reply);

// A resolved name: an error number, a device word with its text, or a full
// name.
struct ModelName {
  int error = 0;            // 52, 64 or 68; 0 when resolved
  std::string device;       // the device word in upper case, or empty
  std::string device_text;  // the text after the device's colon
  std::string full_name;    // "C:\WORK\PROGS.SRC"
  friend bool operator==(const ModelName&, const ModelName&) = default;
};
// Drive C: is the only drive; `directory` is its current directory without
// leading or trailing backslash ("" for the root).
ModelName model_resolve(std::string_view name, std::string_view directory);

// True when `component` has the short form: 1 to 8 bytes, optionally a dot
// and 1 to 3 more, no second dot.
bool is_short_component(std::string_view component);

// The line editor over the bytes of redirected input, up to its Enter.
struct ModelReply {
  enum class End { Enter, Break, InputEnded } end = End::InputEnded;
  std::string reply;
  int bells = 0;
  size_t used = 0;  // input bytes taken, the Enter included
};
ModelReply model_edit(std::string_view input);

}  // namespace mirdax::fuzz
