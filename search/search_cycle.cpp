// The search cycle: ask for a text, frame the search in the log, count and
// select the project list, report, and ask whether to search again.
#include "search/search_cycle.h"

#include <limits>

#include "runtime/console/console.h"
#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/strings/strings.h"
#include "search/report_lines.h"
#include "search/select_sources.h"

namespace mirdax::search {

using namespace runtime;

namespace {

constexpr ByteString asterisks = "******************************************************";
constexpr ByteString hyphens = "------------------------------------------------------";

void write_header(Runtime& rt, SearchState& st) {
  write_line(rt, log_file, asterisks);
  write_line(rt, log_file, concat(rt, "Searching for: ", st.search_text));
  write_line(rt, log_file, asterisks);
  write_line(rt, log_file, "");
}

void write_footer(Runtime& rt, SearchState& st) {
  write_line(rt, log_file, "");
  write_line(rt, log_file, hyphens);
  write_line(rt, log_file, concat(rt, "End of search for: ", st.search_text));
  write_line(rt, log_file, hyphens);
  write_line(rt, log_file, "");
}

// Reads the whole project list once to learn how many lines it has. The
// read comes before the test, so an empty list fails on its first read. A
// list longer than the 16-bit count can hold ends the search with an error
// instead of wrapping the count and searching too little.
void count_list(Runtime& rt, SearchState& st) {
  do {
    assign(rt, st.list_line, read_line(rt, list_file));
    if (st.list_count == std::numeric_limits<int16_t>::max()) raise_error(rt, RunError::Overflow);
    st.list_count = static_cast<int16_t>(st.list_count + 1);
  } while (!at_end(rt, list_file));
}

void one_search(Runtime& rt, SearchState& st) {
  clear_screen(rt);
  assign(rt, st.search_text, prompt_line(rt, "Search for:"));
  open_file(rt, "mirdax.txt", log_file, OpenMode::Append);
  write_header(rt, st);
  assign(rt, st.list_name, "progs.src");
  open_file(rt, st.list_name, list_file, OpenMode::Input);
  open_file(rt, "ents.txt", side_file, OpenMode::Output);
  st.list_count = 0;
  st.found = 0;
  count_list(rt, st);
  close_file(rt, list_file);
  open_file(rt, st.list_name, list_file, OpenMode::Input);
  select_sources(rt, st);
  if (st.found == 0) {
    print_line(rt, not_found_line(rt, st));
    write_line(rt, log_file, not_found_line(rt, st));
  }
  write_footer(rt, st);
  close_all(rt);
}

// Asks until the answer is y or n in either case; true for y.
bool search_again(Runtime& rt, SearchState& st) {
  for (;;) {
    assign(rt, st.answer, prompt_line(rt, "Search another string? (y,n)"));
    if (equals(rt, lower_case(rt, st.answer), "y")) return true;
    if (equals(rt, lower_case(rt, st.answer), "n")) end_program(rt);
  }
}

}  // namespace

void run_searches(Runtime& rt, SearchState& st) {
  do {
    one_search(rt, st);
  } while (search_again(rt, st));
}

void search_cycle(Runtime& rt) {
  SearchState state;
  run_searches(rt, state);
}

}  // namespace mirdax::search
