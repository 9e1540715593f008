// The selection pass over the project list: which lines are entries.
#pragma once

#include "runtime/runtime_state.h"
#include "search/search_state.h"

namespace mirdax::search {

// Reads list_count lines from file 1, follows the comment markers, and
// hands each entry, cut and shortened, to scan_source. Leaves file 1 open.
void select_sources(runtime::Runtime& rt, SearchState& st);

}  // namespace mirdax::search
