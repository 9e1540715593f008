// The source scan: one selected file, searched line by line, with the lines
// that cannot hold the text passed over in bulk.
#pragma once

#include "runtime/runtime_state.h"
#include "search/search_state.h"

namespace mirdax::search {

// Opens `name` as file 2, shows and logs a match line for every line that
// holds the search text, and closes it again.
void scan_source(runtime::Runtime& rt, SearchState& st, ByteString name);

// Passes over the lines of file 2 that cannot hold the search text, in bulk
// where the file allows it, numbering them and leaving the last in
// source_line. Sets st.at_hit and returns it: true when source_line now
// holds the next line, which holds the text; false when the next line is for
// at_end and read_line.
bool skip_and_mark_at_hit(runtime::Runtime& rt, SearchState& st);

}  // namespace mirdax::search
