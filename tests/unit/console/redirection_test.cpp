// The dialogue with standard input or standard output redirected.
#include <string>

#include "console_fixture.h"

namespace mirdax::runtime {
namespace {

TEST_F(ConsoleTest, RedirectedInputBytesHaveTheMeaningsOfTypedKeys) {
  redirect_input("a\nb\r\"c\td\r wxyz\x1bok\r abc\b\r");
  start();
  EXPECT_EQ(ask(), "ab");        // LF does nothing, CR ends
  EXPECT_EQ(ask(), "c      d");  // Tab types blanks up to index 8
  EXPECT_EQ(ask(), "ok");        // Esc erases
  EXPECT_EQ(ask(), "ab");        // 8 is Backspace
  EXPECT_EQ(row(1), "Search for:ab");
  EXPECT_EQ(row(2), "Search for:\"c      d");
}

TEST_F(ConsoleTest, RedirectedInputIgnoresTheKeyboard) {
  redirect_input("ok\r");
  start();
  machine.type("\x03");
  EXPECT_EQ(ask(), "ok");
  EXPECT_EQ(machine.keys_waiting(), 1u);
}

TEST_F(ConsoleTest, RedirectedInputEndingInsideAReplyRaisesInputPastEnd) {
  redirect_input("first\rabc");
  start();
  EXPECT_EQ(ask(), "first");
  try {
    ask();
    FAIL() << "no error at the end of standard input";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.error, RunError::InputPastEndOfFile);
  }
  EXPECT_EQ(row(2), "Search for:abc");
  EXPECT_EQ(machine.output(), "");
}

TEST_F(ConsoleTest, RedirectedInputGathersItsCharactersInBatches) {
  // 240 characters go in; the next three batches of 16 would pass 255 and
  // are refused whole; the last 12 fit.
  redirect_input(std::string(300, 'x') + "\r");
  start();
  EXPECT_EQ(ask(), std::string(252, 'x'));
  EXPECT_EQ(machine.bells(), 3);
}

TEST_F(ConsoleTest, RedirectedOutputGetsThePromptTheReplyAndTheLines) {
  redirect_output();
  start();
  machine.type("a,b\rabc\r");
  EXPECT_EQ(ask(), "abc");
  show("match line");
  EXPECT_EQ(machine.output(),
            "Search for:a,b\r\n\r\nRedo from start\r\nSearch for:abc\r\nmatch line\r\n");
  // The screen keeps only the echo of what was typed, a row for each reply.
  EXPECT_EQ(row(1), "a,b");
  EXPECT_EQ(row(2), "abc");
  EXPECT_EQ(row(3), "");
}

TEST_F(ConsoleTest, RedirectedOutputIsWrittenByteByByte) {
  redirect_output();
  start();
  int writes = machine.calls(platform::sim::Call::Write);
  show("abc");
  EXPECT_EQ(machine.calls(platform::sim::Call::Write), writes + 5);
  EXPECT_EQ(machine.output(), "abc\r\n");
}

TEST_F(ConsoleTest, BothRedirectedKeepTheEchoOnOneScreenRow) {
  redirect_input("one\rtwo\r");
  redirect_output();
  start();
  EXPECT_EQ(ask(), "one");
  EXPECT_EQ(ask(), "two");
  EXPECT_EQ(machine.output(), "Search for:one\r\nSearch for:two\r\n");
  EXPECT_EQ(row(1), "onetwo");
}

TEST_F(ConsoleTest, BreakWithOutputRedirectedFollowsThePrompt) {
  redirect_output();
  start();
  machine.type("abc\x03");
  EXPECT_THROW(ask(), ProgramEnd);
  EXPECT_EQ(machine.output(), "Search for:*Break*");
  EXPECT_EQ(row(1), "abc");
}

TEST_F(ConsoleTest, ClearScreenStillClearsWithOutputRedirected) {
  redirect_output();
  start();
  machine.type("abc\r");
  ask();
  clear_screen(rt);
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(machine.output(), "Search for:abc\r\n");
}

}  // namespace
}  // namespace mirdax::runtime
