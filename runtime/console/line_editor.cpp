// The line editor: reads one reply, key by key, into the reply buffer.
#include "runtime/console/line_editor.h"

#include <string>

#include "runtime/console/screen.h"
#include "runtime/errors/failure.h"
#include "runtime/runtime_state.h"

namespace mirdax::runtime {

namespace {

constexpr int tab_stop = 8;

bool is_word_byte(char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

bool word_starts_at(const std::string& reply, int index) {
  auto i = static_cast<size_t>(index);
  return is_word_byte(reply[i]) && (i == 0 || !is_word_byte(reply[i - 1]));
}

// The first byte of the nearest word that begins before the cursor, or 0.
int word_start_before(const std::string& reply, int cursor) {
  for (int i = cursor - 1; i > 0; --i) {
    if (word_starts_at(reply, i)) return i;
  }
  return 0;
}

// The first byte of the next word that begins after the cursor, or the end.
int word_start_after(const std::string& reply, int cursor) {
  int length = static_cast<int>(reply.size());
  for (int i = cursor + 1; i < length; ++i) {
    if (word_starts_at(reply, i)) return i;
  }
  return length;
}

void toggle_key_labels(Runtime& rt) {
  rt.console.key_labels_shown = !rt.console.key_labels_shown;
  screen_draw_key_line(rt);
}

[[noreturn]] void break_reply(Runtime& rt) {
  ConsoleState& c = rt.console;
  move_reply_cursor(rt, static_cast<int>(c.reply.size()));
  // "*Break*" is written at the cursor by the system's console output, which
  // knows nothing of the pending wrap: after a reply that fills its row it
  // would land on the reply's last byte. The deferred wrap is taken first,
  // so the text follows the reply on the screen.
  if (!rt.errors.output_redirected && c.column > c.columns) screen_newline(rt);
  screen_place_cursor(rt);
  screen_hide_cursor(rt);
  break_ending(rt);
}

// Carries out one key other than a typed character. True when it ends the
// editing.
bool apply_key(Runtime& rt, KeyRule rule) {
  ConsoleState& c = rt.console;
  const int length = static_cast<int>(c.reply.size());
  const int cursor = c.reply_cursor;
  switch (rule.action) {
    case EditAction::Type:
    case EditAction::Nothing:
      break;
    case EditAction::Enter:
      move_reply_cursor(rt, length);
      return true;
    case EditAction::Break:
      break_reply(rt);
    case EditAction::Backspace:
      // At the start of the reply it takes the byte under the cursor.
      delete_reply_byte(rt, cursor > 0 ? cursor - 1 : 0);
      break;
    case EditAction::Delete:
      delete_reply_byte(rt, cursor);
      break;
    case EditAction::EraseAll:
      erase_reply_from(rt, 0);
      break;
    case EditAction::EraseToEnd:
      erase_reply_from(rt, cursor);
      break;
    case EditAction::Home:
      move_reply_cursor(rt, 0);
      break;
    case EditAction::End:
      move_reply_cursor(rt, length);
      break;
    case EditAction::Left:
      move_reply_cursor(rt, cursor - 1);
      break;
    case EditAction::Right:
      // At the end it types a blank, which lengthens the reply.
      if (cursor < length) {
        move_reply_cursor(rt, cursor + 1);
      } else {
        type_into_reply(rt, " ");
      }
      break;
    case EditAction::WordLeft:
      move_reply_cursor(rt, word_start_before(c.reply, cursor));
      break;
    case EditAction::WordRight:
      move_reply_cursor(rt, word_start_after(c.reply, cursor));
      break;
    case EditAction::ToggleInsert:
      c.insert_mode = !c.insert_mode;
      break;
    case EditAction::Tab:
      type_into_reply(rt, std::string(static_cast<size_t>(tab_stop - cursor % tab_stop), ' '));
      break;
    case EditAction::ToggleKeyLabels:
      toggle_key_labels(rt);
      break;
    case EditAction::Bell:
      screen_sound_bell(rt);
      break;
  }
  if (rule.insert_off) c.insert_mode = false;
  return false;
}

}  // namespace

void edit_reply(Runtime& rt) {
  ConsoleState& c = rt.console;
  c.reply.clear();
  c.reply_cursor = 0;
  c.insert_mode = false;
  c.typed_batch.clear();
  // The reply starts on a cell of its own, never in the pending wrap.
  if (c.column > c.columns) screen_newline(rt);
  c.reply_row = c.row;
  c.reply_column = c.column;
  for (;;) {
    ReplyKey key = next_reply_key(rt);
    if (key.rule.action == EditAction::Type) {
      c.typed_batch.push_back(static_cast<char>(key.byte));
      bool full = static_cast<int>(c.typed_batch.size()) >= max_typed_batch;
      if (!full && reply_key_waiting(rt)) continue;
      put_in_typed_batch(rt);
      continue;
    }
    // Every other key first puts in the characters gathered before it.
    put_in_typed_batch(rt);
    if (apply_key(rt, key.rule)) return;
  }
}

}  // namespace mirdax::runtime
