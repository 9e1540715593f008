// The match line and the not-found line, built by concat from left to right.
#include "search/report_lines.h"

#include "runtime/strings/strings.h"

namespace mirdax::search {

using namespace runtime;

namespace {

constexpr int16_t double_quote = 34;

}  // namespace

ByteString match_line(Runtime& rt, const SearchState& st, ByteString name) {
  ByteString line = concat(rt, "Found ", char_of(rt, double_quote));
  line = concat(rt, line, st.search_text);
  line = concat(rt, line, char_of(rt, double_quote));
  line = concat(rt, line, " in: ");
  line = concat(rt, line, name);
  line = concat(rt, line, "(");
  line = concat(rt, line, trim_left(rt, trim_right(rt, number_text(rt, st.line_number))));
  return concat(rt, line, ")");
}

ByteString not_found_line(Runtime& rt, const SearchState& st) {
  ByteString line = concat(rt, char_of(rt, double_quote), st.search_text);
  line = concat(rt, line, char_of(rt, double_quote));
  return concat(rt, line, " not found");
}

// Kept after the two report lines, so that their calls keep the places that
// an error report's address is taken from.
ByteString hold_match_line(Runtime& rt, SearchState& st, ByteString name) {
  assign(rt, st.match_line, match_line(rt, st, name));
  return st.match_line;
}

}  // namespace mirdax::search
