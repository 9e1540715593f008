// The demo project in examples/demo, searched the way a new user would
// first try it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/expected_output.h"
#include "e2e/run_mirdax.h"

namespace mirdax::e2e {
namespace {

namespace fs = std::filesystem;

// Copies the demo into a folder with a long name, so the tool runs in a
// directory that it sees only through its short-name alias. A log or side
// file left by running the demo in place is not copied.
std::string copy_demo(const ScratchDir& dir) {
  const std::string folder = "demo_project";
  for (const auto& entry : fs::directory_iterator(MIRDAX_DEMO_DIR)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name == "mirdax.txt" || name == "ents.txt") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    dir.write(folder + "/" + name,
              std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  return folder;
}

TEST(Demo, SearchFindsThePrintfCallsOfTheListedSources) {
  ScratchDir dir;
  const std::string folder = copy_demo(dir);
  const RunResult run_result = run_mirdax(dir.at(folder), "printf\r\nn\r\n");
  ASSERT_TRUE(ended_cleanly(run_result));

  // main.hc, report.hc (listed with a note that is cut off), format.hc (no
  // printf) and parser_tables.hc (through its alias); legacy.hc stands in a
  // block comment and tests.hc after a line comment.
  const std::vector<std::string> hits{
      match_line("printf", "main.hc", 7), match_line("printf", "report.hc", 7),
      match_line("printf", "report.hc", 9), match_line("printf", "parser~1.hc", 12)};
  EXPECT_EQ(dir.read(folder + "/mirdax.txt"), log_group("printf", hits));
  EXPECT_EQ(dir.read(folder + "/ents.txt"), "");
  EXPECT_EQ(run_result.out, prompt_and_reply(kSearchPrompt, "printf") + crlf_lines(hits) +
                                prompt_and_reply(kRepeatPrompt, "n"));
}

}  // namespace
}  // namespace mirdax::e2e
