// The editing keys of the line editor: each key sequence typed at a prompt
// and the value it gives.
#include <string>
#include <vector>

#include "console_fixture.h"

namespace mirdax::runtime {
namespace {

using platform::Key;

// A key sequence: plain characters, and the keys without one.
struct Keys {
  // Each entry is one key press in the order typed, and the test presses them one by one.
  std::vector<Key> keys;
  // Gives each byte a second part of 0, so a control byte such as 0x0b goes in without the scan
  // code a keyboard would send with it. The cast keeps bytes above 127 from turning negative on
  // the way into the key.
  Keys& type(std::string_view text) {
    for (char c : text) keys.push_back(Key{static_cast<uint8_t>(c), 0});
    return *this;
  }
  // Returns the sequence itself, as type() does, so that calls can be chained in the order the
  // keys are pressed.
  Keys& press(Key key) {
    keys.push_back(key);
    return *this;
  }
};

// The chain works on a temporary, and the return copies it out before the temporary ends.
Keys typed(std::string_view text) {
  return Keys{}.type(text);
}

// The first part is the character and the second the scan code. Keys without a character have 0
// first, or 0xE0 for the grey cursor key. alt_224 starts with 0xE0 too, and only its scan code of
// 0 tells it from grey_left.
constexpr Key del{0, 83}, home{0, 71}, end{0, 79}, left{0, 75}, right{0, 77}, ins{0, 82},
    ctrl_left{0, 115}, ctrl_right{0, 116}, ctrl_end{0, 117}, up{0, 72}, page_up{0, 73}, f1{0, 59},
    shift_f1{0, 84}, alt_x{0, 45}, ctrl_up{0, 141}, alt_backspace{0, 14}, grey_left{0xE0, 75},
    alt_224{0xE0, 0}, alt_240{0xF0, 0}, ctrl_enter{10, 28}, ctrl_backspace{127, 14};

struct KeyCase {
  // Becomes part of the test's name, so it may hold letters, digits and underscores only, and must
  // be unique in the table.
  const char* name;
  Keys keys;  // Enter is added at the end
  std::string value;
  // A case that leaves this out demands silence, because the bells are compared in every case.
  int bells = 0;
};

class EditingKeyTest : public ConsoleTest, public ::testing::WithParamInterface<KeyCase> {};

// The value is what the prompt returns after parsing, so trailing blanks outside quotes are gone
// from it. The empty key queue at the end shows that no key in the sequence ended the reply before
// the added Enter did.
TEST_P(EditingKeyTest, GivesTheValue) {
  const KeyCase& c = GetParam();
  start();
  for (Key key : c.keys.keys) machine.press(key);
  machine.type("\r");
  EXPECT_EQ(ask("?"), c.value);
  EXPECT_EQ(machine.bells(), c.bells);
  EXPECT_EQ(machine.keys_waiting(), 0u);
}

// Typing overwrites unless insert mode is on, and positions count from 0. In "alpha beta" two
// Lefts go from 10 to 8, Ctrl-Left goes to 6 and a second one to 0. A tab after "abc" adds five
// blanks to reach 8, and one after eight bytes adds eight to reach 16. In left_switches_insert_off
// the cursor goes back from 2 to 1, so Z replaces Y instead of pushing it right. The literal
// ending in "\xe0\xf0" is split because a following b would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditingKeyTest,
    ::testing::Values(
        KeyCase{"del_under_cursor", typed("abc").press(home).press(del), "bc"},
        KeyCase{"del_at_end_does_nothing", typed("abc").press(del), "abc"},
        KeyCase{"esc_erases", typed("abc\x1b"), ""},
        KeyCase{"ctrl_u_erases_then_typing", typed("abc\x15xy"), "xy"},
        KeyCase{"ctrl_end_erases_to_end", typed("abcd").press(left).press(left).press(ctrl_end),
                "ab"},
        KeyCase{"ctrl_e_erases_to_end", typed("abcd\x0b\x05"), ""},
        KeyCase{"home_then_type_overwrites", typed("abc").press(home).type("X"), "Xbc"},
        KeyCase{"ctrl_k_home_ctrl_n_end", typed("abc\x0bX\x0eY"), "XbcY"},
        KeyCase{"left_at_start_does_nothing", typed("a").press(left).press(left).type("b"), "b"},
        KeyCase{"ctrl_bracket_left_ctrl_backslash_right", typed("abc\x1d\x1d\x1cX"), "abX"},
        KeyCase{"right_at_end_types_a_blank", typed("ab").press(right).type("c"), "ab c"},
        KeyCase{"right_blank_is_dropped_unquoted", typed("ab").press(right), "ab"},
        KeyCase{"right_blank_kept_in_quotes", typed("\"ab").press(right), "ab "},
        KeyCase{"right_at_limit_rings", typed(std::string(255, 'x')).press(right),
                std::string(255, 'x'), 1},
        KeyCase{"insert_moves_the_rest_right", typed("abcd").press(home).press(ins).type("XY"),
                "XYabcd"},
        KeyCase{"left_switches_insert_off",
                typed("abcd").press(home).press(ins).type("XY").press(left).type("Z"), "XZabcd"},
        KeyCase{"ctrl_r_switches_insert", typed("abcd\x0b\x12Z\x12Y"), "ZYbcd"},
        KeyCase{"insert_at_the_limit_rings",
                typed(std::string(255, 'x')).press(home).press(ins).type("y"),
                std::string(255, 'x'), 1},
        KeyCase{"tab_to_the_next_multiple_of_eight", typed("abc\t|"), "abc     |"},
        KeyCase{"tab_from_a_multiple_of_eight", typed("abcdefgh\t|"), "abcdefgh        |"},
        KeyCase{
            "ctrl_left_to_word_starts",
            typed("alpha beta").press(left).press(left).press(ctrl_left).press(ctrl_left).type("X"),
            "Xlpha beta"},
        KeyCase{"ctrl_left_from_inside_a_word",
                typed("alpha beta").press(left).press(left).press(ctrl_left).type("X"),
                "alpha Xeta"},
        KeyCase{"ctrl_right_to_the_next_word",
                typed("alpha beta").press(home).press(ctrl_right).type("X"), "alpha Xeta"},
        KeyCase{"ctrl_right_to_the_end", typed("alpha beta\x0b\x06\x06X"), "alpha betaX"},
        KeyCase{"words_are_letters_and_digits", typed("a1-b2").press(ctrl_left).type("X"), "a1-X2"},
        KeyCase{"bell_keys",
                typed("ab\x07\x0c\x1e\x1f").press(up).press(page_up).press(shift_f1).press(alt_x),
                "ab", 8},
        KeyCase{"function_and_dropped_keys_do_nothing",
                typed("ab").press(f1).press(ctrl_up).press(alt_backspace), "ab"},
        KeyCase{"alpha_and_identity_sign_without_scan_code_are_characters",
                typed("a").press(alt_224).press(alt_240).type("b"),
                "a\xe0\xf0"
                "b"},
        KeyCase{"ctrl_enter_and_ctrl_j_do_nothing", typed("ab").press(ctrl_enter).type("\n"), "ab"},
        KeyCase{"grey_cursor_key_of_the_enhanced_keyboard", typed("ab").press(grey_left).type("X"),
                "aX"},
        KeyCase{"control_bytes_without_function_are_characters",
                typed(std::string("\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a", 11)),
                std::string("\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a", 11)},
        KeyCase{"ctrl_backspace_is_a_character", typed("a").press(ctrl_backspace), "a\x7f"}),
    [](const ::testing::TestParamInfo<KeyCase>& test) { return std::string(test.param.name); });

TEST_F(ConsoleTest, ErasingBlanksTheCellsTheReplyCovered) {
  start();
  // The literal is split after the escape, since "\x1bab" would be read as one long hex number.
  machine.type(
      "hello world\x1b"
      "ab\r");
  EXPECT_EQ(ask(), "ab");
  // The value alone would be right even if "llo world" still stood on the screen, so the row is
  // checked as well.
  EXPECT_EQ(row(1), "Search for:ab");
}

// What each key leaves insert mode as, pressed with insert mode on and the
// cursor inside the reply.
TEST_F(ConsoleTest, EachKeyLeavesInsertModeAsTheKeyTableSays) {
  // These keys carry both a character and a scan code, while the table of editing keys above types
  // its control bytes with a scan code of 0.
  constexpr Key ctrl_e{5, 18}, ctrl_u{21, 22}, ctrl_k{11, 37}, ctrl_n{14, 49}, ctrl_bracket{29, 27},
      ctrl_backslash{28, 43}, ctrl_b{2, 48}, ctrl_f{6, 33}, ctrl_r{18, 19}, tab{9, 15},
      ctrl_t{20, 20}, ctrl_j{10, 36}, ctrl_g{7, 34}, f12{0, 134}, escape{27, 1}, backspace{8, 14},
      letter{'q', 16};
  struct Case {
    const char* name;
    Key key;
    // The flag as it stands once the whole prompt has ended. Enter leaves it alone, or no case
    // could expect true.
    bool insert_after;
  };
  const Case cases[] = {
      {"Del", del, true},
      {"Esc", escape, false},
      {"Ctrl-U", ctrl_u, false},
      {"Ctrl-End", ctrl_end, false},
      {"Ctrl-E", ctrl_e, false},
      {"Home", home, false},
      {"Ctrl-K", ctrl_k, false},
      {"End", end, false},
      {"Ctrl-N", ctrl_n, false},
      {"Left", left, false},
      {"Ctrl-]", ctrl_bracket, false},
      {"Right", right, false},
      {"Ctrl-\\", ctrl_backslash, false},
      {"Ctrl-Left", ctrl_left, false},
      {"Ctrl-B", ctrl_b, false},
      {"Ctrl-Right", ctrl_right, false},
      {"Ctrl-F", ctrl_f, false},
      {"Ins", ins, false},
      {"Ctrl-R", ctrl_r, false},
      {"Tab", tab, true},
      {"Ctrl-T", ctrl_t, true},
      {"Ctrl-J", ctrl_j, false},
      {"Ctrl-Enter", ctrl_enter, false},
      {"F1", f1, true},
      {"F12", f12, true},
      {"Up", up, true},
      {"Ctrl-G", ctrl_g, true},
      {"PgUp", page_up, true},
      {"Shift-F1", shift_f1, true},
      {"Alt-X", alt_x, true},
      {"Ctrl-Up", ctrl_up, true},
      {"Backspace", backspace, true},
      {"a character", letter, true},
  };
  start();
  for (const Case& c : cases) {
    machine.type("abcd");
    machine.press(left);
    machine.press(left);
    // Ins has to come after the two Lefts, because Left switches insert mode off. The cursor is
    // then on the "c" of "abcd" with insert mode on, and the Ins and Ctrl-R cases switch it off
    // again by toggling.
    machine.press(ins);
    machine.press(c.key);
    machine.type("\r");
    // The reply differs from key to key and is not looked at; the call is needed to make the
    // editor read the queued keys.
    ask();
    EXPECT_EQ(rt.console.insert_mode, c.insert_after) << c.name;
  }
}

// The first prompt ends with insert mode still on. At the second, 0x0b moves to the start and Z
// replaces the "a", giving "Zbc"; a mode carried over would give "Zabc".
TEST_F(ConsoleTest, InsertModeIsOffAtEveryPrompt) {
  start();
  machine.press(ins);
  machine.type("a\r");
  EXPECT_EQ(ask(), "a");
  machine.type("abc\x0bZ\r");
  EXPECT_EQ(ask(), "Zbc");
}

// Ctrl-T is a toggle that adds nothing to the reply: the first press brings the labels up on row
// 25 and the second takes them away. The labels start eight columns apart, so "2" is expected in
// column 9.
TEST_F(ConsoleTest, CtrlTShowsTheKeyLabelsAndClearScreenKeepsThem) {
  start();
  machine.type("\x14y\r");
  EXPECT_EQ(ask(), "y");
  EXPECT_EQ(row(25).substr(0, 10), "1       2 ");
  clear_screen(rt);
  EXPECT_EQ(row(25).substr(0, 10), "1       2 ");
  machine.type("\x14\r");
  ask();
  EXPECT_EQ(row(25), "");
}

// The keyboard is chosen before start(), as the fixture asks for all machine set-up. The result
// must match the grey key's case in the table: the cursor steps back onto "b" and X replaces it.
TEST_F(ConsoleTest, TheOlderKeyboardFunctionsSeeTheGreyKeysAsPlainOnes) {
  machine.set_enhanced_keyboard(false);
  start();
  machine.type("ab");
  machine.press(grey_left);
  machine.type("X\r");
  EXPECT_EQ(ask(), "aX");
}

}  // namespace
}  // namespace mirdax::runtime
