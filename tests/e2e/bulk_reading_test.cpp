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

namespace mirdax::e2e {
namespace {

// The lines that line-by-line reading gives: CR ends a line unless LF bytes
// came before it in the line, the LF after an ending CR is used up, byte 0
// is dropped and byte 26 ends the text.
std::vector<std::string> lines_read(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size() && bytes[at] != 26) {
    std::string line;
    bool after_line_feed = false;
    while (at < bytes.size() && bytes[at] != 26) {
      char byte = bytes[at++];
      if (byte == '\r' && !after_line_feed) {
        if (at < bytes.size() && bytes[at] == '\n') ++at;
        break;
      }
      after_line_feed = byte == '\n' || (after_line_feed && byte == 0);
      if (byte != 0) line += byte;
    }
    lines.push_back(line);
  }
  return lines;
}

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
    std::vector<std::string> lines = lines_read(bytes);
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
