// Run-time private: how a finished reply becomes one value.
#pragma once

#include <optional>
#include <string_view>

namespace mirdax::runtime {

// The value's bytes (a part of `reply`), or nothing when the reply is
// refused because it holds more than one field.
std::optional<std::string_view> parse_reply(std::string_view reply);

}  // namespace mirdax::runtime
