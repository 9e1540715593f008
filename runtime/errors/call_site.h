// Where the tool called a run-time service. Every service the tool calls
// takes the caller's source location as a defaulted last argument; the site
// of the outermost call is kept, so that an error raised deep inside a
// service is reported at the tool's own call.
#pragma once

#include <array>
#include <cstdint>
#include <source_location>
#include <string_view>

namespace mirdax::runtime {

using Site = std::source_location;

// The "address" an error report shows: two 16-bit numbers that name the call
// site. The segment's high byte is 0x10 plus the number of the tool's source
// file (its place in `tool_source_files`, from 1; 0 for any other file), its
// low byte the column; the offset is the line. So two call sites of the tool
// never share an address, and the same site has the same address in every
// run and in every build made by one compiler (compilers count columns in
// their own ways).
struct CodeAddress {
  uint16_t segment = 0;
  uint16_t offset = 0;
  friend bool operator==(const CodeAddress&, const CodeAddress&) = default;
};

// The tool's source files, by their path below the source tree. A new file
// of the tool is added at the end, so that the addresses of the others stay.
inline constexpr std::array<std::string_view, 4> tool_source_files{
    "search/report_lines.cpp",
    "search/scan_source.cpp",
    "search/search_cycle.cpp",
    "search/select_sources.cpp",
};

inline constexpr uint16_t first_segment = 0x1000;
// The largest line and column an address holds exactly; the tool's sources
// stay within them (a test checks it). Beyond them the part is held at its
// largest value.
inline constexpr uint32_t largest_line = 0xFFFF;
inline constexpr uint32_t largest_column = 0xFF;

// The number of the tool's source file that `file_name` (a path as the
// compiler gives it) ends with, from 1; 0 when it is none of them.
unsigned tool_file_number(std::string_view file_name);

CodeAddress address_at(std::string_view file_name, uint32_t line, uint32_t column);
CodeAddress address_of(const Site& site);

}  // namespace mirdax::runtime
