// Searches of the demo project typed into a real terminal: what the screen
// shows, where the cursor stands, and what the terminal is left as.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/tmux_session.h"

namespace mirdax::terminal {
namespace {

const std::vector<std::string> kPrintfHits{
    "Found \"printf\" in: main.hc(7)",
    "Found \"printf\" in: report.hc(7)",
    "Found \"printf\" in: report.hc(9)",
    "Found \"printf\" in: parser~1.hc(12)",
};

// Rows 1 to 4 hold the hits of printf.
::testing::AssertionResult shows_printf_hits(const Screen& screen) {
  for (size_t i = 0; i < kPrintfHits.size(); ++i) {
    if (screen[i + 1] != kPrintfHits[i]) {
      return ::testing::AssertionFailure() << "row " << i + 1 << shown(screen);
    }
  }
  return ::testing::AssertionSuccess();
}

using SearchDialogue = DemoTerminalTest;

TEST_F(SearchDialogue, OneSearchThenNoEndsWithTheLastScreenKept) {
  ASSERT_NO_FATAL_FAILURE(start_at_search_prompt());
  // The reply starts in the cell right after the colon; no alternate screen.
  EXPECT_EQ(session_.cursor(), (Cursor{11, 0}));
  EXPECT_EQ(session_.format("#{alternate_on}"), "0");

  session_.type("printf");
  ASSERT_TRUE(session_.wait_for_row(0, "Search for:printf")) << shown(session_.screen());
  EXPECT_EQ(session_.cursor(), (Cursor{17, 0}));
  session_.press("Enter");
  ASSERT_TRUE(session_.wait_for_row(5, kRepeatPrompt)) << shown(session_.screen());
  EXPECT_TRUE(shows_printf_hits(session_.screen()));
  EXPECT_EQ(session_.cursor(), (Cursor{28, 5}));

  session_.type("n");
  session_.press("Enter");
  ASSERT_EQ(session_.wait_for_exit(), 0) << shown(session_.screen());
  EXPECT_TRUE(is_sane(session_.settings_after_exit()));

  // The terminal keeps the last screen, and the cursor, visible again, at
  // the start of the row after the answer.
  const Screen last = session_.screen();
  EXPECT_EQ(last[0], "Search for:printf");
  EXPECT_TRUE(shows_printf_hits(last));
  EXPECT_EQ(last[5], std::string(kRepeatPrompt) + "n");
  for (int row = 6; row < kRows; ++row) EXPECT_EQ(last[row], "") << shown(last);
  EXPECT_EQ(session_.cursor(), (Cursor{0, 6}));
  EXPECT_EQ(session_.format("#{cursor_flag} #{alternate_on}"), "1 0");
}

TEST_F(SearchDialogue, OtherAnswersAskAgainBelowAndYesStartsOverOnTheTopRow) {
  ASSERT_NO_FATAL_FAILURE(start_at_search_prompt());
  ASSERT_NO_FATAL_FAILURE(search("printf", 5));

  // Neither y nor n: the question again on the next row, the rest kept.
  session_.type("x");
  session_.press("Enter");
  ASSERT_TRUE(session_.wait_for_row(6, kRepeatPrompt)) << shown(session_.screen());
  Screen screen = session_.screen();
  EXPECT_EQ(screen[5], std::string(kRepeatPrompt) + "x");
  EXPECT_TRUE(shows_printf_hits(screen));
  EXPECT_EQ(session_.cursor(), (Cursor{28, 6}));

  // y clears the screen and asks for the next text on the top row.
  session_.type("y");
  session_.press("Enter");
  ASSERT_TRUE(session_.wait_for([](const Screen& rows) {
    return rows[0] == kSearchPrompt && rows[1].empty() && rows[6].empty();
  })) << shown(session_.screen());
  screen = session_.screen();
  for (int row = 1; row < kRows; ++row) EXPECT_EQ(screen[row], "") << shown(screen);
  EXPECT_EQ(session_.cursor(), (Cursor{11, 0}));

  // The second search runs like the first; a capital N ends it.
  ASSERT_NO_FATAL_FAILURE(search("nowhere", 2));
  EXPECT_EQ(session_.screen()[1], "\"nowhere\" not found");
  session_.type("N");
  session_.press("Enter");
  EXPECT_EQ(session_.wait_for_exit(), 0) << shown(session_.screen());
  EXPECT_TRUE(is_sane(session_.settings_after_exit()));
}

// The editing keys as the terminal sends them: each step shows the reply
// and the cursor; Enter then searches the edited text.
TEST_F(SearchDialogue, EditingKeysCorrectTheReply) {
  ASSERT_NO_FATAL_FAILURE(start_at_search_prompt());
  struct Step {
    const char* keys;  // tmux key names, or text after "=" typed literally
    const char* row;   // the top row afterwards
    int cursor_x;
  };
  const Step steps[] = {
      {"=xprinfZ", "Search for:xprinfZ", 18},
      {"Home", "Search for:xprinfZ", 11},
      {"DC", "Search for:prinfZ", 11},  // Del takes the byte under the cursor
      {"End", "Search for:prinfZ", 17},
      {"Left", "Search for:prinfZ", 16},
      {"=q", "Search for:prinfq", 17},  // overwrite mode at the start
      {"BSpace", "Search for:prinf", 16},
      {"Left", "Search for:prinf", 15},
      {"IC", "Search for:prinf", 15},
      {"=t", "Search for:printf", 16},  // insert mode pushes the f right
      {"Right", "Search for:printf", 17},
  };
  for (const Step& step : steps) {
    const std::string keys = step.keys;
    if (keys[0] == '=') {
      session_.type(keys.substr(1));
    } else {
      session_.press(keys);
    }
    EXPECT_TRUE(session_.wait_for([&](const Screen& rows) {
      return rows[0] == step.row && session_.cursor().x == step.cursor_x;
    })) << keys
        << ": cursor " << session_.cursor().x << shown(session_.screen());
  }
  session_.press("Enter");
  ASSERT_TRUE(session_.wait_for_row(5, kRepeatPrompt)) << shown(session_.screen());
  EXPECT_TRUE(shows_printf_hits(session_.screen()));
}

}  // namespace
}  // namespace mirdax::terminal
