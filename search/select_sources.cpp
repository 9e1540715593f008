// The selection pass: a small state machine over three comment states that
// looks for its markers anywhere in a line, in a fixed order.
#include "search/select_sources.h"

#include "runtime/files/files.h"
#include "runtime/strings/strings.h"
#include "search/scan_source.h"

namespace mirdax::search {

using namespace runtime;

namespace {

constexpr int16_t outside_comments = 0;
constexpr int16_t in_block_comment = 1;
constexpr int16_t in_line_comment = 2;

// The longest name handed on whole; a longer one keeps six bytes and "~1.hc".
constexpr int16_t short_name_length = 11;

void follow_markers(Runtime& rt, SearchState& st) {
  if (find_text(rt, st.list_line, "/*") > 0) {
    st.comment_state = in_block_comment;
  } else if (find_text(rt, st.list_line, "//") > 0) {
    int16_t entry_at = find_text(rt, st.list_line, ".hc");
    if (entry_at > 0 && find_text(rt, st.list_line, "//") > entry_at) {
      st.cut_at = static_cast<int16_t>(entry_at + 2);
      assign(rt, st.list_line, substring(rt, st.list_line, 1, st.cut_at));
      st.comment_state = outside_comments;
    } else {
      st.comment_state = in_line_comment;
    }
  }
}

void select_entry(Runtime& rt, SearchState& st) {
  if (st.comment_state != outside_comments || find_text(rt, st.list_line, ".hc") <= 0) return;
  if (length_of(rt, st.list_line) > short_name_length) {
    assign(rt, st.list_line, concat(rt, substring(rt, st.list_line, 1, 6), "~1.hc"));
  }
  scan_source(rt, st, st.list_line);
}

void close_line(Runtime& rt, SearchState& st) {
  if (st.comment_state == in_line_comment) {
    st.comment_state = outside_comments;
  } else if (find_text(rt, st.list_line, "*/") > 0) {
    st.comment_state = outside_comments;
  }
}

}  // namespace

void select_sources(Runtime& rt, SearchState& st) {
  st.cut_at = 0;
  st.comment_state = outside_comments;
  // The line number runs in a wider integer than the count, so that a count
  // of 32767 ends the pass instead of wrapping round to read once more.
  for (int line = 1; line <= st.list_count; ++line) {
    assign(rt, st.list_line, read_line(rt, list_file));
    follow_markers(rt, st);
    select_entry(rt, st);
    close_line(rt, st);
  }
}

}  // namespace mirdax::search
