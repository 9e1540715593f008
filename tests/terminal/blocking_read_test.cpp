// A search that waits on a slow character device (a named pipe as an entry,
// whose writer has written nothing yet): the screen is up to date while it
// waits, with the hits so far and the cursor hidden.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "terminal/tmux_session.h"

namespace mirdax::terminal {
namespace {

TEST_F(TerminalTest, WaitingOnADeviceShowsTheHitsSoFarWithTheCursorHidden) {
  test_support::copy_demo(dir_);
  const std::string list = dir_.read("progs.src").value_or("");
  dir_.write("progs.src", list + "wait.hc\r\n");
  ASSERT_EQ(mkfifo(dir_.at("wait.hc").c_str(), 0666), 0);
  // Held open for writing, so the reader waits for bytes rather than ends.
  const int writer = open(dir_.at("wait.hc").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);

  ASSERT_NO_FATAL_FAILURE(start_at_search_prompt());
  session_.type("printf");
  session_.press("Enter");
  ASSERT_TRUE(session_.wait_for_row(4, "Found \"printf\" in: parser~1.hc(12)"))
      << shown(session_.screen());
  EXPECT_TRUE(session_.wait_for([&](const Screen&) {
    return session_.format("#{cursor_flag}") == "0";
  })) << "the cursor shows while the search waits";
  EXPECT_EQ(session_.screen()[0], "Search for:printf");

  // The device delivers a line and ends; the search goes on to its end.
  ASSERT_EQ(write(writer, "printf\r\n", 8), 8);
  close(writer);
  ASSERT_TRUE(session_.wait_for_row(6, kRepeatPrompt)) << shown(session_.screen());
  EXPECT_EQ(session_.screen()[5], "Found \"printf\" in: wait.hc(1)");
  session_.type("n");
  session_.press("Enter");
  EXPECT_EQ(session_.wait_for_exit(), 0);
}

}  // namespace
}  // namespace mirdax::terminal
