// The match line and the not-found line, built by concat from left to right.
#include "search/report_lines.h"

#include "runtime/strings/strings.h"

namespace mirdax::search {

using namespace runtime;

namespace {

constexpr int16_t double_quote = 34;

// The match line in one step, where the run time can vouch that the chain
// of calls below would give it without a fault: the number as its trimmed
// text, the quotes as fixed texts. The chain's own short results (the two
// quotes, the number) are made and released on its way.
bool match_line_in_one_step(Runtime& rt, const SearchState& st, ByteString name, ByteString& line) {
  char digits[12];
  char* end = digits + sizeof digits;
  char* start = end;
  int32_t n = st.line_number;
  uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  do {
    *--start = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (n < 0) *--start = '-';
  const ByteString parts[] = {"Found \"", st.search_text,
                              "\" in: ",  name,
                              "(",        ByteString(start, static_cast<int16_t>(end - start)),
                              ")"};
  return join_without_fault(rt, parts, line);
}

}  // namespace

ByteString match_line(Runtime& rt, const SearchState& st, ByteString name) {
  ByteString quick;
  if (match_line_in_one_step(rt, st, name, quick)) return quick;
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
ByteString assign_match_line(Runtime& rt, SearchState& st, ByteString name) {
  assign(rt, st.match_line, match_line(rt, st, name));
  return st.match_line;
}

}  // namespace mirdax::search
