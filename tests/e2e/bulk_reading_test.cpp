// Large source files through the real binary and the host's read-ahead:
// every hit is found and numbered as line-by-line reading numbers it, across
// the edges of the blocks the host lends and around lines it cannot vouch
// for.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "e2e/expected_output.h"
#include "e2e/run_mirdax.h"
#include "support/lines_by_the_rules.h"

namespace mirdax::e2e {
namespace {

std::string project_file(uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes;
  while (bytes.size() < 400000) {
    size_t length = random() % 50 == 0 ? 200 + random() % 900 : random() % 60;
    for (size_t i = 0; i < length; ++i) bytes += "abcdefgh  ();="[random() % 14];
    if (random() % 300 == 0) bytes += "needle";
    if (random() % 2000 == 0) bytes += "\0\n"[random() % 2];
    bytes += random() % 500 == 0 ? "\n\r" : "\r\n";
  }
  return bytes;
}

TEST(BulkReadingThroughTheHost, HitsAreNumberedAsLineByLineReadingNumbersThem) {
  ScratchDir dir;
  std::vector<std::string> expected;
  std::string list;
  for (uint32_t file = 0; file < 3; ++file) {
    std::string name = "src" + std::to_string(file) + ".hc";
    std::string bytes = project_file(file + 1);
    dir.write(name, bytes);
    list += name + "\r\n";
    std::vector<std::string> lines = test_support::lines_by_the_rules(bytes);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find("needle") != std::string::npos) {
        expected.push_back(match_line("needle", name, static_cast<long>(i + 1)));
      }
    }
  }
  dir.write("progs.src", list);
  const RunResult result = run_mirdax(dir.path(), "needle\r\nn\r\n", StdoutTo::File);
  ASSERT_TRUE(ended_cleanly(result));
  ASSERT_GT(expected.size(), 50u);
  EXPECT_EQ(dir.read("mirdax.txt"), log_group("needle", expected));
}

}  // namespace
}  // namespace mirdax::e2e
