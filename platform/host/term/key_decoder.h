// Turns the bytes a terminal sends for its keys into the keys of a PC
// keyboard: a character code and a scan code, as the BIOS keyboard service
// reports them. The decoder is a pure function over the bytes received so
// far; the terminal's own key strings (from its terminfo entry) are tried
// before the common CSI and SS3 forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace mirdax::platform::host {

// A key as the keyboard produced it. `grey` marks the keys of the separate
// cursor block of an enhanced keyboard, whose character code depends on the
// BIOS function that reads them.
struct KeyPress {
  uint8_t char_code = 0;
  uint8_t scan_code = 0;
  bool grey = false;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// The key as a BIOS read function delivers it: the enhanced functions give
// the grey keys the character code 0xE0, the plain functions 0.
Key bios_key(KeyPress press, bool enhanced_functions);

enum class CursorKey : uint8_t {
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete
};

// The shift key that counts for a PC key code: Alt before Ctrl before Shift.
enum class Modifier : uint8_t { None, Shift, Ctrl, Alt };

KeyPress cursor_key(CursorKey key, Modifier modifier);
// `number` is 1 to 12.
KeyPress function_key(int number, Modifier modifier);
// The modifier of xterm's key parameter (1 + shift 1, alt 2, ctrl 4, meta 8).
Modifier modifier_from_parameter(int value);
// A byte typed on its own, without a sequence around it.
KeyPress plain_key(uint8_t byte);

namespace keys {
inline constexpr KeyPress enter{13, 28};
inline constexpr KeyPress escape{27, 1};
inline constexpr KeyPress backspace{8, 14};
inline constexpr KeyPress tab{9, 15};
inline constexpr KeyPress shift_tab{0, 15};
inline constexpr KeyPress ctrl_break{0, 0};
}  // namespace keys

// One key string of the terminal and the key it stands for.
struct KeySequence {
  std::string bytes;
  KeyPress key;
};

struct KeyDecoderSetup {
  std::vector<KeySequence> sequences;  // tried first; only strings that begin with ESC
  bool utf8 = false;                   // multi-byte characters arrive in UTF-8
};

enum class DecodeOutcome : uint8_t {
  Key,       // `key` was typed; it took `length` bytes
  Ignored,   // `length` bytes make a sequence that gives no PC key
  NeedMore,  // the bytes so far begin a sequence that is not complete yet
};

struct Decoded {
  DecodeOutcome outcome = DecodeOutcome::NeedMore;
  size_t length = 0;
  KeyPress key;
};

// Decodes the first key of `bytes`. With `complete` set no further bytes
// are expected soon (the escape pause has passed), so a sequence cut short
// is taken apart instead of waited for: a lone ESC is the Esc key.
Decoded decode_key(std::span<const uint8_t> bytes, const KeyDecoderSetup& setup, bool complete);

}  // namespace mirdax::platform::host
