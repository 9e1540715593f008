// Bytes that a terminal would take as controls reach it only as glyphs:
// the screen shows what the tool wrote and nothing else changes.
#include <gtest/gtest.h>

#include <string>

#include "terminal/tmux_session.h"

namespace mirdax::terminal {
namespace {

using ScreenBytes = TerminalTest;

// The name bytes 9B 7F 90 9D as their code page 437 glyphs: cent sign,
// house, E acute, yen sign.
const std::string kOddName = "\x9b\x7f\x90\x9d.hc";
const std::string kOddNameShown = "\u00a2\u2302\u00c9\u00a5.hc";

TEST_F(ScreenBytes, ControlBytesInFilesAndRepliesNeverReachTheTerminalRaw) {
  // Matching source lines full of terminal controls (clear, reset, a title,
  // shift-out, the bell), and an entry whose name holds DEL and bytes that
  // are C1 controls in Latin-1.
  dir_.write("progs.src", "ctl.hc\r\n" + kOddName + "\r\n");
  dir_.write("ctl.hc",
             "key one\x1b[2J\x1b"
             "c\x07\r\n"
             "\x0e key two \x1b]2;pwned\x07\r\n");
  dir_.write(kOddName, "the key\r\n");
  ASSERT_NO_FATAL_FAILURE(start_at_search_prompt());
  const std::string title = session_.format("#{pane_title}");

  ASSERT_NO_FATAL_FAILURE(search("key", 4));
  Screen screen = session_.screen();
  EXPECT_EQ(screen[0], "Search for:key");
  EXPECT_EQ(screen[1], "Found \"key\" in: ctl.hc(1)");
  EXPECT_EQ(screen[2], "Found \"key\" in: ctl.hc(2)");
  EXPECT_EQ(screen[3], "Found \"key\" in: " + kOddNameShown + "(1)") << shown(screen);
  EXPECT_EQ(session_.cursor(), (Cursor{28, 4}));
  EXPECT_EQ(session_.format("#{pane_title}"), title);

  // Typed control characters go into the reply and are shown, in the echo
  // and in the not-found line, as glyphs: smiley, sun, up arrow, bar.
  session_.type("y");
  session_.press("Enter");
  ASSERT_TRUE(session_.wait_for_row(1, "")) << shown(session_.screen());
  ASSERT_TRUE(session_.wait_for_row(0, kSearchPrompt)) << shown(session_.screen());
  session_.type("a");
  for (const char* key : {"C-a", "C-o", "C-x", "C-v"}) session_.press(key);
  session_.type("b");
  const std::string glyphs = "a\u263a\u263c\u2191\u25acb";
  ASSERT_TRUE(session_.wait_for_row(0, std::string(kSearchPrompt) + glyphs))
      << shown(session_.screen());
  EXPECT_EQ(session_.cursor(), (Cursor{17, 0}));
  session_.press("Enter");
  ASSERT_TRUE(session_.wait_for_row(2, kRepeatPrompt)) << shown(session_.screen());
  screen = session_.screen();
  EXPECT_EQ(screen[1], "\"" + glyphs + "\" not found");
  for (int row = 3; row < kRows; ++row) EXPECT_EQ(screen[row], "") << shown(screen);
  EXPECT_EQ(session_.cursor(), (Cursor{28, 2}));
}

}  // namespace
}  // namespace mirdax::terminal
