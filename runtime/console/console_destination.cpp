// The destination of the dialogue's output: the screen or redirected
// standard output.
#include "runtime/console/console_destination.h"

#include <span>

#include "runtime/console/screen.h"
#include "runtime/runtime_state.h"

namespace mirdax::runtime {

void standard_output_write(Runtime& rt, std::string_view text) {
  rt.machine.write_standard_output(
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void dialogue_write(Runtime& rt, std::string_view text) {
  if (!rt.errors.output_redirected) {
    screen_write_text(rt, text);
    return;
  }
  standard_output_write(rt, text);
  // The count does not wrap at the row width: 100 bytes from column 1 give 101.
  rt.console.output_column += static_cast<int>(text.size());
}

void dialogue_newline(Runtime& rt) {
  if (!rt.errors.output_redirected) {
    screen_newline(rt);
    return;
  }
  standard_output_write(rt, "\r\n");
  rt.console.output_column = 1;
}

void dialogue_line_start(Runtime& rt, size_t length) {
  const ConsoleState& c = rt.console;
  int column = rt.errors.output_redirected ? c.output_column : c.column;
  // In column 1 a newline would only add an empty line, however long the text.
  if (column == 1) return;
  // Of 80 columns, column 75 leaves 6 and the pending wrap, 81, leaves 0.
  int room = c.columns - column + 1;
  // Redirected output can pass the width; a negative room cast to size_t would seem huge, so its
  // sign is tested first.
  if (room < 0 || length > static_cast<size_t>(room)) dialogue_newline(rt);
}

}  // namespace mirdax::runtime
