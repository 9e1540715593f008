// The source scan: one selected file, searched line by line.
#pragma once

#include "runtime/runtime_state.h"
#include "search/search_state.h"

namespace mirdax::search {

// Opens `name` as file 2, shows and logs a match line for every line that
// holds the search text, and closes it again.
void scan_source(runtime::Runtime& rt, SearchState& st, ByteString name);

}  // namespace mirdax::search
