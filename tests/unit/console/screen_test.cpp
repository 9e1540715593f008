// The screen model: pending wrap, scrolling of the window only, the byte
// table, and clear_screen.
#include <string>
#include <vector>

#include "console_fixture.h"

namespace mirdax::runtime {
namespace {

// Byte 80 leaves the wrap pending instead of moving the cursor, so the line end that follows goes
// down one row, not two. That puts "next" on row 2 and the cursor, given as row then column, on
// row 3.
TEST_F(ConsoleTest, LineOfExactlyTheWidthLeavesNoEmptyRow) {
  start();
  show(std::string(80, 'a'));
  show("next");
  EXPECT_EQ(row(1), std::string(80, 'a'));
  EXPECT_EQ(row(2), "next");
  EXPECT_EQ(cursor(), std::make_pair(3, 1));
}

// Byte 81 is what carries out the pending wrap: "b" goes to row 2, and its line end takes the
// cursor to row 3.
TEST_F(ConsoleTest, LineOneLongerThanTheWidthPutsItsLastByteAlone) {
  start();
  show(std::string(80, 'a') + "b");
  EXPECT_EQ(row(1), std::string(80, 'a'));
  EXPECT_EQ(row(2), "b");
  EXPECT_EQ(cursor(), std::make_pair(3, 1));
  EXPECT_EQ(shown_cursor(), std::make_pair(3, 1));
}

TEST_F(ConsoleTest, LineThatFitsIsOneVideoRunAndControlBytesAreNot) {
  start();
  int before = machine.run_writes();
  show("a line that fits");
  EXPECT_EQ(machine.run_writes(), before + 1);
  show("a\tb");
  // The tab keeps this line from being written as one run, so the count stays where the first line
  // left it.
  EXPECT_EQ(machine.run_writes(), before + 1);
  // From column 2 the tab fills columns 2 to 8 with seven blanks, and "b" lands in column 9.
  EXPECT_EQ(row(2), "a       b");
  show("12345678\tb");  // from a tab stop, a whole tab of blanks
  EXPECT_EQ(row(3), "12345678        b");
}

TEST_F(ConsoleTest, ScrollingMovesOnlyTheWindow) {
  machine.set_video_mode(20, 5);
  start();
  for (int i = 1; i <= 6; ++i) show("line " + std::to_string(i));
  EXPECT_EQ(row(1), "line 4");
  EXPECT_EQ(row(3), "line 6");
  EXPECT_EQ(row(4), "");
  EXPECT_EQ(row(5), "");
  EXPECT_EQ(cursor(), std::make_pair(4, 1));
}

TEST_F(ConsoleTest, ScrollingLeavesTheKeyLabelsInPlace) {
  start();
  rt.console.key_labels_shown = true;
  clear_screen(rt);
  const std::string labels = row(25);
  // Labels start every 8 columns, so the tenth begins at index 9 * 8 = 72.
  EXPECT_EQ(labels.substr(0, 18), "1       2       3 ");
  EXPECT_EQ(labels.substr(72), "10");
  // Thirty lines are more than the 24 rows above the labels, so the window must scroll.
  for (int i = 0; i < 30; ++i) show("x");
  EXPECT_EQ(row(25), labels);
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(23), "x");
}

TEST_F(ConsoleTest, ClearScreenBlanksEveryRowAndHomesTheHiddenCursor) {
  start();
  for (int i = 0; i < 5; ++i) show("text");
  // This cell is written straight to the machine, so the clear has to blank more than what the
  // console itself printed.
  machine.write_cell(24, 3, 'Z', 7);
  clear_screen(rt);
  // 24 separators and nothing else mean 25 empty rows.
  EXPECT_EQ(machine.screen_text(), std::string(24, '\n'));
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
  EXPECT_EQ(shown_cursor(), std::make_pair(1, 1));
  EXPECT_EQ(machine.cursor_shape(), platform::CursorShape::Hidden);
}

// The control bytes of the byte table, on a screen of 10 by 4 (window rows
// 1 to 3).
struct ByteCase {
  // Becomes part of the gtest test name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string text;
  std::vector<std::string> rows;  // rows 1 to 3 afterwards
  int bells;
};

class ByteTableTest : public ConsoleTest, public ::testing::WithParamInterface<ByteCase> {};

TEST_P(ByteTableTest, ShowsAsTheTableSays) {
  const ByteCase& c = GetParam();
  machine.set_video_mode(10, 4);
  start();
  print_line(rt, ByteString(c.text.data(), static_cast<int16_t>(c.text.size())));
  EXPECT_EQ((std::vector<std::string>{row(1), row(2), row(3)}), c.rows);
  EXPECT_EQ(machine.bells(), c.bells);
}

// Each text is followed by print_line's own line end, which scrolls only from row 3. In "left",
// the cursor goes from column 4 back to column 2, so X replaces "b". In "left_to_row_above", it
// goes from row 2, column 1 to row 1, column 10.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ByteTableTest,
    ::testing::Values(
        ByteCase{"bell", "a\ab", {"ab", "", ""}, 1},
        ByteCase{"tab", "a\tb", {"a       b", "", ""}, 0},
        ByteCase{"carriage_return", "a\rb", {"a", "b", ""}, 0},
        ByteCase{"line_feed", "a\nb", {"a", "b", ""}, 0},
        ByteCase{"home", "abc\vX", {"Xbc", "", ""}, 0},
        ByteCase{"clear", "abc\fX", {"X", "", ""}, 0},
        ByteCase{"left", "abc\x1d\x1dX", {"aXc", "", ""}, 0},
        ByteCase{"left_stays_at_home", "\x1dX", {"X", "", ""}, 0},
        ByteCase{"left_to_row_above", "\n\x1dX", {"         X", "", ""}, 0},
        ByteCase{"right_from_pending_wrap", "0123456789\x1cX", {"0123456789", "X", ""}, 0},
        ByteCase{"up_stays_on_row_one", "\x1eX", {"X", "", ""}, 0},
        // X lands on row 3; the line end then scrolls it up.
        ByteCase{"down_stays_in_window", "\x1f\x1f\x1f\x1fX", {"", "X", ""}, 0},
        ByteCase{"byte_without_function", std::string("a\x01\x1b", 3), {"a\x01\x1b", "", ""}, 0}),
    [](const ::testing::TestParamInfo<ByteCase>& test) { return std::string(test.param.name); });

TEST_F(ConsoleTest, LongTextStartsANewRowWhenTheCursorIsNotInColumnOne) {
  start();
  rt.console.column = 75;
  show("123456");  // fits in columns 75 to 80
  EXPECT_EQ(row(1).substr(74), "123456");
  // The cursor is now on row 2. Seven bytes from column 75 would need column 81, so the text
  // starts on row 3 instead.
  rt.console.column = 75;
  show("1234567");
  EXPECT_EQ(row(3), "1234567");
}

TEST_F(ConsoleTest, PrintLineReleasesAResultArgument) {
  start();
  show("released");
  for (const StringSlot& slot : rt.strings.slots) EXPECT_FALSE(slot.in_use);
}

}  // namespace
}  // namespace mirdax::runtime
