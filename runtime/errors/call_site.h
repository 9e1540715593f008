// Where the tool called a run-time service. Every service the tool calls
// takes the caller's source location as a defaulted last argument; the site
// of the outermost call is kept, so that an error raised deep inside a
// service is reported at the tool's own call.
#pragma once

#include <cstdint>
#include <source_location>

namespace mirdax::runtime {

using Site = std::source_location;

// The "address" an error report shows: two 16-bit numbers derived from the
// call site alone, the same for the same site in every run and every build.
struct CodeAddress {
  uint16_t segment = 0;
  uint16_t offset = 0;
  friend bool operator==(const CodeAddress&, const CodeAddress&) = default;
};

CodeAddress address_of(const Site& site);

}  // namespace mirdax::runtime
