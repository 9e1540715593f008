// prompt_line: shows the prompt, reads the reply with the line editor, and
// asks again until the reply gives one value.
#include <optional>
#include <string>

#include "runtime/console/console.h"
#include "runtime/console/console_destination.h"
#include "runtime/console/line_editor.h"
#include "runtime/console/reply_parse.h"
#include "runtime/console/screen.h"
#include "runtime/errors/failure.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/string_store.h"

namespace mirdax::runtime {

namespace {

constexpr std::string_view redo_text = "Redo from start";

// After Enter: with output redirected the reply also goes to standard
// output, and the newline goes there; the screen, which keeps the echo, gets
// its newline only while the keys come from the keyboard.
void end_reply_line(Runtime& rt) {
  if (!rt.errors.output_redirected) {
    screen_newline(rt);
    return;
  }
  standard_output_write(rt, rt.console.reply);
  dialogue_newline(rt);
  if (!rt.errors.input_redirected) screen_newline(rt);
}

}  // namespace

ByteString prompt_line(Runtime& rt, ByteString prompt, Site site) {
  ServiceCall call(rt, site);
  // The prompt is shown again after a refused reply, and making the value
  // may move the store's strings, so its bytes are kept here.
  const std::string prompt_text(view_of(rt, prompt));
  release(rt, prompt);
  for (;;) {
    dialogue_write(rt, prompt_text);
    edit_reply(rt);
    screen_hide_cursor(rt);
    end_reply_line(rt);
    if (std::optional<std::string_view> value = parse_reply(rt.console.reply)) {
      try {
        ByteString result = make_result(rt, *value);
        screen_place_cursor(rt);
        return result;
      } catch (const RunFailure& failure) {
        // The one place where an error is shown and the program goes on.
        dialogue_newline(rt);
        dialogue_write(rt, message_of(failure.error));
      }
    }
    dialogue_newline(rt);
    dialogue_write(rt, redo_text);
    dialogue_newline(rt);
  }
}

}  // namespace mirdax::runtime
