// The main loop of the tool: one search after another until the answer "n".
#pragma once

#include "runtime/runtime_state.h"
#include "search/search_state.h"

namespace mirdax::search {

// Runs searches on the given state; never returns (the answer "n" and every
// failure end the program).
void run_searches(runtime::Runtime& rt, SearchState& state);

// The program body that start-up enters: a fresh state, then the searches.
void search_cycle(runtime::Runtime& rt);

}  // namespace mirdax::search
