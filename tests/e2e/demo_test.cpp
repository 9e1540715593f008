// The demo project in examples/demo, searched the way a new user would
// first try it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "e2e/expected_output.h"
#include "e2e/run_mirdax.h"

namespace mirdax::e2e {
namespace {

// The demo goes into a folder with a long name, so the tool runs in a
// directory that it sees only through its short-name alias.
constexpr std::string_view kFolder = "demo_project";

TEST(Demo, SearchFindsThePrintfCallsOfTheListedSources) {
  ScratchDir dir;
  test_support::copy_demo(dir, kFolder);
  const RunResult run_result = run_mirdax(dir.at(kFolder), "printf\r\nn\r\n");
  ASSERT_TRUE(ended_cleanly(run_result));

  // main.hc, report.hc (listed with a note that is cut off), format.hc (no
  // printf) and parser_tables.hc (through its alias); legacy.hc stands in a
  // block comment and tests.hc after a line comment.
  const std::vector<std::string> hits{
      match_line("printf", "main.hc", 7), match_line("printf", "report.hc", 7),
      match_line("printf", "report.hc", 9), match_line("printf", "parser~1.hc", 12)};
  EXPECT_EQ(dir.read(std::string(kFolder) + "/mirdax.txt"), log_group("printf", hits));
  EXPECT_EQ(dir.read(std::string(kFolder) + "/ents.txt"), "");
  EXPECT_EQ(run_result.out, prompt_and_reply(kSearchPrompt, "printf") + crlf_lines(hits) +
                                prompt_and_reply(kRepeatPrompt, "n"));
}

}  // namespace
}  // namespace mirdax::e2e
