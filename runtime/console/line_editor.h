// Run-time private: the line editor that reads every reply, and its key
// table.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/machine.h"

namespace mirdax::runtime {

struct Runtime;

// What a key does to the reply.
enum class EditAction : uint8_t {
  Type,   // the key's character goes into the reply
  Enter,  // ends the editing
  Break,  // ends the program
  Backspace,
  Delete,  // the byte under the cursor
  EraseAll,
  EraseToEnd,
  Home,
  End,
  Left,
  Right,
  WordLeft,
  WordRight,
  ToggleInsert,
  Tab,
  ToggleKeyLabels,
  Bell,     // the bell, nothing else
  Nothing,  // the key is taken and dropped
};

struct KeyRule {
  EditAction action = EditAction::Nothing;
  bool insert_off = false;  // insert mode is off after the key
};

// The rule of a key from the keyboard service. `enhanced`: the enhanced
// functions read it, which give 224 (and 240) as the prefix of an extra key
// when a scan code comes with it; without one the byte is a character.
KeyRule rule_for_key(platform::Key key, bool enhanced);
// The rule of a byte from redirected standard input: the meaning the same
// byte has when it is typed.
KeyRule rule_for_input_byte(uint8_t byte);

// One key as the editor sees it: its byte (for Type) and its rule.
struct ReplyKey {
  uint8_t byte = 0;
  KeyRule rule;
};

// The source of keys: the keyboard, or redirected standard input.
ReplyKey next_reply_key(Runtime& rt);
// Whether another key can be had at once (for gathering typed characters).
bool reply_key_waiting(Runtime& rt);

// Edits of the reply; each draws the reply again from its first changed byte.
// Typing refuses, with the bell, bytes that would make the reply longer than
// its limit; the reply is left as it was.
void type_into_reply(Runtime& rt, std::string_view bytes);
void put_in_typed_batch(Runtime& rt);
void delete_reply_byte(Runtime& rt, int index);
void erase_reply_from(Runtime& rt, int index);
void move_reply_cursor(Runtime& rt, int index);
// The model's cursor on the cell of the reply cursor (after the last byte at
// the end, which may be the pending wrap).
void place_reply_cursor(Runtime& rt);

// Reads one reply into rt.console.reply. Returns when Enter ends it, with the
// cursor at the end of the reply; a break key ends the program instead.
void edit_reply(Runtime& rt);

}  // namespace mirdax::runtime
