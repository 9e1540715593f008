// The key decoder: terminal byte sequences to PC keys.
#include "platform/host/term/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/term/host_term_terminfo.h"

namespace mirdax::platform::host {
namespace {

// Every key in `bytes`, decoded the way the terminal reader does: first
// while more bytes may follow, then, once the pause has passed, the rest.
std::vector<KeyPress> decode_all(const std::string& bytes, const KeyDecoderSetup& setup) {
  std::vector<KeyPress> keys;
  std::vector<uint8_t> rest(bytes.begin(), bytes.end());
  // Once set it stays set, since nothing can follow the given bytes. For "ESC [" the first call
  // asks for more, and the repeated one yields Esc, leaving '[' to be decoded as a key of its own.
  bool complete = false;
  while (!rest.empty()) {
    Decoded d = decode_key(rest, setup, complete);
    if (d.outcome == DecodeOutcome::NeedMore) {
      EXPECT_FALSE(complete) << "a complete decode must take bytes";
      // Asking for more again would repeat the same call forever, so the failure is recorded and
      // the loop left.
      if (complete) break;
      complete = true;
      continue;
    }
    EXPECT_GT(d.length, 0u);
    // Other outcomes take bytes without giving a key, which is how a dropped sequence leaves no
    // trace in the result.
    if (d.outcome == DecodeOutcome::Key) keys.push_back(d.key);
    rest.erase(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(d.length));
  }
  return keys;
}

// The third field marks a grey key, for which bios_key can put 0xE0 in place of the zero character
// code.
KeyPress grey(uint8_t scan) {
  return {0, scan, true};
}
// Also has character code 0 but is not marked grey, so bios_key leaves the zero alone. A mix-up of
// the two helpers fails the comparison even when the scan codes agree.
KeyPress extended(uint8_t scan) {
  return {0, scan, false};
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<KeyPress> keys;
};

// The cases do not affect each other, and a failed one is reported by name while the rest still
// run.
void check_cases(const std::vector<Case>& cases, const KeyDecoderSetup& setup) {
  for (const Case& c : cases) {
    EXPECT_EQ(decode_all(c.bytes, setup), c.keys) << c.name;
  }
}

// Scan codes are in decimal here: 72 is the 0x48 of the Up key. Several byte forms lead to one
// key, because terminals differ in what they send for it.
TEST(KeyDecoder, CursorKeysInCsiAndSs3Forms) {
  check_cases(
      {
          {"CSI up", "\x1b[A", {grey(72)}},
          {"SS3 up", "\x1bOA", {grey(72)}},
          {"CSI down", "\x1b[B", {grey(80)}},
          {"SS3 right", "\x1bOC", {grey(77)}},
          {"CSI left", "\x1b[D", {grey(75)}},
          {"CSI home", "\x1b[H", {grey(71)}},
          {"SS3 home", "\x1bOH", {grey(71)}},
          {"vt home", "\x1b[1~", {grey(71)}},
          {"rxvt home", "\x1b[7~", {grey(71)}},
          {"CSI end", "\x1b[F", {grey(79)}},
          {"SS3 end", "\x1bOF", {grey(79)}},
          {"vt end", "\x1b[4~", {grey(79)}},
          {"rxvt end", "\x1b[8~", {grey(79)}},
          {"insert", "\x1b[2~", {grey(82)}},
          {"delete", "\x1b[3~", {grey(83)}},
          {"page up", "\x1b[5~", {grey(73)}},
          {"page down", "\x1b[6~", {grey(81)}},
      },
      KeyDecoderSetup{});
}

// F1 to F10 have the scan codes 59 to 68 in a row, but F11 and F12 are 133 and 134. The numbers in
// the sequences have gaps too: 15 is F5 and 17 is F6.
TEST(KeyDecoder, FunctionKeys) {
  check_cases(
      {
          {"SS3 F1", "\x1bOP", {extended(59)}},
          {"SS3 F4", "\x1bOS", {extended(62)}},
          {"vt F1", "\x1b[11~", {extended(59)}},
          {"linux F1", "\x1b[[A", {extended(59)}},
          {"linux F5", "\x1b[[E", {extended(63)}},
          {"F5", "\x1b[15~", {extended(63)}},
          {"F6", "\x1b[17~", {extended(64)}},
          {"F10", "\x1b[21~", {extended(68)}},
          {"F11", "\x1b[23~", {extended(133)}},
          {"F12", "\x1b[24~", {extended(134)}},
          {"F13 is Shift-F1", "\x1b[25~", {extended(84)}},
      },
      KeyDecoderSetup{});
}

// The number after the semicolon is 1 plus 1 for Shift, 2 for Alt and 4 for Ctrl. So 6 is Ctrl
// with Shift, where Ctrl wins, and 2 is Shift alone, which changes function keys but not the
// arrows. With Alt an arrow is no longer grey.
TEST(KeyDecoder, ModifiedKeys) {
  check_cases(
      {
          {"Ctrl-Left", "\x1b[1;5D", {grey(115)}},
          {"Ctrl-Right", "\x1b[1;5C", {grey(116)}},
          {"Ctrl-End", "\x1b[1;5F", {grey(117)}},
          {"Ctrl-Home", "\x1b[1;5H", {grey(119)}},
          {"Ctrl-PgUp", "\x1b[5;5~", {grey(132)}},
          {"Ctrl-PgDn", "\x1b[6;5~", {grey(118)}},
          {"Ctrl-Up", "\x1b[1;5A", {grey(141)}},
          {"Ctrl-Shift-Left counts as Ctrl", "\x1b[1;6D", {grey(115)}},
          {"Shift-Up is Up", "\x1b[1;2A", {grey(72)}},
          {"Alt-Up", "\x1b[1;3A", {extended(152)}},
          {"Alt-Del", "\x1b[3;3~", {extended(163)}},
          {"Shift-F1", "\x1b[1;2P", {extended(84)}},
          {"Ctrl-F5", "\x1b[15;5~", {extended(98)}},
          {"Alt-F12", "\x1b[24;3~", {extended(140)}},
          {"Shift-F11", "\x1b[23;2~", {extended(135)}},
          {"old xterm Ctrl-F1", "\x1bO5P", {extended(94)}},
          {"rxvt Ctrl-Left", "\x1bOd", {grey(115)}},
          {"rxvt Shift-Up", "\x1b[a", {grey(72)}},
          {"rxvt Ctrl-Home", "\x1b[7^", {grey(119)}},
          {"rxvt Shift-Insert", "\x1b[2$", {grey(82)}},
          {"Shift-Tab", "\x1b[Z", {{0, 15}}},
      },
      KeyDecoderSetup{});
}

// ESC may be a key, the start of a sequence or an Alt prefix. Before a printable byte or DEL it
// means Alt; before byte 1 or a second ESC it is a key by itself. The literals for Alt-1 and Alt-0
// are split because a hex escape takes in every hex digit after it, so the digit would become part
// of the escape.
TEST(KeyDecoder, EscapeAloneAndAltKeys) {
  check_cases(
      {
          {"lone ESC", "\x1b", {{27, 1}}},
          {"ESC then a sequence", "\x1b\x1b[A", {{27, 1}, grey(72)}},
          {"ESC cut short", "\x1b[", {{27, 1}, {'[', 26}}},
          {"Alt-x", "\x1bx", {extended(45)}},
          {"Alt-X", "\x1bX", {extended(45)}},
          {"Alt-1",
           "\x1b"
           "1",
           {extended(120)}},
          {"Alt-0",
           "\x1b"
           "0",
           {extended(129)}},
          {"Alt-hyphen", "\x1b-", {extended(130)}},
          {"Alt-equals", "\x1b=", {extended(131)}},
          {"Alt-Backspace", "\x1b\x7f", {extended(14)}},
          {"ESC before a control byte", "\x1b\x01", {{27, 1}, {1, 30}}},
      },
      KeyDecoderSetup{});
}

TEST(KeyDecoder, SequenceNotYetCompleteWaits) {
  KeyDecoderSetup setup;
  // Each part begins a sequence that other tests decode, as "ESC O 5" begins the old Ctrl-F1.
  // While more bytes may come, none of it may be given out as keys. The size is printed on failure
  // because the bytes themselves are not readable.
  for (std::string part : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;5", "\x1bO", "\x1b[[", "\x1bO5"}) {
    std::vector<uint8_t> bytes(part.begin(), part.end());
    EXPECT_EQ(decode_key(bytes, setup, false).outcome, DecodeOutcome::NeedMore) << part.size();
  }
}

// The letter after a sequence shows where decoding resumed: had too few bytes been dropped, the
// rest would appear as typed keys, and had too many, the letter would be missing.
TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  check_cases(
      {
          {"device attributes reply", "\x1b[?1;2ca", {{'a', 30}}},
          {"unknown final", "\x1b[5zb", {{'b', 48}}},
          {"unknown number", "\x1b[99~c", {{'c', 46}}},
          {"focus report", "\x1b[I", {}},
      },
      KeyDecoderSetup{});
}

// A byte gets the scan code of the key that types it, so '1' and '!' share 2, and Ctrl-A has the
// 30 of 'a'. NUL needs the counted string constructor, since a plain literal would end at the NUL
// and leave the case empty.
TEST(KeyDecoder, SingleBytes) {
  check_cases(
      {
          {"DEL is Backspace", "\x7f", {{8, 14}}},
          {"^H is Backspace", "\x08", {{8, 14}}},
          {"Enter", "\r", {{13, 28}}},
          {"Tab", "\t", {{9, 15}}},
          {"Ctrl-C", "\x03", {{3, 46}}},
          {"Ctrl-A", "\x01", {{1, 30}}},
          {"Ctrl-J", "\n", {{10, 36}}},
          {"Ctrl-Z", "\x1a", {{26, 44}}},
          {"Ctrl-backslash", "\x1c", {{28, 43}}},
          {"Ctrl-]", "\x1d", {{29, 27}}},
          {"NUL is Ctrl-2, never Ctrl-Break", std::string(1, '\0'), {{0, 3}}},
          {"letters", "aZ", {{'a', 30}, {'Z', 44}}},
          {"digits and symbols", "1!~ ", {{'1', 2}, {'!', 2}, {'~', 41}, {' ', 57}}},
      },
      KeyDecoderSetup{});
}

// A glyph becomes its one-byte code page 437 character with scan code 0. One without such a
// character is dropped whole, so just the 'a' after the euro sign is left. A glyph cut short, once
// no more bytes can come, falls apart into one character per byte.
TEST(KeyDecoder, Utf8GlyphsComeInAsTheirBytes) {
  KeyDecoderSetup utf8;
  utf8.utf8 = true;
  check_cases(
      {
          {"smiley", "\xe2\x98\xba", {{1, 0}}},
          {"e acute", "\xc3\xa9", {{0x82, 0}}},
          {"full block", "\xe2\x96\x88", {{0xDB, 0}}},
          {"no such glyph",
           "\xe2\x82\xac"
           "a",
           {{'a', 30}}},
          {"cut short", "\xe2\x98", {{0xE2, 0}, {0x98, 0}}},
          {"invalid lead", "\xff", {{0xFF, 0}}},
      },
      utf8);
  // The same two bytes as in the "cut short" case, but with more input still possible they have to
  // wait.
  std::vector<uint8_t> part = {0xE2, 0x98};
  EXPECT_EQ(decode_key(part, utf8, false).outcome, DecodeOutcome::NeedMore);
  // Without UTF-8 a high byte is a character of its own.
  check_cases({{"latin byte", "\xe9", {{0xE9, 0}}}}, KeyDecoderSetup{});
}

TEST(KeyDecoder, TerminalKeyStringsComeFirst) {
  KeyDecoderSetup setup;
  // The second entry contradicts the built-in reading on purpose: "ESC [ [ A" is F1, scan code 59,
  // without the table. Getting 60, which is F2, shows that the table is asked first.
  setup.sequences = {{"\x1b\t", keys::shift_tab}, {"\x1b[[A", function_key(2, Modifier::None)}};
  // Without the table ESC Tab is Alt-Tab; the terminal says it is Shift-Tab.
  EXPECT_EQ(decode_all("\x1b\t", KeyDecoderSetup{}), std::vector<KeyPress>{extended(165)});
  EXPECT_EQ(decode_all("\x1b\t", setup), std::vector<KeyPress>{keys::shift_tab});
  EXPECT_EQ(decode_all("\x1b[[A", setup), std::vector<KeyPress>{extended(60)});
}

TEST(KeyDecoder, TerminfoEntriesOfTheUsualTerminals) {
  struct Expect {
    const char* capability_bytes;
    KeyPress key;
  };
  for (const char* term : {"xterm-256color", "tmux-256color", "screen", "linux"}) {
    auto description = load_terminal(term, -1);
    if (!description) {
      // The failure is recorded and the loop goes on, so one missing entry does not hide the
      // results for the other terminals.
      ADD_FAILURE() << "no terminfo entry for " << term;
      continue;
    }
    EXPECT_GE(description->sequences.size(), 20u) << term;
    KeyDecoderSetup setup{description->sequences, false};
    // Whatever the entry says each key sends decodes to that key.
    for (const KeySequence& s : description->sequences) {
      // The result must be exactly one key, so this also fails when a sequence is matched too
      // short and its remaining bytes turn into further keys.
      EXPECT_EQ(decode_all(s.bytes, setup), std::vector<KeyPress>{s.key}) << term;
    }
    // Whichever form the terminal's entry names, both the CSI and the SS3
    // forms of the arrows, Home and End are still read (a terminal sends
    // the other one when its cursor-key mode changes), and so are the
    // numbered forms of Home and End.
    const std::vector<KeyPress> arrows_home_end = {grey(72), grey(80), grey(77),
                                                   grey(75), grey(71), grey(79)};
    // The six sequences are sent back to back, so a wrong length for one of them would upset the
    // keys after it as well.
    EXPECT_EQ(decode_all("\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F", setup), arrows_home_end) << term;
    EXPECT_EQ(decode_all("\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF", setup), arrows_home_end) << term;
    EXPECT_EQ(decode_all("\x1b[1~\x1b[4~", setup), (std::vector<KeyPress>{grey(71), grey(79)}))
        << term;
    // The terminal's Backspace, DEL or ^H, is the PC's Backspace.
    EXPECT_EQ(decode_all("\x7f\x08", setup),
              (std::vector<KeyPress>{keys::backspace, keys::backspace}))
        << term;
  }
}

// The flag matters just for grey keys: Up becomes {0xE0, 72} with it and {0, 72} without. Alt-Up,
// 152, keeps its zero either way, and Ctrl-Break comes out as {0, 0}, distinct from the {0, 3} of
// Ctrl-2.
TEST(KeyDecoder, BiosFunctionsGiveGreyKeysTheirCharacterCode) {
  EXPECT_EQ(bios_key(grey(72), true), (Key{0xE0, 72}));
  EXPECT_EQ(bios_key(grey(72), false), (Key{0, 72}));
  EXPECT_EQ(bios_key(extended(152), true), (Key{0, 152}));
  EXPECT_EQ(bios_key({'a', 30}, true), (Key{'a', 30}));
  EXPECT_EQ(bios_key(keys::ctrl_break, true), (Key{0, 0}));
}

}  // namespace
}  // namespace mirdax::platform::host
