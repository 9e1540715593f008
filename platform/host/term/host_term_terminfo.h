// What the terminal can do, read once from its terminfo entry: the strings
// that draw the screen and the strings its keys send.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/term/key_decoder.h"

namespace mirdax::platform::host {

// Output strings, with any padding removed. An empty string means the
// terminal lacks the capability.
struct TerminalStrings {
  std::string move_cursor;  // parameterised: row, column from 0
  std::string clear;        // blank the screen, cursor home
  std::string normal;       // all attributes off
  std::string bold;
  std::string reverse;
  std::array<std::string, 8> foreground;  // by ANSI colour number; empty without colours
  std::array<std::string, 8> background;
  std::string show_cursor;
  std::string hide_cursor;
  std::string strong_cursor;
  // The cursor's look: a steady underline and a steady block (or the
  // Linux console's underline and lower half), and the terminal's own look
  // back again. Empty where the terminal has no way to choose it.
  std::string underline_cursor;
  std::string block_cursor;
  std::string own_cursor;
  // Keypad-transmit mode on and off: only in it do some terminals send the
  // key strings that their entry lists.
  std::string keypad_on;
  std::string keypad_off;
  std::string ring;
  std::string margins_off;  // automatic margins off / on again
  std::string margins_on;
  std::string insert_blank;  // opens one blank cell at the cursor
  std::string insert_on;     // insert mode on / off
  std::string insert_off;
  bool auto_margins = true;  // writing the last column may wrap (and scroll)
  bool late_wrap = false;    // ... but only at the next byte
};

struct TerminalDescription {
  TerminalStrings strings;
  std::vector<KeySequence> sequences;
  int width = 0;  // the entry's own size, 0 when it gives none
  int height = 0;
};

// The description of terminal type `name` as seen on `fd`; nothing when
// there is no usable entry for it (the caller then uses ansi_terminal()).
std::optional<TerminalDescription> load_terminal(const std::string& name, int fd);

// A plain ANSI terminal, for a type without a usable description.
TerminalDescription ansi_terminal();

// The string that puts the cursor at (row, column), counted from 0, without
// a copy, for drawing that must not allocate: valid until the next call.
std::string_view cursor_text(const TerminalStrings& strings, int row, int column);

// `capability` without its padding marks ("$<5>").
std::string without_padding(std::string_view capability);

}  // namespace mirdax::platform::host
