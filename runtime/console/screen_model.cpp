// The screen model: the cursor, the pending wrap, and scrolling the window.
#include <algorithm>

#include "runtime/console/screen.h"
#include "runtime/runtime_state.h"

namespace mirdax::runtime {

int window_bottom(const ConsoleState& console) {
  return std::max(console.rows - 1, 1);
}

void screen_newline(Runtime& rt) {
  ConsoleState& c = rt.console;
  c.column = 1;
  if (c.row < window_bottom(c)) {
    ++c.row;
    return;
  }
  rt.machine.scroll_up(0, window_bottom(c) - 1, 1, text_attribute);
  // A reply being typed moves up with the window it stands in.
  --c.reply_row;
}

void screen_put_glyph(Runtime& rt, uint8_t byte) {
  ConsoleState& c = rt.console;
  if (c.column > c.columns) screen_newline(rt);
  // A long reply can reach above the window's top while it is drawn again;
  // those cells are no longer on the screen.
  if (c.row >= 1) rt.machine.write_cell(c.row - 1, c.column - 1, byte, text_attribute);
  ++c.column;
}

void screen_clear(Runtime& rt) {
  ConsoleState& c = rt.console;
  rt.machine.scroll_up(0, window_bottom(c) - 1, 0, text_attribute);
  screen_draw_key_line(rt);
  c.row = 1;
  c.column = 1;
}

void screen_sound_bell(Runtime& rt) {
  rt.machine.console_output(7);
}

void screen_place_cursor(Runtime& rt) {
  const ConsoleState& c = rt.console;
  int row = std::clamp(c.row, 1, window_bottom(c));
  int column = std::clamp(c.column, 1, std::max(c.columns, 1));
  rt.machine.set_cursor(row - 1, column - 1);
}

void screen_show_cursor(Runtime& rt) {
  screen_place_cursor(rt);
  rt.machine.set_cursor_shape(rt.console.insert_mode ? platform::CursorShape::LowerHalf
                                                     : platform::CursorShape::Underline);
}

void screen_hide_cursor(Runtime& rt) {
  rt.machine.set_cursor_shape(platform::CursorShape::Hidden);
}

}  // namespace mirdax::runtime
