// Whole searches on the simulated machine: the tool, the run time and the
// machine seam together, with the exit status read back.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_machine.h"
#include "runtime/startup/startup.h"
#include "search/search_cycle.h"

namespace mirdax::search {
namespace {

using platform::sim::SimMachine;

const std::string stars(54, '*');
const std::string dashes(54, '-');

std::string header(const std::string& text) {
  return stars + "\r\nSearching for: " + text + "\r\n" + stars + "\r\n\r\n";
}
std::string footer(const std::string& text) {
  return "\r\n" + dashes + "\r\nEnd of search for: " + text + "\r\n" + dashes + "\r\n\r\n";
}

// A source file with `text` on the given line only, CR LF line ends.
std::string source_with(const std::string& text, int line, int lines) {
  std::string bytes;
  // Lines count from 1, as the hits in the log do: source_with("printf", 12, 20) puts the text on
  // the twelfth of 20 lines, which the log shows as main.hc(12).
  for (int i = 1; i <= lines; ++i)
    bytes += (i == line ? "  " + text + "(x);" : "  int a;") + "\r\n";
  return bytes;
}

// Sets up a project in which printf has one hit in each of two files. A test changes the machine's
// files first, then calls run once, and only then reads the log, the output and the open handles.
class SearchCycleTest : public ::testing::Test {
 protected:
  SearchCycleTest() {
    machine.add_directory("C:\\WORK");
    machine.set_current_directory("C:\\WORK");
    machine.add_file("C:\\WORK\\PROGS.SRC", "main.hc\r\nio.hc\r\n");
    machine.add_file("C:\\WORK\\MAIN.HC", source_with("printf", 12, 20));
    machine.add_file("C:\\WORK\\IO.HC", source_with("printf", 3, 5));
  }
  int run(const std::string& input) {
    // The input has to hold every reply of the run in order: the text to search for, an answer to
    // the repeat question, and so on up to the n that ends the program.
    machine.redirect_input(input);
    machine.redirect_output();
    return runtime::run_program(machine, search_cycle);
  }
  std::string log() { return machine.file("C:\\WORK\\MIRDAX.TXT").value_or("<none>"); }

  SimMachine machine;
};

TEST_F(SearchCycleTest, TwoHitsGiveTheLogOfTheExample) {
  machine.add_file("C:\\WORK\\ENTS.TXT", "old contents");
  EXPECT_EQ(run("printf\r\nn\r\n"), 0);
  EXPECT_EQ(log(), header("printf") + "Found \"printf\" in: main.hc(12)\r\n" +
                       "Found \"printf\" in: io.hc(3)\r\n" + footer("printf"));
  // The old contents are gone, though the file itself remains after the run.
  EXPECT_EQ(machine.file("C:\\WORK\\ENTS.TXT"), "");
  EXPECT_EQ(machine.output(),
            "Search for:printf\r\nFound \"printf\" in: main.hc(12)\r\n"
            "Found \"printf\" in: io.hc(3)\r\nSearch another string? (y,n)n\r\n");
  EXPECT_EQ(machine.open_handles(), 0u);
}

TEST_F(SearchCycleTest, SecondSearchAppendsAndAnswersAskAgain) {
  machine.add_file("C:\\WORK\\MIRDAX.TXT", "earlier\r\n");
  // The x is no answer, so the question is put again; Y then starts the search for nothing, and N
  // ends the run. Both cases of the letters count.
  EXPECT_EQ(run("printf\r\nx\r\nY\r\nnothing\r\nN\r\n"), 0);
  EXPECT_EQ(log(), "earlier\r\n" + header("printf") + "Found \"printf\" in: main.hc(12)\r\n" +
                       "Found \"printf\" in: io.hc(3)\r\n" + footer("printf") + header("nothing") +
                       "\"nothing\" not found\r\n" + footer("nothing"));
}

TEST_F(SearchCycleTest, MissingListLeavesHeaderOnlyAndReportsTheError) {
  machine.remove_file("C:\\WORK\\PROGS.SRC");
  EXPECT_EQ(run("printf\r\nn\r\n"), 0);
  // The header is in the log before the list is opened, and the error ends the run before a footer
  // is written or ENTS.TXT is made. The exit status is 0 all the same.
  EXPECT_EQ(log(), header("printf"));
  EXPECT_FALSE(machine.file("C:\\WORK\\ENTS.TXT").has_value());
  const std::string& out = machine.output();
  // Only the beginning is compared, as the digits of the address are not fixed.
  EXPECT_EQ(out.rfind("Search for:printf\r\n\r\nFile not found in module MIRDAX   at address ", 0),
            0u)
      << out;
  // The length stands in for the digits left out above: four, a colon and four, then a line end
  // and nothing more.
  EXPECT_EQ(out.size(), std::string("Search for:printf\r\n\r\nFile not found in module MIRDAX   "
                                    "at address 0000:0000\r\n")
                            .size());
}

// The selection pass reads exactly as many lines as were counted, up to the
// largest count there is.
TEST_F(SearchCycleTest, TheLongestListThatCanBeCountedIsReadToItsLastLine) {
  std::string list;
  // 32766 of these lines and main.hc make 32767, the largest signed 16-bit value. The hit sits in
  // the last entry, so a pass that stopped one line early would miss it.
  for (int i = 1; i < 32767; ++i) list += "notes\r\n";
  machine.add_file("C:\\WORK\\PROGS.SRC", list + "main.hc\r\n");
  EXPECT_EQ(run("printf\r\nn\r\n"), 0);
  EXPECT_EQ(log(), header("printf") + "Found \"printf\" in: main.hc(12)\r\n" + footer("printf"));
  EXPECT_EQ(machine.output(),
            "Search for:printf\r\nFound \"printf\" in: main.hc(12)\r\n"
            "Search another string? (y,n)n\r\n");
}

// One line more cannot be counted in the list's 16-bit count: rather than
// wrap and search too little, the search ends with an error report.
TEST_F(SearchCycleTest, AListTooLongToCountEndsWithOverflow) {
  std::string list;
  // Here 32767 lines come before main.hc, which makes 32768.
  for (int i = 0; i < 32767; ++i) list += "notes\r\n";
  machine.add_file("C:\\WORK\\PROGS.SRC", list + "main.hc\r\n");
  machine.add_file("C:\\WORK\\ENTS.TXT", "old contents");
  EXPECT_EQ(run("printf\r\nn\r\n"), 0);
  EXPECT_EQ(log(), header("printf"));
  // Unlike with a missing list, ENTS.TXT has already been emptied when the count overflows.
  EXPECT_EQ(machine.file("C:\\WORK\\ENTS.TXT"), "");
  EXPECT_EQ(
      machine.output().rfind("Search for:printf\r\n\r\nOverflow in module MIRDAX   at address ", 0),
      0u)
      << machine.output();
}

}  // namespace
}  // namespace mirdax::search
