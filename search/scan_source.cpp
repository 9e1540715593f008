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
  st.line_number = 1;
  while (!at_end(rt, source_file)) {
    assign(rt, st.source_line, read_line(rt, source_file));
    if (find_text(rt, st.source_line, st.search_text) > 0) {
      print_line(rt, match_line(rt, st, name));
      write_line(rt, log_file, match_line(rt, st, name));
      st.found = 1;
    }
    // A 32-bit count that wraps rather than fails, as the line counter does.
    st.line_number = static_cast<int32_t>(static_cast<uint32_t>(st.line_number) + 1u);
  }
  close_file(rt, source_file);
}

}  // namespace mirdax::search
