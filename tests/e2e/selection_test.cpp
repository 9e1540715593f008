// Which lines of the project list are searched, under which name: the
// comment markers, the cut after ".hc", the shortening to a short name and
// the host's short-name aliases that make shortened names resolve.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/expected_output.h"
#include "e2e/run_mirdax.h"

namespace mirdax::e2e {
namespace {

// Lines 1 to 18 of a list that exercises every kind of line; all of them end
// cleanly.
const std::vector<std::string> kCleanLines{
    "main.hc",          "io.hc // console input",
    "// old.hc",        "MAIN.HC",
    "parser_tables.hc", "abcdefgh.hc",
    "abcdefghi.hc",     "/* disabled:",
    "old1.hc",          "old2.hc */",
    "/* test.hc */",    "net.hc /* later */",
    "gfx.hc //* note",  "keep.hc // note",
    "/* again",         "// note",
    "util.hcx",         "notes.txt",
};

// Entries whose final name holds two dots, which no file name may hold.
const std::string kTwoNamesLine = "a.hc b.hc";
const std::string kLongTailLine = "a.hc and a long tail";

// Every file that must be searched holds printf on its own line number, so
// the log shows which file was read; every file that must not be searched
// holds printf too, on line 9.
class SelectionProject : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::pair<std::string, int>> searched{
        {"main.hc", 1},      {"io.hc", 2},   {"parser_tables.hc", 3}, {"abcdefgh.hc", 4},
        {"abcdefghi.hc", 5}, {"keep.hc", 6}, {"util.hcx", 7}};
    for (const auto& [file, line] : searched) {
      dir.write(file, source_lines(10, {{line, "  printf(\"" + file + "\\n\");"}}));
    }
    for (const char* file : {"old.hc", "old1.hc", "old2.hc", "test.hc", "net.hc", "gfx.hc",
                             "notes.txt", "a.hc", "b.hc"}) {
      dir.write(file, source_lines(10, {{9, "  printf(\"skipped\\n\");"}}));
    }
  }

  void write_list(const std::vector<std::string>& lines) {
    dir.write("progs.src", crlf_lines(lines));
  }

  ScratchDir dir;
};

// The names handed on for lines 1 to 18, in list order, with each file's hit.
const std::vector<std::string> kCleanHits{
    match_line("printf", "main.hc", 1),     match_line("printf", "io.hc", 2),
    match_line("printf", "parser~1.hc", 3), match_line("printf", "abcdefgh.hc", 4),
    match_line("printf", "abcdef~1.hc", 5), match_line("printf", "keep.hc", 6),
    match_line("printf", "util.hcx", 7)};

TEST_F(SelectionProject, SearchesTheEntriesOutsideCommentsUnderTheirFinalNames) {
  write_list(kCleanLines);
  const RunResult run_result = run_mirdax(dir.path(), "printf\r\nn\r\n");
  ASSERT_TRUE(ended_cleanly(run_result));
  EXPECT_EQ(dir.read("mirdax.txt"), log_group("printf", kCleanHits));
  EXPECT_EQ(run_result.out, prompt_and_reply(kSearchPrompt, "printf") + crlf_lines(kCleanHits) +
                                prompt_and_reply(kRepeatPrompt, "n"));
}

TEST_F(SelectionProject, WholeListEndsAtTheFirstNameThatCannotBeAFileName) {
  std::vector<std::string> lines = kCleanLines;
  lines.push_back(kTwoNamesLine);
  lines.push_back(kLongTailLine);
  write_list(lines);
  dir.write("ents.txt", "old side file\r\n");
  const RunResult run_result = run_mirdax(dir.path(), "printf\r\nn\r\n");
  ASSERT_TRUE(ended_cleanly(run_result));
  EXPECT_EQ(dir.read("mirdax.txt"), log_header("printf") + crlf_lines(kCleanHits));
  EXPECT_EQ(dir.read("ents.txt"), "");
  EXPECT_TRUE(is_report_after(run_result.out,
                              prompt_and_reply(kSearchPrompt, "printf") + crlf_lines(kCleanHits),
                              "Bad file name"));
}

// "a.hc b.hc" is passed on whole; "a.hc and a long tail" becomes
// "a.hc a~1.hc". Both hold two dots in one name and end the run after the
// entries before them, even though a.hc and b.hc exist.
class TwoDotEntry : public SelectionProject, public ::testing::WithParamInterface<std::string> {};

TEST_P(TwoDotEntry, EndsWithBadFileNameAfterTheEarlierEntries) {
  write_list({"main.hc", GetParam(), "io.hc"});
  const RunResult run_result = run_mirdax(dir.path(), "printf\r\nn\r\n");
  ASSERT_TRUE(ended_cleanly(run_result));
  const std::vector<std::string> hits{match_line("printf", "main.hc", 1)};
  EXPECT_EQ(dir.read("mirdax.txt"), log_header("printf") + crlf_lines(hits));
  EXPECT_TRUE(is_report_after(run_result.out,
                              prompt_and_reply(kSearchPrompt, "printf") + crlf_lines(hits),
                              "Bad file name"));
}

INSTANTIATE_TEST_SUITE_P(Lines, TwoDotEntry, ::testing::Values(kTwoNamesLine, kLongTailLine),
                         [](const auto& case_info) {
                           return case_info.param == kTwoNamesLine ? "TwoNames" : "LongTail";
                         });

// The list names the host file in full; the tool shortens the name to
// parser~1.hc, which only the host's alias PARSER~1.HC makes resolve.
TEST(ShortNameAlias, LongHostNameIsFoundThroughItsAlias) {
  ScratchDir dir;
  dir.write("progs.src", "parser_tables.hc\r\n");
  dir.write("parser_tables.hc", source_lines(4, {{2, "  printf(\"tables\\n\");"}}));
  const RunResult run_result = run_mirdax(dir.path(), "printf\r\nn\r\n");
  ASSERT_TRUE(ended_cleanly(run_result));
  const std::vector<std::string> hits{match_line("printf", "parser~1.hc", 2)};
  EXPECT_EQ(dir.read("mirdax.txt"), log_group("printf", hits));
  EXPECT_EQ(run_result.out, prompt_and_reply(kSearchPrompt, "printf") + crlf_lines(hits) +
                                prompt_and_reply(kRepeatPrompt, "n"));
}

}  // namespace
}  // namespace mirdax::e2e
