// The simulated screen: video calls, the teletype of direct console output,
// and coordinates off the screen.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_machine.h"

namespace mirdax::platform::sim {
namespace {

// Drives the simulated screen through direct console output and through video calls, then reads
// back rows, attributes and the cursor. Small video modes keep the expected text short and bring
// wrapping, scrolling and clipping within a few characters.
std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

void show(SimMachine& machine, std::string_view text) {
  for (char c : text) machine.console_output(static_cast<uint8_t>(c));
}

TEST(SimScreen, StartsBlankInTextColour) {
  SimMachine machine;
  EXPECT_EQ(machine.video_mode().columns, 80);
  EXPECT_EQ(machine.video_mode().rows, 25);
  EXPECT_EQ(machine.row_text(24), std::string(80, ' '));
  EXPECT_EQ(machine.attribute_at(24, 79), 7);
  // Trailing blanks are dropped from each row, and the 25 rows are joined by 24 line breaks.
  EXPECT_EQ(machine.screen_text(), std::string(24, '\n'));
}

TEST(SimScreen, TeletypeControlsAndWrap) {
  SimMachine machine;
  machine.set_video_mode(10, 3);
  // Two backspaces go from column 3 to 1 without erasing, so X replaces b; after CR, Z replaces a.
  // The bell does not move the cursor.
  show(machine, "abc\b\bX\rZ\a\n");
  EXPECT_EQ(machine.row_text(0), "ZXc       ");
  EXPECT_EQ(machine.bells(), 1);
  EXPECT_EQ(machine.cursor_row(), 1);
  EXPECT_EQ(machine.cursor_column(), 1) << "LF keeps the column";
  show(machine, "\r0123456789");
  EXPECT_EQ(machine.cursor_row(), 2);
  EXPECT_EQ(machine.cursor_column(), 0) << "the last column wraps at once";
  show(machine, "\b");
  EXPECT_EQ(machine.cursor_column(), 0) << "backspace stops at column 0";
  EXPECT_EQ(machine.console_text(), "abc\b\bX\rZ\a\n\r0123456789\b");
}

TEST(SimScreen, LineFeedOnBottomRowScrollsWholeScreen) {
  SimMachine machine;
  machine.set_video_mode(4, 3);
  machine.write_cell(0, 0, 'T', 0x70);
  // "bot" starts on the last row, 2, and the line feed after it scrolls everything up one row. T
  // leaves the screen, and the new bottom row has attribute 7, not T's 0x70.
  show(machine, "\r\n\r\nbot\r\n");
  EXPECT_EQ(machine.screen_text(), "\nbot\n");
  EXPECT_EQ(machine.attribute_at(2, 0), 7);
  EXPECT_EQ(machine.cursor_row(), 2);
}

TEST(SimScreen, WriteRunLeavesCursorAfterTheRun) {
  SimMachine machine;
  machine.set_video_mode(8, 2);
  machine.write_run(1, 3, bytes_of("hello"), 0x1F);
  EXPECT_EQ(machine.row_text(1), "   hello");
  EXPECT_EQ(machine.attribute_at(1, 7), 0x1F);
  EXPECT_EQ(machine.cursor_row(), 1);
  EXPECT_EQ(machine.cursor_column(), 8) << "one past the last column, as given";
  machine.write_run(0, 6, bytes_of("xyz"), 7);  // clipped at the row's end
  EXPECT_EQ(machine.row_text(0), "      xy");
  EXPECT_EQ(machine.run_writes(), 2);
  machine.write_cell(0, 0, 'c', 7);
  // The clipped run still moved the cursor by its full length: 6 + 3 = 9.
  EXPECT_EQ(machine.cursor_column(), 9) << "write_cell leaves the cursor";
}

TEST(SimScreen, ScrollUpMovesOrBlanksABlock) {
  SimMachine machine;
  machine.set_video_mode(2, 4);
  for (int row = 0; row < 4; ++row) machine.write_cell(row, 0, static_cast<uint8_t>('a' + row), 7);
  // Within rows 1 and 2, c moves up over b and the row set free is blanked with 0x30; rows 0 and 3
  // stay.
  machine.scroll_up(1, 2, 1, 0x30);
  EXPECT_EQ(machine.screen_text(), "a\nc\n\nd");
  EXPECT_EQ(machine.attribute_at(2, 1), 0x30);
  // A count of 0 blanks the whole block instead of moving it.
  machine.scroll_up(0, 3, 0, 7);
  EXPECT_EQ(machine.screen_text(), "\n\n\n");
}

TEST(SimScreen, OffScreenCoordinatesAreHarmless) {
  SimMachine machine;
  machine.set_video_mode(4, 2);
  machine.write_cell(-1, 0, 'x', 7);
  machine.write_cell(2, 0, 'x', 7);
  machine.write_cell(0, 4, 'x', 7);
  machine.write_run(5, -2, bytes_of("abc"), 7);
  machine.write_run(0, -2, bytes_of("abc"), 7);
  machine.scroll_up(-5, 99, 1, 7);
  machine.scroll_up(3, 1, 1, 7);
  EXPECT_EQ(machine.row_text(-1), "");
  EXPECT_EQ(machine.attribute_at(9, 9), 0);
  machine.set_cursor(40, 90);
  // The z is written in column 3 of the bottom row, and its wrap scrolls the screen, so it is
  // found on row 0.
  show(machine, "\bz");
  // Brought back to the last row and column, z fills the last cell and wraps.
  EXPECT_EQ(machine.screen_text(), "   z\n");
  EXPECT_EQ(machine.cursor_row(), 1);
  EXPECT_EQ(machine.cursor_column(), 0);
}

}  // namespace
}  // namespace mirdax::platform::sim
