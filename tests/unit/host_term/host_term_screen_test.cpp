// The host terminal with no terminal behind it: the in-memory screen that
// the video calls and the teletype work on, and a keyboard nobody types on.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "platform/host/term/host_terminal.h"

namespace mirdax::platform::host {
namespace {

std::string row_of(const HostTerminal& t, int row) {
  std::string text = t.screen().row_text(row);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

void type_out(HostTerminal& t, const std::string& bytes) {
  for (char c : bytes) t.teletype(static_cast<uint8_t>(c));
}

struct InMemoryScreen : ::testing::Test {
  HostTerminal terminal{HostTerminal::InMemory{}};
};

TEST_F(InMemoryScreen, IsAnUnseen80By25Screen) {
  EXPECT_FALSE(terminal.has_terminal());
  EXPECT_EQ(terminal.video_mode().columns, 80);
  EXPECT_EQ(terminal.video_mode().rows, 25);
  EXPECT_TRUE(terminal.enhanced_keyboard());
  for (int r = 0; r < 25; ++r) EXPECT_EQ(row_of(terminal, r), "");
}

TEST_F(InMemoryScreen, RunsAndCellsGoIntoTheRowAndTheCursorFollowsARun) {
  std::vector<uint8_t> run = {'H', 'i', 1, 0xDB};
  terminal.write_run(2, 10, run, 0x70);
  EXPECT_EQ(row_of(terminal, 2), std::string(10, ' ') + "Hi\x01\xdb");
  EXPECT_EQ(terminal.screen().cell(2, 12).attribute, 0x70);
  EXPECT_EQ(terminal.screen().cursor_row(), 2);
  EXPECT_EQ(terminal.screen().cursor_column(), 14);

  // A run that ends in the last column leaves the cursor just beyond it.
  terminal.write_run(3, 78, std::vector<uint8_t>{'y', 'z'}, 7);
  EXPECT_EQ(terminal.screen().cursor_column(), 80);

  // write_cell leaves the cursor alone; cells off the screen are ignored.
  terminal.set_cursor(0, 0);
  terminal.write_cell(4, 0, '*', 7);
  terminal.write_cell(25, 0, '!', 7);
  terminal.write_cell(0, 80, '!', 7);
  terminal.write_cell(-1, 3, '!', 7);
  EXPECT_EQ(row_of(terminal, 4), "*");
  EXPECT_EQ(terminal.screen().cursor_column(), 0);
  for (int r = 0; r < 25; ++r)
    EXPECT_EQ(terminal.screen().row_text(r).find('!'), std::string::npos);
}

TEST_F(InMemoryScreen, ScrollingABlock) {
  for (int r = 0; r < 25; ++r) terminal.write_cell(r, 0, static_cast<uint8_t>('a' + r), 7);
  terminal.scroll_up(0, 23, 1, 7);
  EXPECT_EQ(row_of(terminal, 0), "b");
  EXPECT_EQ(row_of(terminal, 22), "x");
  EXPECT_EQ(row_of(terminal, 23), "");
  EXPECT_EQ(row_of(terminal, 24), "y");  // outside the block: untouched

  terminal.scroll_up(5, 7, 0, 0x1F);  // zero lines blanks the block
  EXPECT_EQ(row_of(terminal, 5), "");
  EXPECT_EQ(terminal.screen().cell(6, 40).attribute, 0x1F);
  EXPECT_EQ(row_of(terminal, 8), "j");

  terminal.scroll_up(10, 11, 5, 7);  // more lines than the block holds
  EXPECT_EQ(row_of(terminal, 10), "");
  EXPECT_EQ(row_of(terminal, 11), "");
  EXPECT_EQ(row_of(terminal, 12), "n");
}

TEST_F(InMemoryScreen, TeletypeControlBytes) {
  type_out(terminal, "abc\rX\nY");
  EXPECT_EQ(row_of(terminal, 0), "Xbc");
  EXPECT_EQ(row_of(terminal, 1), " Y");
  type_out(terminal, "\b\bZ");  // back one column each, no erasing
  EXPECT_EQ(row_of(terminal, 1), "ZY");
  type_out(terminal, "\r\b\b");  // never before column 0
  EXPECT_EQ(terminal.screen().cursor_column(), 0);
  type_out(terminal, "\a");  // the bell: nothing on the screen, no move
  EXPECT_EQ(row_of(terminal, 1), "ZY");
  EXPECT_EQ(terminal.screen().cursor_column(), 0);
  // Bytes without a teletype function are glyphs.
  type_out(terminal, std::string("\x01\x1b\t", 3));
  EXPECT_EQ(row_of(terminal, 1), "\x01\x1b\t");
}

TEST_F(InMemoryScreen, TeletypeWrapsAndScrollsTheWholeScreen) {
  terminal.write_cell(24, 0, 'q', 0x1E);
  terminal.set_cursor(24, 78);
  type_out(terminal, "12");  // fills the last row; the wrap scrolls
  EXPECT_EQ(row_of(terminal, 23), std::string("q") + std::string(77, ' ') + "12");
  EXPECT_EQ(row_of(terminal, 24), "");
  EXPECT_EQ(terminal.screen().cursor_row(), 24);
  EXPECT_EQ(terminal.screen().cursor_column(), 0);
  // The teletype keeps the colour a cell already has.
  EXPECT_EQ(terminal.screen().cell(23, 0).attribute, 0x1E);
  type_out(terminal, "\n");
  EXPECT_EQ(row_of(terminal, 22), std::string("q") + std::string(77, ' ') + "12");
}

TEST_F(InMemoryScreen, TeletypeAfterARunThatFilledTheRow) {
  terminal.write_run(5, 76, std::vector<uint8_t>{'w', 'x', 'y', 'z'}, 7);
  type_out(terminal, "!");
  EXPECT_EQ(row_of(terminal, 6), "!");
}

TEST_F(InMemoryScreen, NobodyTypesSoAKeyReadIsCtrlBreak) {
  EXPECT_EQ(terminal.peek_key(true), std::nullopt);
  EXPECT_EQ(terminal.read_key(true), (Key{0, 0}));
  EXPECT_EQ(terminal.read_key(false), (Key{0, 0}));
}

TEST_F(InMemoryScreen, SigintQueuesCtrlBreakAndDoesNotEndTheProgram) {
  ASSERT_EQ(raise(SIGINT), 0);
  ASSERT_EQ(raise(SIGINT), 0);
  EXPECT_EQ(terminal.peek_key(true), (Key{0, 0}));
  EXPECT_EQ(terminal.read_key(true), (Key{0, 0}));
  EXPECT_EQ(terminal.peek_key(true), (Key{0, 0}));
  terminal.flush_typeahead();
  EXPECT_EQ(terminal.peek_key(true), std::nullopt);
  ASSERT_EQ(raise(SIGINT), 0);
  terminal.flush_typeahead();  // a break already signalled is type-ahead too
  EXPECT_EQ(terminal.peek_key(true), std::nullopt);
}

TEST(HostTerminalSignals, SigintHandlingEndsWithTheTerminal) {
  struct sigaction before = {};
  sigaction(SIGINT, nullptr, &before);
  {
    HostTerminal terminal{HostTerminal::InMemory{}};
    struct sigaction during = {};
    sigaction(SIGINT, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  struct sigaction after = {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace mirdax::platform::host
