// What a real terminal does around the program: its window resized while
// the program runs, keys typed before the program took the terminal over,
// the cursor's look and the keypad mode it is left in, and characters of
// the code page typed in UTF-8.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "terminal/tmux_session.h"

namespace mirdax::terminal {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> kPrintfHits{
    "Found \"printf\" in: main.hc(7)",
    "Found \"printf\" in: report.hc(7)",
    "Found \"printf\" in: report.hc(9)",
    "Found \"printf\" in: parser~1.hc(12)",
};

constexpr int kSmallColumns = 30;
constexpr int kSmallRows = 4;

std::string clipped(std::string_view text) {
  return std::string(text.substr(0, kSmallColumns));
}

using WindowAndKeys = DemoTerminalTest;

// One dialogue: a search with hits, an answer that is asked again, a new
// search whose reply runs past the small window's right edge. With
// `resizing` the window is small from the first answer on and large again
// at the last question; the waits then look at what the small window shows.
void dialogue(TmuxSession& session, const ScratchDir& dir, bool resizing) {
  ASSERT_TRUE(session.start(dir));
  ASSERT_TRUE(session.wait_for_row(0, kSearchPrompt)) << shown(session.screen());
  session.type("printf");
  ASSERT_TRUE(session.wait_for_row(0, "Search for:printf")) << shown(session.screen());
  session.press("Enter");
  ASSERT_TRUE(session.wait_for_row(5, kRepeatPrompt)) << shown(session.screen());

  if (resizing) {
    // The cursor is on row 6: the window shows rows 3 to 6.
    session.resize(kSmallColumns, kSmallRows);
    ASSERT_TRUE(session.wait_for([](const Screen& s) {
      return s[0] == clipped(kPrintfHits[1]) && s[2] == clipped(kPrintfHits[3]) &&
             s[3] == kRepeatPrompt && s[4].empty();
    })) << shown(session.screen());
  }

  session.type("x");
  session.press("Enter");
  const std::string asked_again = std::string(kRepeatPrompt) + "x";
  ASSERT_TRUE(session.wait_for([&](const Screen& s) {
    return resizing ? s[2] == asked_again && s[3] == kRepeatPrompt && s[4].empty()
                    : s[5] == asked_again && s[6] == kRepeatPrompt;
  })) << shown(session.screen());

  session.type("y");
  session.press("Enter");
  ASSERT_TRUE(session.wait_for_row(1, "")) << shown(session.screen());
  ASSERT_TRUE(session.wait_for_row(0, kSearchPrompt)) << shown(session.screen());

  const std::string reply = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::string typed = std::string(kSearchPrompt) + reply;
  session.type(reply);
  ASSERT_TRUE(session.wait_for_row(0, resizing ? clipped(typed) : typed))
      << shown(session.screen());
  session.press("Enter");
  ASSERT_TRUE(session.wait_for_row(2, kRepeatPrompt)) << shown(session.screen());
  const std::string not_found = "\"" + reply + "\" not found";
  ASSERT_TRUE(session.wait_for_row(1, resizing ? clipped(not_found) : not_found))
      << shown(session.screen());

  if (resizing) {
    session.resize(kColumns, kRows);
    ASSERT_TRUE(session.wait_for_row(0, typed)) << shown(session.screen());
  }
}

TEST_F(WindowAndKeys, AfterResizesTheWindowShowsTheScreenAsWithout) {
  ScratchDir plain_dir;
  test_support::copy_demo(plain_dir);
  TmuxSession plain;
  ASSERT_NO_FATAL_FAILURE(dialogue(plain, plain_dir, false));
  ASSERT_NO_FATAL_FAILURE(dialogue(session_, dir_, true));
  const Screen expected = plain.screen();
  const Screen screen = session_.screen();
  for (int row = 0; row < kRows; ++row) {
    EXPECT_EQ(screen[row], expected[row]) << "row " << row << shown(screen);
  }
  EXPECT_EQ(session_.cursor(), plain.cursor());
  EXPECT_EQ(session_.cursor(), (Cursor{28, 2}));
}

// Answers typed while the terminal is still in its normal mode, each ended
// by Enter alone (CR, which that mode turns into LF): they answer the
// questions as if typed now.
TEST_F(WindowAndKeys, AnswersTypedBeforeStartUpEndWithEnter) {
  ASSERT_TRUE(session_.start(dir_, true));
  session_.type("printf");
  session_.press("Enter");
  session_.type("n");
  session_.press("Enter");
  // The normal mode echoes them: they are in its queue before mirdax starts.
  ASSERT_TRUE(session_.wait_for_row(1, "n")) << shown(session_.screen());
  session_.release();
  ASSERT_EQ(session_.wait_for_exit(), 0) << shown(session_.screen());
  const Screen screen = session_.screen();
  EXPECT_EQ(screen[0], "Search for:printf") << shown(screen);
  for (size_t i = 0; i < kPrintfHits.size(); ++i) EXPECT_EQ(screen[i + 1], kPrintfHits[i]);
  EXPECT_EQ(screen[5], std::string(kRepeatPrompt) + "n") << shown(screen);
  EXPECT_TRUE(is_sane(session_.settings_after_exit()));
}

// The bytes mirdax sends: keypad-transmit mode on first; a steady underline
// in overwrite mode and a steady block in insert mode; at the end the
// terminal's own cursor style and keypad mode.
TEST_F(WindowAndKeys, CursorLookAndKeypadModeReachTheTerminal) {
  const std::string bytes_file = dir_.at(".bytes");
  ASSERT_TRUE(session_.start(dir_, true));
  session_.record_output(bytes_file);
  session_.release();
  ASSERT_TRUE(session_.wait_for_row(0, kSearchPrompt)) << shown(session_.screen());
  session_.press("IC");
  session_.type("printf");
  session_.press("Enter");
  ASSERT_TRUE(session_.wait_for_row(5, kRepeatPrompt)) << shown(session_.screen());
  session_.type("n");
  session_.press("Enter");
  ASSERT_EQ(session_.wait_for_exit(), 0) << shown(session_.screen());

  const std::string keypad_on = "\x1b[?1h\x1b=";
  const std::string underline = "\x1b[4 q";
  const std::string block = "\x1b[2 q";
  const std::string leaving = "\x1b[2 q\x1b[?1l\x1b>";  // the entry's own style, keypad off
  std::string bytes;
  for (int tries = 0; tries < 250 && bytes.find(leaving) == std::string::npos; ++tries) {
    std::this_thread::sleep_for(20ms);
    bytes = dir_.read(".bytes").value_or("");
  }
  const size_t on = bytes.find(keypad_on);
  ASSERT_NE(on, std::string::npos);
  const size_t first_underline = bytes.find(underline, on);
  ASSERT_NE(first_underline, std::string::npos);
  const size_t insert_block = bytes.find(block, first_underline);
  ASSERT_NE(insert_block, std::string::npos);
  const size_t second_underline = bytes.find(underline, insert_block);
  ASSERT_NE(second_underline, std::string::npos);
  EXPECT_NE(bytes.find(leaving, second_underline), std::string::npos);
  EXPECT_EQ(bytes.find(keypad_on, on + 1), std::string::npos);
}

// Alpha and the identity sign, code page bytes 224 and 240, typed as
// characters of a UTF-8 terminal.
TEST_F(WindowAndKeys, AlphaAndIdentitySignAreTypedCharacters) {
  ASSERT_NO_FATAL_FAILURE(start_at_search_prompt());
  session_.type("\u03b1\u2261x");
  ASSERT_TRUE(session_.wait_for_row(0, "Search for:\u03b1\u2261x")) << shown(session_.screen());
  session_.press("Enter");
  ASSERT_TRUE(session_.wait_for_row(2, kRepeatPrompt)) << shown(session_.screen());
  EXPECT_EQ(session_.screen()[1], "\"\u03b1\u2261x\" not found");
}

}  // namespace
}  // namespace mirdax::terminal
