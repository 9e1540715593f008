// prompt_line on the keyboard: the prompt as given, the reply after it,
// refused replies, the reply's length limit, and the break keys.
#include <string>

#include "console_fixture.h"

namespace mirdax::runtime {
namespace {

constexpr platform::Key home_key{0, 71};
constexpr platform::Key end_key{0, 79};
constexpr platform::Key left_key{0, 75};
// Both parts are 0, so this key has neither a character nor a scan code to go by.
constexpr platform::Key ctrl_break{0, 0};

// The console's own cursor and the machine's must agree after Enter, and the cursor is hidden
// again once no prompt is waiting.
TEST_F(ConsoleTest, ReplyStandsRightAfterThePrompt) {
  start();
  machine.type("abc\r");
  EXPECT_EQ(ask(), "abc");
  EXPECT_EQ(row(1), "Search for:abc");
  EXPECT_EQ(cursor(), std::make_pair(2, 1));
  EXPECT_EQ(shown_cursor(), std::make_pair(2, 1));
  EXPECT_EQ(machine.cursor_shape(), platform::CursorShape::Hidden);
}

TEST_F(ConsoleTest, RefusedReplyIsAskedAgainAfterAnEmptyRow) {
  start();
  // The comma outside quotes makes two fields, which is refused. A single ask() covers both tries,
  // so the second reply has to be queued before the call.
  machine.type("a,b\rx\r");
  EXPECT_EQ(ask(), "x");
  EXPECT_EQ(row(1), "Search for:a,b");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), "Redo from start");
  EXPECT_EQ(row(4), "Search for:x");
  EXPECT_EQ(row(5), "");
}

TEST_F(ConsoleTest, OutOfStringSpaceIsShownAndTheQuestionAskedAgain) {
  start();
  // Leave the store too little room for the value "hello".
  ASSERT_GE(take_block(rt, string_space - 4), 0);
  // The second Enter answers the repeated question with an empty reply, which still fits in the
  // store that had no room for the five bytes of "hello".
  machine.type("hello\r\r");
  EXPECT_EQ(ask(), "");
  EXPECT_EQ(row(1), "Search for:hello");
  EXPECT_EQ(row(2), "");
  EXPECT_EQ(row(3), "Out of string space");
  EXPECT_EQ(row(4), "Redo from start");
  EXPECT_EQ(row(5), "Search for:");
}

// Enter is pressed with the cursor on the "b", yet nothing to its right is cut off and the output
// goes on at the start of the next row.
TEST_F(ConsoleTest, EnterInsideTheReplyReturnsAllOfIt) {
  start();
  machine.type("abc");
  machine.press(left_key);
  machine.press(left_key);
  machine.type("\r");
  EXPECT_EQ(ask(), "abc");
  EXPECT_EQ(cursor(), std::make_pair(2, 1));
}

// With nothing to the left of the cursor, Backspace acts like Del and takes the byte under it.
TEST_F(ConsoleTest, BackspaceAtTheStartDeletesTheFirstByte) {
  start();
  machine.type("abc");
  machine.press(home_key);
  machine.type("\b\r");
  EXPECT_EQ(ask(), "bc");
  EXPECT_EQ(row(1), "Search for:bc");
}

TEST_F(ConsoleTest, BackspaceTakesTheByteLeftOfTheCursor) {
  start();
  machine.type("abcd\b\b\bX\r");
  EXPECT_EQ(ask(), "aX");
  EXPECT_EQ(row(1), "Search for:aX");
}

// The limit is 255 bytes. The refused byte leaves the reply as it was, and Enter still ends it.
TEST_F(ConsoleTest, TheByteThatWouldPassTheLimitRingsTheBell) {
  start();
  machine.type(std::string(255, 'x'));
  machine.press(end_key);  // puts in what was gathered, so 'y' comes alone
  machine.type("y\r");
  EXPECT_EQ(ask(), std::string(255, 'x'));
  EXPECT_EQ(machine.bells(), 1);
}

// 250 and 7 make 257, past the limit of 255. The first five letters would have fitted, but the
// batch goes in whole or not at all, with one bell for all of it.
TEST_F(ConsoleTest, ABatchThatWouldPassTheLimitIsRefusedWhole) {
  start();
  machine.type(std::string(250, 'x'));
  machine.press(end_key);
  machine.type("abcdefg\r");
  EXPECT_EQ(ask(), std::string(250, 'x'));
  EXPECT_EQ(machine.bells(), 1);
}

// The "z" replaces a byte, so the length stays at 255 and the limit is not touched.
TEST_F(ConsoleTest, OverwritingAFullReplyIsAccepted) {
  start();
  machine.type(std::string(255, 'x'));
  machine.press(home_key);
  machine.type("z\r");
  EXPECT_EQ(ask(), "z" + std::string(254, 'x'));
  EXPECT_EQ(machine.bells(), 0);
}

// After the tenth cell the wrap is only pending, so Enter moves to row 2. Wrapping at once and
// then ending the line would leave row 2 empty and the cursor on row 3.
TEST_F(ConsoleTest, ReplyFillingTheRowLeavesNoEmptyRow) {
  machine.set_video_mode(10, 4);
  start();
  machine.type("abcdefgh\r");  // "P:" and eight bytes fill row 1
  EXPECT_EQ(ask("P:"), "abcdefgh");
  EXPECT_EQ(row(1), "P:abcdefgh");
  EXPECT_EQ(cursor(), std::make_pair(2, 1));
}

// The window is rows 1 to 3 of the four. The prompt starts on row 3 and "abcdefgh" fills it, so
// "ijkl" scrolls "one" away and the reply's start moves to row 2. Five Backspaces then cross back
// over the row end, and have to blank the cells where they are now.
TEST_F(ConsoleTest, ReplyPastTheWindowScrollsItAndIsEditedWhereItMoved) {
  machine.set_video_mode(10, 4);
  start();
  show("one");
  show("two");
  machine.type("abcdefghijkl\b\b\b\b\b\r");
  EXPECT_EQ(ask("P:"), "abcdefg");
  EXPECT_EQ(row(1), "two");
  EXPECT_EQ(row(2), "P:abcdefg");
  EXPECT_EQ(row(3), "");
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(cursor(), std::make_pair(3, 1));
}

TEST_F(ConsoleTest, ReplyLongerThanTheWholeWindowIsStillEditedRight) {
  machine.set_video_mode(4, 2);  // a window of one row of four cells
  start();
  machine.type("abcdefghijklmnopqrst");
  machine.press(home_key);
  // 0x12 switches insert mode on, so X and Y go in before the "a". Two Backspaces remove them, and
  // the third, at the start of the reply, deletes the "a" itself.
  machine.type("\x12XY\b\b\b\r");
  EXPECT_EQ(ask("P:"), "bcdefghijklmnopqrst");
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2), "");
}

// The ten characters fill row 1 exactly, so the first byte of the reply carries out the pending
// wrap.
TEST_F(ConsoleTest, PromptEndingInThePendingWrapStartsTheReplyOnTheNextRow) {
  machine.set_video_mode(10, 4);
  start();
  machine.type("ab\r");
  EXPECT_EQ(ask("0123456789"), "ab");
  EXPECT_EQ(row(1), "0123456789");
  EXPECT_EQ(row(2), "ab");
}

// Starting a prompt must not empty the key queue: the second answer is already waiting while the
// first question is being answered.
TEST_F(ConsoleTest, KeysTypedBeforeThePromptAnswerItInOrder) {
  start();
  machine.type("n\ry\r");
  EXPECT_EQ(ask("Search another string? (y,n)"), "n");
  EXPECT_EQ(ask("Search another string? (y,n)"), "y");
  EXPECT_EQ(row(1), "Search another string? (y,n)n");
}

// Home puts the cursor on the "a", but "*Break*" has to follow the end of the reply, not overwrite
// it. The keys typed after the break are thrown away.
TEST_F(ConsoleTest, CtrlCEndsWithBreakRightAfterTheReply) {
  start();
  machine.type("abc");
  machine.press(home_key);
  machine.type(
      "\x03"
      "more keys");
  try {
    ask();
    // Reached only if ask() returns normally. An exception of another type is not caught here and
    // fails the test too.
    FAIL() << "the break key did not end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.kind, EndKind::Break);
  }
  EXPECT_EQ(row(1), "Search for:abc*Break*");
  EXPECT_EQ(machine.keys_waiting(), 0u);
  EXPECT_EQ(machine.cursor_shape(), platform::CursorShape::Hidden);
}

// The key queue and the kind of end are checked for Ctrl-C above; here the exception and the same
// text on the screen are enough.
TEST_F(ConsoleTest, CtrlBreakEndsTheSameWay) {
  start();
  machine.type("abc");
  machine.press(ctrl_break);
  EXPECT_THROW(ask(), ProgramEnd);
  EXPECT_EQ(row(1), "Search for:abc*Break*");
}

// A reply that ends in the last column leaves the cursor in the pending
// wrap; "*Break*" must not land on the reply's last byte. On the bottom row
// of the window the wrap scrolls the window, as for any other output.
TEST_F(ConsoleTest, BreakAfterAReplyFillingItsRowGoesOnTheNextRow) {
  machine.set_video_mode(10, 4);
  start();
  machine.type("abcdefgh\x03");
  EXPECT_THROW(ask("P:"), ProgramEnd);
  EXPECT_EQ(row(1), "P:abcdefgh");
  EXPECT_EQ(row(2), "*Break*");
}

// Row 3 is the bottom of the window, so the pending wrap scrolls "one" out before "*Break*" is
// written, and row 4 below the window stays empty.
TEST_F(ConsoleTest, BreakAfterAReplyFillingTheBottomRowScrollsTheWindow) {
  machine.set_video_mode(10, 4);
  start();
  show("one");
  show("two");
  machine.type("abcdefgh\x03");
  EXPECT_THROW(ask("P:"), ProgramEnd);
  EXPECT_EQ(row(1), "two");
  EXPECT_EQ(row(2), "P:abcdefgh");
  EXPECT_EQ(row(3), "*Break*");
  EXPECT_EQ(row(4), "");
}

}  // namespace
}  // namespace mirdax::runtime
