// The console operations the tool calls to show things: clearing the screen
// and showing a line.
#include "runtime/console/console.h"

#include "runtime/console/console_destination.h"
#include "runtime/console/screen.h"
#include "runtime/errors/failure.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/string_store.h"

namespace mirdax::runtime {

void init_console(Runtime& rt) {
  ConsoleState& c = rt.console;
  platform::VideoMode mode = rt.machine.video_mode();
  c.columns = mode.columns;
  c.rows = mode.rows;
  c.enhanced_keyboard = rt.machine.enhanced_keyboard();
  // The model's cursor is set first, because screen_place_cursor below carries it over to the
  // machine's cursor.
  c.row = 1;
  c.column = 1;
  c.output_column = 1;
  screen_hide_cursor(rt);
  screen_place_cursor(rt);
}

void clear_screen(Runtime& rt, Site site) {
  ServiceCall call(rt, site);
  screen_clear(rt);
  // The machine's cursor is brought to the model's, which the clear has just put at 1,1.
  screen_place_cursor(rt);
}

void print_line(Runtime& rt, ByteString text, Site site) {
  ServiceCall call(rt, site);
  std::string_view bytes = view_of(rt, text);
  dialogue_line_start(rt, bytes.size());
  dialogue_write(rt, bytes);
  dialogue_newline(rt);
  // Redirected output leaves the model's cursor where it was, so the machine's needs no move.
  if (!rt.errors.output_redirected) screen_place_cursor(rt);
  // Released only after the write, since bytes is a view of this string.
  release(rt, text);
}

}  // namespace mirdax::runtime
