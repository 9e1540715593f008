// Whole searches on a small project: the log, the side file, the dialogue
// on redirected standard output and the repeat question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/expected_output.h"
#include "e2e/run_mirdax.h"

namespace mirdax::e2e {
namespace {

// main.hc holds printf only on line 12 and main only on line 1; io.hc holds
// printf only on line 3.
class PrintfProject : public ::testing::Test {
 protected:
  // The order in progs.src sets the order of the expected hits: main.hc first, then io.hc. The
  // line numbers used here return in printf_hits and in the tests' own match_line calls, so change
  // them together.
  void SetUp() override {
    dir.write("progs.src", "main.hc\r\nio.hc\r\n");
    dir.write("main.hc", source_lines(14, {{1, "int main(void) {"},
                                           {12, "  printf(\"total %d\\n\", total);"},
                                           {14, "}"}}));
    dir.write("io.hc", source_lines(5, {{3, "  printf(\"ready\\n\");"}}));
  }

  RunResult run(std::string_view input, StdoutTo to = StdoutTo::Pipe) {
    return run_mirdax(dir.path(), input, to);
  }

  // Expected both in the log and on the screen, in list order.
  const std::vector<std::string> printf_hits{match_line("printf", "main.hc", 12),
                                             match_line("printf", "io.hc", 3)};
  // GoogleTest builds a new fixture object for each test, so no log or side file carries over from
  // one test to the next.
  ScratchDir dir;
};

class PrintfExample : public PrintfProject, public ::testing::WithParamInterface<StdoutTo> {};

// Spells out the whole log and dialogue as literals. The later tests build theirs with log_group
// and prompt_and_reply, so this is the one that pins the exact bytes without those helpers.
TEST_P(PrintfExample, LeavesTheLogTheSideFileAndTheDialogue) {
  // Old content makes the later check mean something: the run has to empty this file, not merely
  // leave it alone.
  dir.write("ents.txt", "left over from before\r\n");
  const RunResult run_result = run("printf\r\nn\r\n", GetParam());
  ASSERT_TRUE(ended_cleanly(run_result));

  const std::string stars(54, '*');
  const std::string dashes(54, '-');
  EXPECT_EQ(dir.read("mirdax.txt"), stars + "\r\n" + "Searching for: printf\r\n" + stars + "\r\n" +
                                        "\r\n"
                                        "Found \"printf\" in: main.hc(12)\r\n"
                                        "Found \"printf\" in: io.hc(3)\r\n"
                                        "\r\n" +
                                        dashes + "\r\n" + "End of search for: printf\r\n" + dashes +
                                        "\r\n" + "\r\n");
  // The read gives an optional, so this holds only when the file exists and is empty; a missing
  // value would not equal "".
  EXPECT_EQ(dir.read("ents.txt"), "");
  // Standard output is a pipe or a file here, so the replies shown after the prompts are written
  // by the program, not echoed by a terminal.
  EXPECT_EQ(run_result.out,
            "Search for:printf\r\n"
            "Found \"printf\" in: main.hc(12)\r\n"
            "Found \"printf\" in: io.hc(3)\r\n"
            "Search another string? (y,n)n\r\n");
}

INSTANTIATE_TEST_SUITE_P(StdoutPipeOrFile, PrintfExample,
                         ::testing::Values(StdoutTo::Pipe, StdoutTo::File),
                         [](const auto& case_info) {
                           return case_info.param == StdoutTo::Pipe ? "Pipe" : "File";
                         });

// The not-found line takes the place of the hits, in the log group as well as on the screen.
TEST_F(PrintfProject, SearchWithoutHitShowsAndLogsTheNotFoundLine) {
  const RunResult run_result = run("scanf\r\nn\r\n");
  ASSERT_TRUE(ended_cleanly(run_result));
  EXPECT_EQ(dir.read("mirdax.txt"), log_group("scanf", {"\"scanf\" not found"}));
  EXPECT_EQ(dir.read("ents.txt"), "");
  EXPECT_EQ(run_result.out, prompt_and_reply(kSearchPrompt, "scanf") +
                                crlf_lines({"\"scanf\" not found"}) +
                                prompt_and_reply(kRepeatPrompt, "n"));
}

TEST_F(PrintfProject, EmptySearchTextHitsEveryLineThatIsNotEmpty) {
  // Replaces the list from SetUp, so main.hc and io.hc still exist but are not searched.
  dir.write("progs.src", "short.hc\r\n");
  dir.write("short.hc", "a\r\n\r\n b\r\n");
  const RunResult run_result = run("\r\nn\r\n");
  ASSERT_TRUE(ended_cleanly(run_result));
  const std::vector<std::string> hits{match_line("", "short.hc", 1), match_line("", "short.hc", 3)};
  EXPECT_EQ(dir.read("mirdax.txt"), log_group("", hits));
  EXPECT_EQ(run_result.out, prompt_and_reply(kSearchPrompt, "") + crlf_lines(hits) +
                                prompt_and_reply(kRepeatPrompt, "n"));
}

// The reply "a,b" is answered with "Redo from start" and the same prompt again. The log then holds
// the printf group alone, so the refused text must not have opened a group of its own.
TEST_F(PrintfProject, RefusedReplyIsAskedAgainAndLeavesNoTrace) {
  const RunResult run_result = run("a,b\r\nprintf\r\nn\r\n");
  ASSERT_TRUE(ended_cleanly(run_result));
  EXPECT_EQ(dir.read("mirdax.txt"), log_group("printf", printf_hits));
  EXPECT_EQ(run_result.out, prompt_and_reply(kSearchPrompt, "a,b") + "\r\nRedo from start\r\n" +
                                prompt_and_reply(kSearchPrompt, "printf") +
                                crlf_lines(printf_hits) + prompt_and_reply(kRepeatPrompt, "n"));
}

// Two searches in a row append two complete groups after whatever the log
// held; a log that ends in an end-of-text mark (byte 26) is continued at
// that mark.
struct PriorLog {
  const char* name;
  std::string before;  // the log before the run (empty: no log file)
  std::string kept;    // what of it stays in front of the new groups
};

// Joins the two-file project with one prior log per case; the fixture's SetUp runs before the log
// is put in place.
class TwoSearches : public PrintfProject, public ::testing::WithParamInterface<PriorLog> {};

TEST_P(TwoSearches, AppendTwoCompleteGroups) {
  // An empty `before` leaves the file out altogether, so that case tests creating the log, not
  // appending to an empty one.
  if (!GetParam().before.empty()) dir.write("mirdax.txt", GetParam().before);
  // The four replies are the first text, "y" to go on, the second text and "n" to stop.
  const RunResult run_result = run("printf\r\ny\r\nmain\r\nn\r\n");
  ASSERT_TRUE(ended_cleanly(run_result));
  const std::vector<std::string> main_hits{match_line("main", "main.hc", 1)};
  // The whole file is compared, so an end mark or old tail left anywhere, even after the new
  // groups, fails the test.
  EXPECT_EQ(dir.read("mirdax.txt"),
            GetParam().kept + log_group("printf", printf_hits) + log_group("main", main_hits));
  EXPECT_EQ(dir.read("ents.txt"), "");
  EXPECT_EQ(run_result.out, prompt_and_reply(kSearchPrompt, "printf") + crlf_lines(printf_hits) +
                                prompt_and_reply(kRepeatPrompt, "y") +
                                prompt_and_reply(kSearchPrompt, "main") + crlf_lines(main_hits) +
                                prompt_and_reply(kRepeatPrompt, "n"));
}

// In EndMarkThenTail the log before is "note", a line end, byte 26 and "stale"; only "note" and
// its line end may stay, and the first new group starts where byte 26 stood.
INSTANTIATE_TEST_SUITE_P(
    Logs, TwoSearches,
    ::testing::Values(PriorLog{"NoLog", "", ""},
                      PriorLog{"TextLog", "an earlier note\r\n", "an earlier note\r\n"},
                      PriorLog{"EndMark", "an earlier note\r\n\x1a", "an earlier note\r\n"},
                      PriorLog{"EndMarkThenTail",
                               "note\r\n\x1a"
                               "stale",
                               "note\r\n"}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Replies to the repeat question: capitals count, anything but y or n asks
// again on the next row.
struct Answers {
  const char* name;
  std::string input;      // everything after the first search text
  // Starts with the repeat question itself, since the hits before it are added by the test.
  std::string dialogue;   // standard output after the first search's hits
  // Empty when the replies lead to no further search.
  std::string later_log;  // log groups after the first one
};

class RepeatQuestion : public PrintfProject, public ::testing::WithParamInterface<Answers> {};

// The first search is the same in all cases; what differs is the input after it, and with it the
// rest of the dialogue and of the log.
TEST_P(RepeatQuestion, FollowsTheAnswer) {
  const RunResult run_result = run("printf\r\n" + GetParam().input);
  ASSERT_TRUE(ended_cleanly(run_result));
  EXPECT_EQ(dir.read("mirdax.txt"), log_group("printf", printf_hits) + GetParam().later_log);
  EXPECT_EQ(run_result.out, prompt_and_reply(kSearchPrompt, "printf") + crlf_lines(printf_hits) +
                                GetParam().dialogue);
}

// A std::string, so that the cases below can join it to literals with +.
const std::string kRepeat(kRepeatPrompt);

// In OtherRepliesAskAgain six replies bring six questions: "x", "yes", an empty line, "no" and "1"
// are refused and "n" ends the run, so a word that merely begins with y or n does not count. In
// BlanksAroundY the blanks are ignored for the choice but shown as typed. In the last case a lone
// carriage return ends the reply, yet the output still closes with a full line end.
INSTANTIATE_TEST_SUITE_P(
    Replies, RepeatQuestion,
    ::testing::Values(
        Answers{"CapitalN", "N\r\n", kRepeat + "N\r\n", ""},
        Answers{"CapitalY", "Y\r\nscanf\r\nN\r\n",
                kRepeat + "Y\r\nSearch for:scanf\r\n\"scanf\" not found\r\n" + kRepeat + "N\r\n",
                log_group("scanf", {"\"scanf\" not found"})},
        Answers{"BlanksAroundY", " y \r\nscanf\r\nn\r\n",
                kRepeat + " y \r\nSearch for:scanf\r\n\"scanf\" not found\r\n" + kRepeat + "n\r\n",
                log_group("scanf", {"\"scanf\" not found"})},
        Answers{"OtherRepliesAskAgain", "x\r\nyes\r\n\r\nno\r\n1\r\nn\r\n",
                kRepeat + "x\r\n" + kRepeat + "yes\r\n" + kRepeat + "\r\n" + kRepeat + "no\r\n" +
                    kRepeat + "1\r\n" + kRepeat + "n\r\n",
                ""},
        Answers{"AnswerEndedByCarriageReturnAlone", "n\r", kRepeat + "n\r\n", ""}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

// Shapes of the project list that still count and search cleanly.
struct ListShape {
  const char* name;
  std::string list;
  // The lines between the header and the end of the log group: hits, or the not-found line.
  std::vector<std::string> body;
};

class ProjectListShape : public PrintfProject, public ::testing::WithParamInterface<ListShape> {};

// Overwrites the list but keeps both sources, so differences between the cases come from the list
// alone.
TEST_P(ProjectListShape, IsCountedAndSearched) {
  dir.write("progs.src", GetParam().list);
  const RunResult run_result = run("printf\r\nn\r\n");
  ASSERT_TRUE(ended_cleanly(run_result));
  EXPECT_EQ(dir.read("mirdax.txt"), log_group("printf", GetParam().body));
  EXPECT_EQ(dir.read("ents.txt"), "");
  // The same body is expected here as in the log, so the two cannot drift apart unnoticed.
  EXPECT_EQ(run_result.out, prompt_and_reply(kSearchPrompt, "printf") +
                                crlf_lines(GetParam().body) + prompt_and_reply(kRepeatPrompt, "n"));
}

// A last entry without a line end still counts, while main.hc after byte 26 is not searched.
// Naming io.hc twice gives two hits, the second shown as IO.hc as the list spells it, although
// only io.hc was written: duplicates are not merged and the file is found in either case. A list
// with nothing to search ends as a normal search without a hit.
INSTANTIATE_TEST_SUITE_P(
    Lists, ProjectListShape,
    ::testing::Values(
        ListShape{"LastLineWithoutLineEnd",
                  "main.hc\r\nio.hc",
                  {match_line("printf", "main.hc", 12), match_line("printf", "io.hc", 3)}},
        ListShape{"OneEmptyLine", "\r\n", {"\"printf\" not found"}},
        ListShape{
            "EndMarkStopsTheList", "io.hc\r\n\x1amain.hc\r\n", {match_line("printf", "io.hc", 3)}},
        ListShape{"EntryNamedTwiceInAnyCase",
                  "io.hc\r\nIO.hc\r\n",
                  {match_line("printf", "io.hc", 3), match_line("printf", "IO.hc", 3)}},
        ListShape{"NoEntryAtAll", "notes.txt\r\n// main.hc\r\n", {"\"printf\" not found"}}),
    [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace mirdax::e2e
