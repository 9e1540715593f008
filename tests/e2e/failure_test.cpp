// Runs that end with an error report: what reaches standard output, what
// the log and the side file keep, and that the ending is still orderly
// (exit status 0, no closing pause with redirected input and output).
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "e2e/expected_output.h"
#include "e2e/run_mirdax.h"
#include "runtime/errors/call_site.h"

namespace mirdax::e2e {
namespace {

const std::string kPrintfReply = prompt_and_reply(kSearchPrompt, "printf");

class FailingRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.write("main.hc", source_lines(14, {{12, "  printf(\"total\\n\");"}}));
    dir.write("io.hc", source_lines(5, {{3, "  printf(\"ready\\n\");"}}));
  }
  ScratchDir dir;
};

TEST_F(FailingRun, MissingProjectListKeepsTheHeaderAndLeavesTheSideFileAlone) {
  dir.write("ents.txt", "not touched\r\n");
  const RunResult run_result = run_mirdax(dir.path(), "printf\r\nn\r\n");
  ASSERT_TRUE(ended_cleanly(run_result));
  EXPECT_EQ(dir.read("mirdax.txt"), log_header("printf"));
  EXPECT_EQ(dir.read("ents.txt"), "not touched\r\n");
  EXPECT_TRUE(is_report_after(run_result.out, kPrintfReply, "File not found"));
}

TEST_F(FailingRun, MissingEntryEndsTheSearchAfterTheHitsSoFar) {
  dir.write("progs.src", "main.hc\r\nmissing.hc\r\nio.hc\r\n");
  dir.write("ents.txt", "emptied all the same\r\n");
  const RunResult run_result = run_mirdax(dir.path(), "printf\r\nn\r\n");
  ASSERT_TRUE(ended_cleanly(run_result));
  const std::vector<std::string> hits{match_line("printf", "main.hc", 12)};
  EXPECT_EQ(dir.read("mirdax.txt"), log_header("printf") + crlf_lines(hits));
  EXPECT_EQ(dir.read("ents.txt"), "");
  EXPECT_TRUE(is_report_after(run_result.out, kPrintfReply + crlf_lines(hits), "File not found"));
}

// A symbolic link loop leads nowhere, as a missing entry does: a missing
// file where it is the entry itself, a missing path where a directory on the
// way is one.
TEST_F(FailingRun, SymbolicLinkLoopIsAMissingEntryWhereItStands) {
  ASSERT_EQ(symlink("loop.hc", dir.at("loop.hc").c_str()), 0);
  ASSERT_EQ(symlink("ring", dir.at("ring").c_str()), 0);
  const std::vector<std::string> hits{match_line("printf", "main.hc", 12)};
  for (const auto& [entry, message] :
       {std::pair<std::string, std::string>{"loop.hc", "File not found"},
        {"ring\\x.hc", "Path not found"}}) {
    SCOPED_TRACE(entry);
    std::filesystem::remove(dir.at("mirdax.txt"));
    dir.write("progs.src", "main.hc\r\n" + entry + "\r\nio.hc\r\n");
    const RunResult run_result = run_mirdax(dir.path(), "printf\r\nn\r\n");
    ASSERT_TRUE(ended_cleanly(run_result));
    EXPECT_EQ(dir.read("mirdax.txt"), log_header("printf") + crlf_lines(hits));
    EXPECT_TRUE(is_report_after(run_result.out, kPrintfReply + crlf_lines(hits), message));
  }
}

// A project list with no line to count: no byte at all, or only the
// end-of-text mark.
class EmptyProjectList : public FailingRun, public ::testing::WithParamInterface<std::string> {};

TEST_P(EmptyProjectList, EndsWithInputPastEndOfFile) {
  dir.write("progs.src", GetParam());
  dir.write("ents.txt", "emptied all the same\r\n");
  const RunResult run_result = run_mirdax(dir.path(), "printf\r\nn\r\n");
  ASSERT_TRUE(ended_cleanly(run_result));
  EXPECT_EQ(dir.read("mirdax.txt"), log_header("printf"));
  EXPECT_EQ(dir.read("ents.txt"), "");
  EXPECT_TRUE(is_report_after(run_result.out, kPrintfReply, "Input past end of file"));
}

INSTANTIATE_TEST_SUITE_P(Lists, EmptyProjectList, ::testing::Values("", "\x1a"),
                         [](const auto& case_info) {
                           return case_info.param.empty() ? "NoByte" : "EndMark";
                         });

// Standard input that runs out before a reply is complete.
struct ShortInput {
  const char* name;
  std::string input;
  std::string before;              // standard output before the report
  std::optional<std::string> log;  // the log afterwards (none: no log file)
};

class InputRunsOut : public FailingRun, public ::testing::WithParamInterface<ShortInput> {};

TEST_P(InputRunsOut, EndsWithInputPastEndOfFileAndNoPause) {
  dir.write("progs.src", "main.hc\r\nio.hc\r\n");
  const RunResult run_result = run_mirdax(dir.path(), GetParam().input);
  ASSERT_TRUE(ended_cleanly(run_result));
  EXPECT_EQ(dir.read("mirdax.txt"), GetParam().log);
  EXPECT_TRUE(is_report_after(run_result.out, GetParam().before, "Input past end of file"));
}

const std::vector<std::string> kHits{match_line("printf", "main.hc", 12),
                                     match_line("printf", "io.hc", 3)};
const std::string kRepeat(kRepeatPrompt);

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputRunsOut,
    ::testing::Values(ShortInput{"NothingAtAll", "", "Search for:", std::nullopt},
                      ShortInput{"ReplyWithoutEnter", "printf", "Search for:", std::nullopt},
                      ShortInput{"NoAnswer", "printf\r\n",
                                 kPrintfReply + crlf_lines(kHits) + kRepeat,
                                 log_group("printf", kHits)},
                      ShortInput{"AnswerWithoutEnter", "printf\r\nn",
                                 kPrintfReply + crlf_lines(kHits) + kRepeat,
                                 log_group("printf", kHits)},
                      ShortInput{"AfterAskingAgain", "printf\r\nx\r\n",
                                 kPrintfReply + crlf_lines(kHits) +
                                     prompt_and_reply(kRepeatPrompt, "x") + kRepeat,
                                 log_group("printf", kHits)}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// The source line that a report's location names: the segment's high byte
// less 0x10 is the tool's file by its place in the table, the offset the line.
std::string line_named_by(const std::string& location) {
  const unsigned segment = std::stoul(location.substr(0, 4), nullptr, 16);
  const unsigned offset = std::stoul(location.substr(5, 4), nullptr, 16);
  const unsigned file = (segment >> 8) - 0x10;
  if (file == 0 || file > runtime::tool_source_files.size()) return "(not the tool's file)";
  std::ifstream in(std::filesystem::path(MIRDAX_SOURCE_DIR) / runtime::tool_source_files[file - 1]);
  std::string line;
  for (unsigned n = 0; n < offset && std::getline(in, line);) ++n;
  return std::string(runtime::tool_source_files[file - 1]) + ": " + line;
}

// The location in a report names the tool's call that failed: its file and
// line, the same every time; different calls have different locations.
TEST(ErrorLocation, NamesTheFailingCallOfTheTool) {
  struct Site {
    std::string list;  // progs.src; empty: none
    std::string input;
    std::string before;
    std::string message;
    std::string call;  // the failing call, as its source line holds it
  };
  const std::string hit = crlf_lines({match_line("printf", "main.hc", 1)});
  const std::vector<Site> sites{
      {"", "printf\r\n", kPrintfReply, "File not found",
       "search/search_cycle.cpp:   open_file(rt, st.list_name, list_file, OpenMode::Input);"},
      {"main.hc\r\nmissing.hc\r\n", "printf\r\n", kPrintfReply + hit, "File not found",
       "search/scan_source.cpp:   open_file(rt, name, source_file, OpenMode::Input);"},
      {"main.hc\r\n", "", "Search for:", "Input past end of file",
       "search/search_cycle.cpp:   assign(rt, st.search_text, prompt_line(rt, \"Search for:\"));"},
      {"main.hc\r\n", "printf\r\n", kPrintfReply + hit + kRepeat, "Input past end of file",
       "search/search_cycle.cpp:     assign(rt, st.answer, prompt_line(rt, \"Search another "
       "string? (y,n)\"));"},
  };
  std::set<std::string> distinct;
  for (const Site& site : sites) {
    std::string first_location;
    for (int round = 0; round < 2; ++round) {
      ScratchDir dir;
      dir.write("main.hc", "printf\r\n");
      if (!site.list.empty()) dir.write("progs.src", site.list);
      const RunResult run_result = run_mirdax(dir.path(), site.input);
      ASSERT_TRUE(ended_cleanly(run_result));
      std::string location;
      ASSERT_TRUE(is_report_after(run_result.out, site.before, site.message, &location));
      if (round == 0) {
        first_location = location;
        EXPECT_EQ(line_named_by(location), site.call) << location;
      } else {
        EXPECT_EQ(location, first_location) << "same call, second run: " << site.before;
      }
    }
    distinct.insert(first_location);
  }
  EXPECT_EQ(distinct.size(), sites.size()) << "two different calls share a location";
}

}  // namespace
}  // namespace mirdax::e2e
