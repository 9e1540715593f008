// The byte writer: every byte shown on the screen passes through here.
#include <algorithm>
#include <span>

#include "runtime/console/screen.h"
#include "runtime/runtime_state.h"

namespace mirdax::runtime {

namespace {

constexpr uint8_t tab_width = 8;

// Blanks up to the next tab stop (columns 9, 17, 25, ...), at least one.
void write_tab(Runtime& rt) {
  screen_put_glyph(rt, ' ');
  while ((rt.console.column - 1) % tab_width != 0) screen_put_glyph(rt, ' ');
}

// The cursor keys of the byte table never leave the window; where the move
// would, the cursor stays. In the pending wrap the cursor counts as being in
// column W, where it is seen.
void cursor_right(ConsoleState& c) {
  int column = std::min(c.column, c.columns);
  if (column < c.columns) {
    c.column = column + 1;
  } else if (c.row < window_bottom(c)) {
    ++c.row;
    c.column = 1;
  }
}

void cursor_left(ConsoleState& c) {
  int column = std::min(c.column, c.columns);
  if (column > 1) {
    c.column = column - 1;
  } else if (c.row > 1) {
    --c.row;
    c.column = c.columns;
  }
}

void cursor_up(ConsoleState& c) {
  if (c.row > 1) --c.row;
}

void cursor_down(ConsoleState& c) {
  if (c.row < window_bottom(c)) ++c.row;
}

bool has_control_byte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char b) { return static_cast<uint8_t>(b) < 32; });
}

}  // namespace

void screen_write_byte(Runtime& rt, uint8_t byte) {
  ConsoleState& c = rt.console;
  switch (byte) {
    case 7:
      screen_sound_bell(rt);
      return;
    case 9:
      write_tab(rt);
      return;
    case 10:
    case 13:
      screen_newline(rt);
      return;
    case 11:
      c.row = 1;
      c.column = 1;
      return;
    case 12:
      screen_clear(rt);
      return;
    case 28:
      cursor_right(c);
      return;
    case 29:
      cursor_left(c);
      return;
    case 30:
      cursor_up(c);
      return;
    case 31:
      cursor_down(c);
      return;
    default:
      screen_put_glyph(rt, byte);
      return;
  }
}

void screen_write_text(Runtime& rt, std::string_view text) {
  ConsoleState& c = rt.console;
  auto room = static_cast<size_t>(std::max(c.columns - c.column + 1, 0));
  if (!text.empty() && text.size() <= room && c.row >= 1 && !has_control_byte(text)) {
    rt.machine.write_run(c.row - 1, c.column - 1,
                         std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                         text_attribute);
    c.column += static_cast<int>(text.size());
    return;
  }
  for (char b : text) screen_write_byte(rt, static_cast<uint8_t>(b));
}

}  // namespace mirdax::runtime
