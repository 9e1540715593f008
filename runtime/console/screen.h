// Run-time private: the screen model behind the console dialogue. Rows and
// columns count from 1. The text window is rows 1 to H - 1 and only it
// scrolls; row H holds the key labels or stays blank. A cursor column of
// W + 1 is the pending wrap: the next printable byte first starts a new row.
#pragma once

#include <cstdint>
#include <string_view>

namespace mirdax::runtime {

struct Runtime;
struct ConsoleState;

// The last row of the text window.
int window_bottom(const ConsoleState& console);

// Column 1 of the next row; on the window's last row the window scrolls.
void screen_newline(Runtime& rt);
// A byte shown as its glyph at the cursor, which moves one column right.
void screen_put_glyph(Runtime& rt, uint8_t byte);
// A byte through the table of control bytes (bell, tab, newline, home,
// clear, cursor moves); every other byte is shown as its glyph.
void screen_write_byte(Runtime& rt, uint8_t byte);
// A text in one video run when it fits the rest of the row and holds no byte
// below 32; otherwise byte by byte. Either way the screen ends the same.
void screen_write_text(Runtime& rt, std::string_view text);
// Blanks the window, draws row H again (labels or blanks), cursor to 1,1.
void screen_clear(Runtime& rt);

// The key-label line on row H, as the current flag says.
void screen_draw_key_line(Runtime& rt);

void screen_sound_bell(Runtime& rt);

// The machine's cursor to the model's cursor: in the pending wrap it stays
// visible in column W.
void screen_place_cursor(Runtime& rt);
// The visible cursor while a key is awaited: underline in overwrite mode,
// the lower half of the cell in insert mode.
void screen_show_cursor(Runtime& rt);
void screen_hide_cursor(Runtime& rt);

}  // namespace mirdax::runtime
