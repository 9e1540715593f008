// The endings that pause for a key in a real terminal: the break key typed
// or sent as a signal, and an error report.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>
#include <string>

#include "terminal/tmux_session.h"

namespace mirdax::terminal {
namespace {

using Endings = TerminalTest;

TEST_F(Endings, CtrlCAtTheSearchPromptBreaksRightAfterTheReply) {
  test_support::copy_demo(dir_);
  ASSERT_NO_FATAL_FAILURE(start_at_search_prompt());
  session_.type("abc");
  ASSERT_TRUE(session_.wait_for_row(0, "Search for:abc")) << shown(session_.screen());
  session_.press("C-c");

  ASSERT_TRUE(session_.wait_for_row(1, kPause)) << shown(session_.screen());
  Screen screen = session_.screen();
  EXPECT_EQ(screen[0], "Search for:abc*Break*");
  ASSERT_NO_FATAL_FAILURE(answer_pause_and_expect_clean_exit());

  // The key is not echoed; the pause ends its row.
  screen = session_.screen();
  EXPECT_EQ(screen[1], kPause);
  EXPECT_EQ(screen[2], "") << shown(screen);
  EXPECT_EQ(session_.cursor(), (Cursor{0, 2}));
  // The search text was never accepted, so no search began.
  EXPECT_FALSE(dir_.read("mirdax.txt").has_value());
}

// SIGINT from outside is the Ctrl-Break key: at the repeat question, with
// the cursor moved back into the reply, "*Break*" still follows the reply.
TEST_F(Endings, InterruptSignalAtTheRepeatQuestionActsAsCtrlBreak) {
  test_support::copy_demo(dir_);
  ASSERT_NO_FATAL_FAILURE(start_at_search_prompt());
  ASSERT_NO_FATAL_FAILURE(search("printf", 5));
  session_.type("yes");
  session_.press("Home");
  ASSERT_TRUE(session_.wait_for([&](const Screen& rows) {
    return rows[5] == std::string(kRepeatPrompt) + "yes" && session_.cursor() == Cursor{28, 5};
  })) << shown(session_.screen());

  const pid_t pid = session_.program_pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGINT), 0);
  ASSERT_TRUE(session_.wait_for_row(6, kPause)) << shown(session_.screen());
  EXPECT_EQ(session_.screen()[5], std::string(kRepeatPrompt) + "yes*Break*");
  ASSERT_NO_FATAL_FAILURE(answer_pause_and_expect_clean_exit());
  EXPECT_EQ(session_.cursor(), (Cursor{0, 7}));

  // The search before had ended, so its log group is complete.
  const std::string log = dir_.read("mirdax.txt").value_or("");
  const std::string footer = "End of search for: printf\r\n" + std::string(54, '-') + "\r\n\r\n";
  EXPECT_TRUE(log.size() >= footer.size() && log.ends_with(footer)) << log;
}

TEST_F(Endings, MissingProjectListReportsTheErrorAndPauses) {
  ASSERT_NO_FATAL_FAILURE(start_at_search_prompt());
  session_.type("x");
  session_.press("Enter");

  // The reply's newline, then CR LF, the report and CR LF, then the pause's
  // own CR LF: an empty row on each side of the report.
  ASSERT_TRUE(session_.wait_for_row(4, kPause)) << shown(session_.screen());
  Screen screen = session_.screen();
  EXPECT_EQ(screen[0], "Search for:x");
  EXPECT_EQ(screen[1], "");
  EXPECT_TRUE(std::regex_match(
      screen[2],
      std::regex("File not found in module MIRDAX   at address [0-9A-F]{4}:[0-9A-F]{4}")))
      << shown(screen);
  EXPECT_EQ(screen[3], "");
  ASSERT_NO_FATAL_FAILURE(answer_pause_and_expect_clean_exit());
  EXPECT_EQ(session_.cursor(), (Cursor{0, 5}));
  EXPECT_EQ(session_.screen(), screen);
}

}  // namespace
}  // namespace mirdax::terminal
