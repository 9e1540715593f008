// The source scan: the end test comes before every read, so an empty file
// yields no line and no error.
#include "search/scan_source.h"

#include "runtime/console/console.h"
#include "runtime/files/files.h"
#include "runtime/strings/strings.h"
#include "search/report_lines.h"

namespace mirdax::search {

using namespace runtime;

void scan_source(Runtime& rt, SearchState& st, ByteString name) {
  open_file(rt, name, source_file, OpenMode::Input);
  st.line_number = 1;  // a 32-bit count that wraps rather than fails
  while (skip_and_mark_at_hit(rt, st) || !at_end(rt, source_file)) {
    if (!st.at_hit) assign(rt, st.source_line, read_line(rt, source_file));
    if (st.at_hit || find_text(rt, st.source_line, st.search_text) > 0) {
      print_line(rt, assign_match_line(rt, st, name));
      write_line(rt, log_file, st.match_line);
      assign(rt, st.match_line, "");
      st.found = 1;
    }
    st.line_number = static_cast<int32_t>(static_cast<uint32_t>(st.line_number) + 1u);
  }
  close_file(rt, source_file);
}

// Each run-time call in this file stands on the line and in the column it
// has always had, so that an error report names the same address: the loop's
// test keeps its shape, and the name of the skip says that it marks at_hit.

bool skip_and_mark_at_hit(Runtime& rt, SearchState& st) {
  st.at_hit = pass_lines_without(rt, source_file, st.search_text, st.line_number, st.source_line);
  return st.at_hit;
}

}  // namespace mirdax::search
