/*
 * Turns the head of the terminal's input into one PC key at a time, a character code with a scan
 * code. decode_key tries an ESC against the caller's table of sequences, then against the built-in
 * CSI, SS3 and Alt rules; other bytes go through UTF-8 decoding or straight to plain_key. The
 * result tells the caller how many bytes to drop, or asks for more and drops none. No state is
 * kept between calls: the caller holds the bytes and says with `complete` that the rest is not
 * coming. bios_key gives the key its final form.
 */
#include "platform/host/term/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/host/term/cp437.h"

namespace mirdax::platform::host {
namespace {

constexpr uint8_t esc = 27;
// A sequence longer than this is runaway input, not a key.
constexpr size_t longest_sequence = 32;

// PC scan codes of the printable ASCII characters 32..126 on a US keyboard.
constexpr std::array<uint8_t, 95> printable_scan = {
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  // space to /
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10, 39, 39, 51, 13, 52, 53,  // 0 to ?
    3,  30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // @ to O
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 7,  12,  // P to _
    41, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // ` to o
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 41,      // p to ~
};

// The byte must be 32 to 126, as nothing here checks the index. 'A' (65) reads entry 33 and 'a'
// (97) entry 65, both scan code 30: the case shows only in the character code.
uint8_t scan_of_printable(uint8_t byte) {
  return printable_scan[byte - 32];
}

// Scan codes of one cursor key. Shift has no column, since cursor_key gives it the plain code.
struct CursorCodes {
  uint8_t plain, ctrl, alt;
};
// Indexed by CursorKey.
constexpr std::array<CursorCodes, 10> cursor_codes = {{
    {72, 141, 152},  // Up
    {80, 145, 160},  // Down
    {75, 115, 155},  // Left
    {77, 116, 157},  // Right
    {71, 119, 151},  // Home
    {79, 117, 159},  // End
    {73, 132, 153},  // PgUp
    {81, 118, 161},  // PgDn
    {82, 146, 162},  // Ins
    {83, 147, 163},  // Del
}};

Decoded key_of(size_t length, KeyPress key) {
  return {DecodeOutcome::Key, length, key};
}
// The bytes are still consumed, so that an unknown sequence does not turn up as typed characters.
Decoded ignored(size_t length) {
  return {DecodeOutcome::Ignored, length, {}};
}
Decoded need_more() {
  return {DecodeOutcome::NeedMore, 0, {}};
}
// The ESC did not open a sequence after all: it is the Esc key.
Decoded escape_alone() {
  // Only the ESC is taken; the bytes after it are decoded afresh by the next call.
  return key_of(1, keys::escape);
}

// Alt held with a key that gives a byte.
KeyPress alt_key(uint8_t byte) {
  switch (byte) {
    case 8:
    case 127:
      return {0, 14};
    case 9:
      return {0, 165};
    case 13:
      return {0, 28};
    case ' ':
      return {' ', 57};
    default:
      break;
  }
  // What gets here is 33 to 126, because decode_escape lets through no other bytes than these and
  // the cases above.
  uint8_t scan = scan_of_printable(byte);
  // The digit row, hyphen and equals sign have codes of their own with Alt.
  if (scan >= 2 && scan <= 13) return {0, static_cast<uint8_t>(118 + scan)};
  return {0, scan};
}

// The numbers and the final byte of a CSI or SS3 sequence; nothing when
// the parameters are not plain numbers (private or unknown forms).
std::optional<std::vector<int>> numbers_of(std::span<const uint8_t> text) {
  std::vector<int> numbers;
  // An empty list, not a default 1, lets interpret_csi tell a '~' without a number from "CSI 1 ~".
  if (text.empty()) return numbers;
  int value = 0;
  bool any = false;
  for (uint8_t c : text) {
    if (c >= '0' && c <= '9') {
      // The cap keeps a long run of digits from overflowing the int.
      value = std::min(value * 10 + (c - '0'), 100000);
      any = true;
    } else if (c == ';') {
      // A field left empty counts as 1, so ";5" and "1;5" both give {1, 5}.
      numbers.push_back(any ? value : 1);
      value = 0;
      any = false;
    } else {
      return std::nullopt;
    }
  }
  numbers.push_back(any ? value : 1);
  return numbers;
}

Modifier modifier_in(const std::vector<int>& numbers) {
  return numbers.size() >= 2 ? modifier_from_parameter(numbers[1]) : Modifier::None;
}

// The keys of "CSI number ~" (and the rxvt forms that end in ^, $ or @).
std::optional<KeyPress> numbered_key(int number, Modifier modifier) {
  switch (number) {
    case 1:
    case 7:
      return cursor_key(CursorKey::Home, modifier);
    case 2:
      return cursor_key(CursorKey::Insert, modifier);
    case 3:
      return cursor_key(CursorKey::Delete, modifier);
    case 4:
    case 8:
      return cursor_key(CursorKey::End, modifier);
    case 5:
      return cursor_key(CursorKey::PageUp, modifier);
    case 6:
      return cursor_key(CursorKey::PageDown, modifier);
    default:
      break;
  }
  // The numbering has gaps at 16 and 22, hence a different offset for each range: 15 is F5, 17 is
  // F6, 21 is F10 and 23 is F11.
  if (number >= 11 && number <= 15) return function_key(number - 10, modifier);
  if (number >= 17 && number <= 21) return function_key(number - 11, modifier);
  if (number == 23 || number == 24) return function_key(number - 12, modifier);
  // F13 to F20 are the shifted F1 to F8.
  constexpr std::array<int, 8> shifted = {25, 26, 28, 29, 31, 32, 33, 34};
  for (size_t i = 0; i < shifted.size(); ++i) {
    if (shifted[i] == number) {
      // A modifier in the sequence replaces the implied Shift: 25 alone is Shift-F1, "25;5" is
      // Ctrl-F1.
      return function_key(static_cast<int>(i) + 1,
                          modifier == Modifier::None ? Modifier::Shift : modifier);
    }
  }
  return std::nullopt;
}

std::optional<CursorKey> cursor_final(uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return CursorKey::Up;
    case 'B':
      return CursorKey::Down;
    case 'C':
      return CursorKey::Right;
    case 'D':
      return CursorKey::Left;
    case 'H':
      return CursorKey::Home;
    case 'F':
      return CursorKey::End;
    default:
      return std::nullopt;
  }
}

// rxvt's lower-case arrow finals.
std::optional<CursorKey> rxvt_arrow_final(uint8_t final_byte) {
  switch (final_byte) {
    case 'a':
      return CursorKey::Up;
    case 'b':
      return CursorKey::Down;
    case 'c':
      return CursorKey::Right;
    case 'd':
      return CursorKey::Left;
    default:
      return std::nullopt;
  }
}

// The final byte picks the key and the second number the modifier. "CSI 1;5A" gives {1, 5}: 5 is
// Ctrl and 'A' is Up, so the scan code is 141.
Decoded interpret_csi(std::span<const uint8_t> parameters, uint8_t final_byte, size_t length) {
  auto numbers = numbers_of(parameters);
  if (!numbers) return ignored(length);
  Modifier modifier = modifier_in(*numbers);
  if (auto key = cursor_final(final_byte)) return key_of(length, cursor_key(*key, modifier));
  if (final_byte >= 'P' && final_byte <= 'S') {
    return key_of(length, function_key(final_byte - 'P' + 1, modifier));
  }
  if (final_byte == 'Z') return key_of(length, keys::shift_tab);
  if (auto key = rxvt_arrow_final(final_byte)) {
    return key_of(length, cursor_key(*key, Modifier::Shift));
  }
  if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
    // front() below needs at least one number.
    if (numbers->empty()) return ignored(length);
    // In these forms the final byte carries the modifier and overrides any parameter: "CSI 3 ^" is
    // Ctrl-Del, scan code 147.
    if (final_byte == '^' || final_byte == '@') modifier = Modifier::Ctrl;
    if (final_byte == '$') modifier = Modifier::Shift;
    if (auto key = numbered_key(numbers->front(), modifier)) return key_of(length, *key);
  }
  return ignored(length);
}

Decoded decode_csi(std::span<const uint8_t> bytes) {
  if (bytes.size() < 3) return need_more();
  // This comes before the loop because '[' lies in the range of final bytes and would end the
  // sequence there.
  if (bytes[2] == '[') {  // the Linux console's F1 to F5
    if (bytes.size() < 4) return need_more();
    uint8_t c = bytes[3];
    if (c >= 'A' && c <= 'E') return key_of(4, function_key(c - 'A' + 1, Modifier::None));
    return c >= 0x40 && c <= 0x7E ? ignored(4) : escape_alone();
  }
  for (size_t i = 2; i < bytes.size(); ++i) {
    uint8_t c = bytes[i];
    // rxvt ends its shifted keys in '$', which is otherwise an intermediate.
    if ((c >= 0x40 && c <= 0x7E) || c == '$') {
      // The parameters lie between "ESC [" and the final byte, while the length covers all of it:
      // for "ESC [ 3 ~" i is 3, the parameters are "3" and the length is 4.
      return interpret_csi(bytes.subspan(2, i - 2), c, i + 1);
    }
    if (c < 0x20 || c > 0x3F) return escape_alone();
    // Without this limit, input that never sends a final byte would be waited on and grow. After
    // 32 bytes it is dropped and decoding starts again.
    if (i + 1 >= longest_sequence) return ignored(i + 1);
  }
  return need_more();
}

Decoded interpret_ss3(std::span<const uint8_t> parameters, uint8_t final_byte, size_t length) {
  auto numbers = numbers_of(parameters);
  if (!numbers) return ignored(length);
  // Old xterms put the modifier alone: ESC O 5 P.
  Modifier modifier =
      numbers->size() == 1 ? modifier_from_parameter(numbers->front()) : modifier_in(*numbers);
  if (auto key = cursor_final(final_byte)) return key_of(length, cursor_key(*key, modifier));
  if (final_byte >= 'P' && final_byte <= 'S') {
    return key_of(length, function_key(final_byte - 'P' + 1, modifier));
  }
  if (auto key = rxvt_arrow_final(final_byte)) {
    return key_of(length, cursor_key(*key, Modifier::Ctrl));
  }
  // The keypad in application mode.
  if (final_byte == 'M') return key_of(length, keys::enter);
  if (final_byte == 'X') return key_of(length, plain_key('='));
  // 'j' to 'y' are 16 finals for the 16 characters of the string: 'p' is 6 past 'j' and gives '0'.
  if (final_byte >= 'j' && final_byte <= 'y') {
    constexpr std::string_view keypad = "*+,-./0123456789";
    return key_of(length, plain_key(static_cast<uint8_t>(keypad[final_byte - 'j'])));
  }
  return ignored(length);
}

Decoded decode_ss3(std::span<const uint8_t> bytes) {
  for (size_t i = 2; i < bytes.size(); ++i) {
    uint8_t c = bytes[i];
    if ((c >= '0' && c <= '9') || c == ';') {
      if (i + 1 >= longest_sequence) return ignored(i + 1);
      continue;
    }
    if (c >= 0x40 && c <= 0x7E) return interpret_ss3(bytes.subspan(2, i - 2), c, i + 1);
    return escape_alone();
  }
  return need_more();
}

Decoded decode_escape(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2) return need_more();
  uint8_t next = bytes[1];
  // '[' and 'O' are taken as openers before the Alt rule sees them. Alt-[ therefore reads as Esc
  // and then '[' once the wait for more has run out.
  if (next == '[') return decode_csi(bytes);
  if (next == 'O') return decode_ss3(bytes);
  // Terminals send Alt (Meta) with a key as ESC before the key's byte.
  if ((next >= 0x20 && next <= 0x7E) || next == 127 || next == 8 || next == 9 || next == 13) {
    return key_of(2, alt_key(next));
  }
  return escape_alone();
}

// Prefix means that the bytes so far match the start of a longer entry.
enum class TableMatch : uint8_t { None, Key, Prefix };

// Sets `found` only when it returns Key. The longest entry that has arrived in full wins, even if
// a still longer one has begun.
TableMatch match_table(std::span<const uint8_t> bytes, const std::vector<KeySequence>& sequences,
                       Decoded& found) {
  const KeySequence* best = nullptr;
  bool prefix = false;
  for (const KeySequence& sequence : sequences) {
    const std::string& s = sequence.bytes;
    size_t common = std::min(s.size(), bytes.size());
    if (!std::equal(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(common), bytes.begin())) {
      continue;
    }
    if (s.size() <= bytes.size()) {
      if (!best || s.size() > best->bytes.size()) best = &sequence;
    } else {
      prefix = true;
    }
  }
  if (best) {
    found = key_of(best->bytes.size(), best->key);
    return TableMatch::Key;
  }
  return prefix ? TableMatch::Prefix : TableMatch::None;
}

bool continuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

// Bytes that are not valid UTF-8 are not lost: the first is passed on as it is with scan code 0,
// and the next call starts at the second. C3 A9 is valid and gives (3 << 6) | 0x29 = 0xE9.
Decoded decode_utf8(std::span<const uint8_t> bytes, bool complete) {
  uint8_t lead = bytes[0];
  Decoded raw = key_of(1, {lead, 0});
  size_t need = 0;
  char32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    cp = lead & 0x07;
  } else {
    return raw;
  }
  size_t have = std::min(need, bytes.size());
  for (size_t i = 1; i < have; ++i) {
    // Checking the bytes that are there before asking for more means a wrong one ends the wait at
    // once.
    if (!continuation(bytes[i])) return raw;
    cp = (cp << 6) | (bytes[i] & 0x3F);
  }
  if (have < need) return complete ? raw : need_more();
  constexpr std::array<char32_t, 5> smallest = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms, surrogates and values past the end of Unicode. `smallest` is indexed
  // by length: E0 80 80 decodes to 0, below 0x800, so it is not accepted.
  if (cp < smallest[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return raw;
  // A glyph of the code page comes in as its byte, the way Alt and the
  // number pad type it; any other character has no byte here.
  if (auto byte = cp437_byte_of(cp)) return key_of(need, {*byte, 0});
  return ignored(need);
}

}  // namespace

// Only grey keys differ between the two kinds of call: Up is E0/72 with the enhanced functions and
// 0/72 without.
Key bios_key(KeyPress press, bool enhanced_functions) {
  if (press.grey && enhanced_functions) return Key{0xE0, press.scan_code};
  return Key{press.char_code, press.scan_code};
}

KeyPress cursor_key(CursorKey key, Modifier modifier) {
  const CursorCodes& codes = cursor_codes[static_cast<size_t>(key)];
  switch (modifier) {
    case Modifier::Alt:
      // Not marked grey, so the character code stays 0 in both kinds of call.
      return {0, codes.alt, false};
    case Modifier::Ctrl:
      return {0, codes.ctrl, true};
    case Modifier::Shift:
    case Modifier::None:
      break;
  }
  return {0, codes.plain, true};
}

// Numbers outside 1 to 12 are clamped. F11 and F12 have a table of their own because their codes
// do not follow F10's: Ctrl-F3 is 94 + 2 = 96, Alt-F12 is 139 + 1 = 140. Both tables rely on the
// order of Modifier's values.
KeyPress function_key(int number, Modifier modifier) {
  int n = std::clamp(number, 1, 12);
  if (n <= 10) {
    constexpr std::array<int, 4> first = {59, 84, 94, 104};  // none, shift, ctrl, alt
    return {0, static_cast<uint8_t>(first[static_cast<size_t>(modifier)] + n - 1)};
  }
  constexpr std::array<int, 4> eleven = {133, 135, 137, 139};
  return {0, static_cast<uint8_t>(eleven[static_cast<size_t>(modifier)] + n - 11)};
}

// The parameter is 1 plus a bit for each modifier held, but only one can be returned, so Alt goes
// before Ctrl and Ctrl before Shift. 6 leaves bits 5, Shift and Ctrl, and gives Ctrl.
Modifier modifier_from_parameter(int value) {
  int bits = value - 1;
  if (bits <= 0) return Modifier::None;
  if (bits & (2 | 8)) return Modifier::Alt;
  if (bits & 4) return Modifier::Ctrl;
  if (bits & 1) return Modifier::Shift;
  return Modifier::None;
}

KeyPress plain_key(uint8_t byte) {
  switch (byte) {
    case 0:
      return {0, 3};  // Ctrl-2 (Ctrl-@): a NUL byte is never Ctrl-Break
    case 8:
    case 127:
      return keys::backspace;
    case 9:
      return keys::tab;
    case 13:
      return keys::enter;
    case 27:
      return keys::escape;
    case 28:
      return {28, 43};  // Ctrl-backslash
    case 29:
      return {29, 27};  // Ctrl-]
    case 30:
      return {30, 7};  // Ctrl-^
    case 31:
      return {31, 12};  // Ctrl-_
    default:
      break;
  }
  // Ctrl with a letter: 3 becomes 'c', scan code 46. The switch has already taken 8, 9 and 13,
  // which share their bytes with Ctrl-H, Ctrl-I and Ctrl-M. A line feed is not among them: it
  // reads as Ctrl-J, not Enter.
  if (byte < 27) return {byte, scan_of_printable(static_cast<uint8_t>('a' + byte - 1))};
  if (byte < 127) return {byte, scan_of_printable(byte)};
  return {byte, 0};
}

Decoded decode_key(std::span<const uint8_t> bytes, const KeyDecoderSetup& setup, bool complete) {
  if (bytes.empty()) return need_more();
  if (bytes[0] == esc) {
    Decoded found;
    // The table goes first, so the terminal's own description wins over the built-in rules.
    switch (match_table(bytes, setup.sequences, found)) {
      case TableMatch::Key:
        return found;
      case TableMatch::Prefix:
        // When nothing more is coming, a begun entry falls through to the built-in rules, which
        // may know the shorter form.
        if (!complete) return need_more();
        break;
      case TableMatch::None:
        break;
    }
    Decoded decoded = decode_escape(bytes);
    // An unfinished sequence must not hold up the keyboard: the ESC becomes the Esc key and what
    // follows is read as ordinary keys.
    if (decoded.outcome == DecodeOutcome::NeedMore && complete) return escape_alone();
    return decoded;
  }
  // Without UTF-8 a high byte goes to plain_key, which keeps it as the character code with scan
  // code 0.
  if (bytes[0] >= 0x80 && setup.utf8) return decode_utf8(bytes, complete);
  return key_of(1, plain_key(bytes[0]));
}

}  // namespace mirdax::platform::host
