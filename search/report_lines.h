// The two report lines that stand between a search's header and footer.
#pragma once

#include "runtime/runtime_state.h"
#include "search/search_state.h"

namespace mirdax::search {

// Found "text" in: name(line)
runtime::ByteString match_line(runtime::Runtime& rt, const SearchState& st, ByteString name);

// The match line, built once into st.match_line and returned from there, so
// that the screen and the log both take it; the caller lets it go after.
runtime::ByteString assign_match_line(runtime::Runtime& rt, SearchState& st, ByteString name);

// "text" not found
runtime::ByteString not_found_line(runtime::Runtime& rt, const SearchState& st);

}  // namespace mirdax::search
