// The source scan: the end test comes before every read, so an empty file
// yields no line and no error. Lines that cannot hold the search text are
// passed over in bulk where the file allows it; every other line is read
// and tested here, one by one.
#include "search/scan_source.h"

#include "runtime/console/console.h"
#include "runtime/files/files.h"
#include "runtime/strings/strings.h"
#include "search/report_lines.h"

namespace mirdax::search {

using namespace runtime;

void scan_source(Runtime& rt, SearchState& st, ByteString name) {
  open_file(rt, name, source_file, OpenMode::Input);
  st.line_number = 1;
  for (;;) {
    bool hit = pass_lines_without(rt, source_file, st.search_text, st.line_number, st.source_line);
    if (!hit) {
      if (at_end(rt, source_file)) break;
      assign(rt, st.source_line, read_line(rt, source_file));
      hit = find_text(rt, st.source_line, st.search_text) > 0;
    }
    if (hit) {
      // The match line is built once, shown, written to the log, and let go.
      assign(rt, st.match_line, match_line(rt, st, name));
      print_line(rt, st.match_line);
      write_line(rt, log_file, st.match_line);
      assign(rt, st.match_line, "");
      st.found = 1;
    }
    // A 32-bit count that wraps rather than fails, as the line counter does.
    st.line_number = static_cast<int32_t>(static_cast<uint32_t>(st.line_number) + 1u);
  }
  close_file(rt, source_file);
}

}  // namespace mirdax::search
