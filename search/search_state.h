// All of the tool's variables, alive for the whole run. Fields keep their
// values from one search to the next unless a step sets them.
#pragma once

#include <cstdint>

#include "runtime/strings/strings.h"

namespace mirdax::search {

using runtime::ByteString;

struct SearchState {
  ByteString search_text;     // the reply to "Search for:"
  ByteString list_name;       // the project list's name, "progs.src"
  int16_t list_count = 0;     // lines the counting pass read
  int16_t found = 0;          // 1 once the search has had a hit
  ByteString list_line;       // the project-list line last read; then an entry's name
  int16_t cut_at = 0;         // length of the last line cut after its ".hc"
  int16_t comment_state = 0;  // 0 outside comments, 1 in a block comment, 2 line comment
  int32_t line_number = 0;    // line of the source file being examined
  ByteString source_line;     // the source line just read
  bool at_hit = false;        // source_line was reached past lines without the text, and holds it
  ByteString match_line;      // the match line of a hit, held while it is shown and logged
  ByteString answer;          // the reply to "Search another string? (y,n)"
};

// The file numbers of the four files of a search.
inline constexpr int list_file = 1;
inline constexpr int source_file = 2;
inline constexpr int side_file = 3;
inline constexpr int log_file = 4;

}  // namespace mirdax::search
