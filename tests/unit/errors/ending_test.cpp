// How the program ends: the error report, the
// closing of every file (a failure there reported at the same location, the
// closing going on), the closing pause, what is put back, and the exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/runtime_state.h"
#include "runtime/startup/startup.h"

namespace mirdax::runtime {
namespace {

using platform::sim::Fault;
using platform::sim::SimMachine;

const std::string report_prefix = " in module MIRDAX   at address ";
const std::string pause_text = "\r\nHit any key to return to system\r\n";

// Bodies of programs that end in the different ways. Each opens what it
// needs; the faults that strike are set on the machine beforehand.
void missing_file(Runtime& rt) {
  open_file(rt, "missing.txt", 1, OpenMode::Input);
}

void two_logs_then_missing_file(Runtime& rt) {
  open_file(rt, "a.txt", 1, OpenMode::Output);
  write_line(rt, 1, "line a");
  open_file(rt, "b.txt", 2, OpenMode::Output);
  write_line(rt, 2, "line b");
  open_file(rt, "c.txt", 3, OpenMode::Output);
  write_line(rt, 3, "line c");
  open_file(rt, "missing.txt", 4, OpenMode::Input);
}

void log_then_end(Runtime& rt) {
  open_file(rt, "a.txt", 1, OpenMode::Append);
  write_line(rt, 1, "line a");
  end_program(rt);
}

// The messages of the reports in `text`, each with its location, in order.
struct Report {
  std::string message;
  std::string location;
  friend bool operator==(const Report&, const Report&) = default;
};

std::vector<Report> reports_in(const std::string& text) {
  std::vector<Report> reports;
  size_t at = 0;
  while ((at = text.find(report_prefix, at)) != std::string::npos) {
    size_t start = text.rfind("\r\n", at);
    start = start == std::string::npos ? 0 : start + 2;
    reports.push_back(
        Report{text.substr(start, at - start), text.substr(at + report_prefix.size(), 9)});
    at += report_prefix.size();
  }
  return reports;
}

TEST(ErrorReport, OnTheConsoleIsFollowedByTheClosingPause) {
  SimMachine machine;
  machine.type("xyz");  // typed before the pause: discarded
  EXPECT_EQ(run_program(machine, missing_file), 0);
  const std::string& text = machine.console_text();
  ASSERT_EQ(reports_in(text).size(), 1u) << text;
  EXPECT_EQ(text.rfind("\r\nFile not found" + report_prefix, 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - pause_text.size()), pause_text);
  EXPECT_EQ(text.size(), std::string("\r\nFile not found").size() + report_prefix.size() +
                             std::string("1234:5678\r\n").size() + pause_text.size());
  EXPECT_EQ(machine.keys_waiting(), 0u);
  EXPECT_EQ(machine.keyboard_starved(), 1);  // the one key the pause waited for
}

TEST(ErrorReport, WithRedirectedInputOrOutputHasNoPause) {
  for (bool output : {true, false}) {
    SimMachine machine;
    if (output) {
      machine.redirect_output();
    } else {
      machine.redirect_input("");
    }
    EXPECT_EQ(run_program(machine, missing_file), 0);
    const std::string& text = output ? machine.output() : machine.console_text();
    EXPECT_EQ(reports_in(text).size(), 1u) << text;
    EXPECT_EQ(text.find("Hit any key"), std::string::npos) << text;
    EXPECT_EQ(machine.keyboard_starved(), 0);
  }
}

// Closing the files after a report: a failing close is reported at the
// location of the report before it, and the other files are still closed.
TEST(Ending, AFailedCloseIsReportedAtTheSameLocationAndTheClosingGoesOn) {
  SimMachine machine;
  machine.redirect_output();
  machine.inject(Fault::short_write("B.TXT", 2, 2));  // the block after the cut
  EXPECT_EQ(run_program(machine, two_logs_then_missing_file), 0);
  std::vector<Report> reports = reports_in(machine.output());
  ASSERT_EQ(reports.size(), 2u) << machine.output();
  EXPECT_EQ(reports[0].message, "File not found");
  EXPECT_EQ(reports[1].message, "Disk full");
  EXPECT_EQ(reports[1].location, reports[0].location);
  EXPECT_EQ(machine.file("C:\\A.TXT"), "line a\r\n");
  EXPECT_EQ(machine.file("C:\\B.TXT"), "li");
  EXPECT_EQ(machine.file("C:\\C.TXT"), "line c\r\n");
  EXPECT_EQ(machine.open_handles(), 0u);
}

// After the request to end, a failing close is reported at the place of
// that request, and then the closing pause comes, once.
TEST(Ending, AFailedCloseAfterTheEndRequestIsReportedAndPaused) {
  SimMachine quiet;
  EXPECT_EQ(run_program(quiet, log_then_end), 0);
  EXPECT_EQ(quiet.console_text(), "");
  EXPECT_EQ(quiet.file("C:\\A.TXT"), "line a\r\n");

  SimMachine machine;
  machine.inject(Fault::short_write("A.TXT", 3));
  EXPECT_EQ(run_program(machine, log_then_end), 0);
  const std::string& text = machine.console_text();
  std::vector<Report> reports = reports_in(text);
  ASSERT_EQ(reports.size(), 1u) << text;
  EXPECT_EQ(reports[0].message, "Disk full");
  EXPECT_EQ(text.substr(text.size() - pause_text.size()), pause_text);
  EXPECT_EQ(text.find("Hit any key"), text.rfind("Hit any key"));
  EXPECT_EQ(machine.file("C:\\A.TXT"), "lin");
  EXPECT_EQ(machine.open_handles(), 0u);
}

}  // namespace
}  // namespace mirdax::runtime
