// Searches under a low limit on open descriptors (as `ulimit -n` sets it):
// the directories the program lists and the current directory's depth cost
// it no descriptors that the files it opens would miss, so a project of
// thousands of directories, or one deep down, searches as without a limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/expected_output.h"
#include "e2e/run_mirdax.h"

namespace mirdax::e2e {
namespace {

// Where two long outputs part, shown briefly: a test failure must not print
// thousands of lines.
::testing::AssertionResult same_bytes(const std::string& seen, const std::string& expected) {
  if (seen == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < seen.size() && at < expected.size() && seen[at] == expected[at]) ++at;
  const size_t from = at < 60 ? 0 : at - 60;
  return ::testing::AssertionFailure()
         << seen.size() << " bytes instead of " << expected.size() << ", parting at byte " << at
         << ": \"" << seen.substr(from, 120) << "\" instead of \"" << expected.substr(from, 120)
         << "\"";
}

RunResult run_with_descriptor_limit(const std::string& dir, std::string_view input, long limit) {
  Disturbance disturbance;
  disturbance.descriptor_limit = limit;
  return run_mirdax_disturbed(dir, input, disturbance, std::chrono::seconds(60));
}

// 3,000 directories with one source each, every one listed twice: the
// second round comes back to directories whose listings are kept but no
// longer open.
TEST(DescriptorLimit, ThousandsOfDirectoriesSearchAsWithoutALimit) {
  constexpr int directories = 3000;
  ScratchDir dir;
  std::vector<std::string> entries;
  for (int n = 1; n <= directories; ++n) {
    char name[8];
    std::snprintf(name, sizeof name, "d%04d", n);
    dir.write(std::string(name) + "/x.hc", "hello\r\n");
    entries.push_back(std::string(name) + "\\x.hc");
  }
  std::vector<std::string> listed = entries;
  listed.insert(listed.end(), entries.begin(), entries.end());
  dir.write("progs.src", crlf_lines(listed));
  std::vector<std::string> hits;
  for (const std::string& entry : listed) hits.push_back(match_line("hello", entry, 1));
  const std::string input = "hello\r\nn\r\n";

  const RunResult free_run = run_with_descriptor_limit(dir.path(), input, 0);
  ASSERT_TRUE(ended_cleanly(free_run));
  const std::string free_log = dir.read("mirdax.txt").value_or("");
  ASSERT_TRUE(same_bytes(free_log, log_group("hello", hits)));

  dir.write("mirdax.txt", "");
  const RunResult limited = run_with_descriptor_limit(dir.path(), input, 32);
  ASSERT_TRUE(ended_cleanly(limited));
  EXPECT_TRUE(same_bytes(dir.read("mirdax.txt").value_or(""), free_log));
  EXPECT_TRUE(same_bytes(limited.out, free_run.out));
}

// A current directory 40 levels deep (one-byte names keep its full names
// within 129 bytes), with a source in it and one two levels up.
TEST(DescriptorLimit, DeepCurrentDirectorySearchesUnderALowLimit) {
  ScratchDir dir;
  std::string up_two;
  for (int level = 0; level < 38; ++level) up_two += level == 0 ? "a" : "/a";
  const std::string deep = up_two + "/a/a";
  dir.write(up_two + "/y.hc", source_lines(3, {{2, "hello up"}}));
  dir.write(deep + "/x.hc", source_lines(4, {{3, "hello here"}}));
  dir.write(deep + "/progs.src", "x.hc\r\n..\\..\\y.hc\r\n");

  const RunResult run = run_with_descriptor_limit(dir.at(deep), "hello\r\nn\r\n", 16);
  ASSERT_TRUE(ended_cleanly(run)) << run.out;
  const std::vector<std::string> hits{match_line("hello", "x.hc", 3),
                                      match_line("hello", "..\\..\\y.hc", 2)};
  EXPECT_EQ(dir.read(deep + "/mirdax.txt"), log_group("hello", hits));
  EXPECT_EQ(run.out, prompt_and_reply(kSearchPrompt, "hello") + crlf_lines(hits) +
                         prompt_and_reply(kRepeatPrompt, "n"));
}

}  // namespace
}  // namespace mirdax::e2e
