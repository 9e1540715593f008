// Where the line editor's keys come from: the keyboard service, or standard
// input one byte at a time when it is redirected.
#include <span>

#include "runtime/console/line_editor.h"
#include "runtime/console/screen.h"
#include "runtime/errors/errors.h"
#include "runtime/errors/stop.h"
#include "runtime/runtime_state.h"

namespace mirdax::runtime {

namespace {

bool read_input_byte(Runtime& rt, uint8_t& byte) {
  platform::DosResult result =
      read_unless_stopped(rt, platform::standard_input, std::span(&byte, 1));
  return result.ok() && result.value == 1;
}

[[noreturn]] void input_exhausted(Runtime& rt) {
  screen_place_cursor(rt);
  raise_error(rt, RunError::InputPastEndOfFile);
}

}  // namespace

ReplyKey next_reply_key(Runtime& rt) {
  ConsoleState& c = rt.console;
  if (rt.errors.input_redirected) {
    uint8_t byte = 0;
    if (c.input_ahead) {
      byte = *c.input_ahead;
      c.input_ahead.reset();
    } else if (!read_input_byte(rt, byte)) {
      input_exhausted(rt);
    }
    return ReplyKey{byte, rule_for_input_byte(byte)};
  }
  // The type-ahead is read as it stands: keys pressed before the prompt
  // appeared are answered now, in order.
  screen_show_cursor(rt);
  platform::Key key = read_key_unless_stopped(rt, c.enhanced_keyboard);
  return ReplyKey{key.char_code, rule_for_key(key, c.enhanced_keyboard)};
}

bool reply_key_waiting(Runtime& rt) {
  ConsoleState& c = rt.console;
  if (!rt.errors.input_redirected) return rt.machine.peek_key(c.enhanced_keyboard).has_value();
  if (c.input_ahead) return true;
  uint8_t byte = 0;
  if (!read_input_byte(rt, byte)) return false;
  c.input_ahead = byte;
  return true;
}

}  // namespace mirdax::runtime
