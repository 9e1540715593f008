// Changes to the reply and how they reach the screen: after each change the
// reply is written again from its first changed byte, and the cells it no
// longer covers are blanked.
#include <algorithm>
#include <string>

#include "runtime/console/line_editor.h"
#include "runtime/console/screen.h"
#include "runtime/runtime_state.h"

namespace mirdax::runtime {

namespace {

struct Cell {
  int row;
  int column;
};

// The reply runs on from the cell after the prompt, wrapping at column W.
// The cell that holds byte `index`.
Cell cell_of(const ConsoleState& c, int index) {
  int offset = c.reply_column - 1 + index;
  return Cell{c.reply_row + offset / c.columns, offset % c.columns + 1};
}

// Where the cursor stands once bytes 0 to index - 1 are written: right after
// the last of them, which is the pending wrap when it fills column W.
Cell after(const ConsoleState& c, int index) {
  if (index == 0) return Cell{c.reply_row, c.reply_column};
  Cell last = cell_of(c, index - 1);
  return Cell{last.row, last.column + 1};
}

void set_screen_cursor(ConsoleState& c, Cell cell) {
  c.row = cell.row;
  c.column = cell.column;
}

int reply_length(const ConsoleState& c) {
  return static_cast<int>(c.reply.size());
}

// Writes the reply again from `first`, blanks what a longer reply covered
// before, and puts the cursor on the cursor index.
void redraw_from(Runtime& rt, int first, int old_length) {
  ConsoleState& c = rt.console;
  set_screen_cursor(c, after(c, first));
  screen_write_text(rt, std::string_view(c.reply).substr(static_cast<size_t>(first)));
  int freed = old_length - reply_length(c);
  if (freed > 0) screen_write_text(rt, std::string(static_cast<size_t>(freed), ' '));
  place_reply_cursor(rt);
}

}  // namespace

void place_reply_cursor(Runtime& rt) {
  ConsoleState& c = rt.console;
  int index = c.reply_cursor;
  set_screen_cursor(c, index < reply_length(c) ? cell_of(c, index) : after(c, index));
}

void move_reply_cursor(Runtime& rt, int index) {
  rt.console.reply_cursor = std::clamp(index, 0, reply_length(rt.console));
  place_reply_cursor(rt);
}

void type_into_reply(Runtime& rt, std::string_view bytes) {
  ConsoleState& c = rt.console;
  int length = reply_length(c);
  int at = c.reply_cursor;
  int count = static_cast<int>(bytes.size());
  int new_length = c.insert_mode ? length + count : std::max(length, at + count);
  if (new_length > max_reply_length) {
    screen_sound_bell(rt);
    return;
  }
  auto position = static_cast<size_t>(at);
  if (c.insert_mode) {
    c.reply.insert(position, bytes);
  } else {
    c.reply.replace(position, std::min(bytes.size(), c.reply.size() - position), bytes);
  }
  c.reply_cursor = at + count;
  redraw_from(rt, at, length);
}

void put_in_typed_batch(Runtime& rt) {
  ConsoleState& c = rt.console;
  if (c.typed_batch.empty()) return;
  // A refused batch is refused whole.
  std::string batch = std::move(c.typed_batch);
  c.typed_batch.clear();
  type_into_reply(rt, batch);
}

void delete_reply_byte(Runtime& rt, int index) {
  ConsoleState& c = rt.console;
  int length = reply_length(c);
  if (index < 0 || index >= length) return;
  c.reply.erase(static_cast<size_t>(index), 1);
  c.reply_cursor = index;
  redraw_from(rt, index, length);
}

void erase_reply_from(Runtime& rt, int index) {
  ConsoleState& c = rt.console;
  int length = reply_length(c);
  c.reply_cursor = std::clamp(index, 0, length);
  if (c.reply_cursor == length) {
    place_reply_cursor(rt);
    return;
  }
  c.reply.resize(static_cast<size_t>(c.reply_cursor));
  redraw_from(rt, c.reply_cursor, length);
}

}  // namespace mirdax::runtime
