// The key table of the line editor: for each key, what it does to the reply
// and to insert mode. Control bytes are looked up by their byte, keys without
// a character by their scan code.
#include <array>

#include "runtime/console/line_editor.h"

namespace mirdax::runtime {

namespace {

using A = EditAction;

constexpr KeyRule keep(A action) {
  return KeyRule{action, false};
}
constexpr KeyRule off(A action) {
  return KeyRule{action, true};
}

constexpr std::array<KeyRule, 32> make_control_rules() {
  std::array<KeyRule, 32> rules{};
  // The control bytes without a function are characters of the reply.
  for (KeyRule& rule : rules) rule = keep(A::Type);
  rules[0] = keep(A::Nothing);
  rules[2] = off(A::WordLeft);           // Ctrl-B
  rules[3] = keep(A::Break);             // Ctrl-C
  rules[5] = off(A::EraseToEnd);         // Ctrl-E
  rules[6] = off(A::WordRight);          // Ctrl-F
  rules[7] = keep(A::Bell);              // Ctrl-G
  rules[8] = keep(A::Backspace);         // Backspace, Ctrl-H
  rules[9] = keep(A::Tab);               // Tab, Ctrl-I
  rules[10] = off(A::Nothing);           // Ctrl-J, Ctrl-Enter
  rules[11] = off(A::Home);              // Ctrl-K
  rules[12] = keep(A::Bell);             // Ctrl-L
  rules[13] = keep(A::Enter);            // Enter, Ctrl-M
  rules[14] = off(A::End);               // Ctrl-N
  rules[18] = keep(A::ToggleInsert);     // Ctrl-R
  rules[20] = keep(A::ToggleKeyLabels);  // Ctrl-T
  rules[21] = off(A::EraseAll);          // Ctrl-U
  rules[27] = off(A::EraseAll);          // Esc
  rules[28] = off(A::Right);             // Ctrl-Backslash
  rules[29] = off(A::Left);              // Ctrl-]
  rules[30] = keep(A::Bell);             // Ctrl-^
  rules[31] = keep(A::Bell);             // Ctrl-_
  return rules;
}

// Scan codes of the keys that give no character.
namespace scan {
constexpr uint8_t ctrl_2 = 3;
constexpr uint8_t shift_tab = 15;
constexpr uint8_t alt_q = 16, alt_p = 25, alt_a = 30, alt_l = 38, alt_z = 44, alt_m = 50;
constexpr uint8_t f1 = 59, f10 = 68;
constexpr uint8_t home = 71, up = 72, page_up = 73, left = 75, right = 77, end = 79, down = 80,
                  page_down = 81, insert = 82, del = 83;
constexpr uint8_t shift_f1 = 84, alt_f10 = 113;  // Shift, Ctrl and Alt with F1 to F10
constexpr uint8_t ctrl_print_screen = 114, ctrl_left = 115, ctrl_right = 116, ctrl_end = 117,
                  ctrl_page_down = 118, ctrl_home = 119;
constexpr uint8_t alt_1 = 120, alt_equals = 131;  // Alt with a digit, the hyphen or '='
constexpr uint8_t ctrl_page_up = 132;
constexpr uint8_t f11 = 133, f12 = 134;
constexpr uint8_t shift_f11 = 135, alt_f12 = 140;  // Shift, Ctrl and Alt with F11, F12
}  // namespace scan

constexpr void set_range(std::array<KeyRule, 256>& rules, uint8_t first, uint8_t last,
                         KeyRule rule) {
  for (int code = first; code <= last; ++code) rules[static_cast<size_t>(code)] = rule;
}

constexpr std::array<KeyRule, 256> make_extended_rules() {
  // Any key not named here gives no character and is dropped without a bell.
  std::array<KeyRule, 256> rules{};
  rules[scan::del] = keep(A::Delete);
  rules[scan::ctrl_end] = off(A::EraseToEnd);
  rules[scan::home] = off(A::Home);
  rules[scan::end] = off(A::End);
  rules[scan::left] = off(A::Left);
  rules[scan::right] = off(A::Right);
  rules[scan::ctrl_left] = off(A::WordLeft);
  rules[scan::ctrl_right] = off(A::WordRight);
  rules[scan::insert] = keep(A::ToggleInsert);
  // F1 to F12 have no text, so they put nothing in.
  set_range(rules, scan::f1, scan::f10, keep(A::Nothing));
  set_range(rules, scan::f11, scan::f12, keep(A::Nothing));
  for (uint8_t code :
       {scan::up, scan::down, scan::ctrl_home, scan::ctrl_page_down, scan::page_up, scan::page_down,
        scan::ctrl_page_up, scan::shift_tab, scan::ctrl_print_screen, scan::ctrl_2}) {
    rules[code] = keep(A::Bell);
  }
  set_range(rules, scan::alt_q, scan::alt_p, keep(A::Bell));
  set_range(rules, scan::alt_a, scan::alt_l, keep(A::Bell));
  set_range(rules, scan::alt_z, scan::alt_m, keep(A::Bell));
  set_range(rules, scan::alt_1, scan::alt_equals, keep(A::Bell));
  set_range(rules, scan::shift_f1, scan::alt_f10, keep(A::Bell));
  set_range(rules, scan::shift_f11, scan::alt_f12, keep(A::Bell));
  return rules;
}

constexpr std::array<KeyRule, 32> control_rules = make_control_rules();
constexpr std::array<KeyRule, 256> extended_rules = make_extended_rules();

constexpr uint8_t enhanced_prefix = 0xE0;
constexpr uint8_t enhanced_prefix_other = 0xF0;

}  // namespace

KeyRule rule_for_key(platform::Key key, bool enhanced) {
  if (key.char_code == 0) {
    // Ctrl-Break comes as a key with neither code.
    if (key.scan_code == 0) return keep(A::Break);
    return extended_rules[key.scan_code];
  }
  if (enhanced && (key.char_code == enhanced_prefix || key.char_code == enhanced_prefix_other) &&
      key.scan_code != 0) {
    // The prefix of an extra key of the enhanced keyboard. Without a scan
    // code the byte was typed as a character (alpha and the identity sign,
    // by Alt and the number pad or from a terminal) and goes in as such.
    return extended_rules[key.scan_code];
  }
  if (key.char_code < 32) return control_rules[key.char_code];
  return keep(A::Type);
}

KeyRule rule_for_input_byte(uint8_t byte) {
  // A byte 0 in a file is no key at all: it is dropped.
  if (byte < 32) return control_rules[byte];
  return keep(A::Type);
}

}  // namespace mirdax::runtime
