// A request to stop, on the simulated machine: the run time ends in order at
// the start of the tool's next service call, and at once at a wait for a
// key and at a read of standard input or of a character device. No report,
// no closing pause, every file closed, the log in whole lines.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/sim/sim_machine.h"
#include "runtime/startup/startup.h"
#include "search/search_cycle.h"

namespace mirdax::search {
namespace {

using platform::sim::Call;
using platform::sim::Fault;
using platform::sim::SimMachine;

const std::string stars(54, '*');
const std::string dashes(54, '-');
const std::string header = stars + "\r\nSearching for: needle\r\n" + stars + "\r\n\r\n";
const std::string hits = "Found \"needle\" in: a.hc(1)\r\nFound \"needle\" in: a.hc(2)\r\n";
const std::string footer =
    "\r\n" + dashes + "\r\nEnd of search for: needle\r\n" + dashes + "\r\n\r\n";

struct StopCase {
  const char* name;
  std::string list;                         // progs.src
  std::function<void(SimMachine&)> set_up;  // replies and the stop's moment
  std::optional<std::string> log;           // the log afterwards; none: never made
  size_t keys_left = 0;                     // keys the ending left in the type-ahead
};

class StopRequest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopRequest, EndsInOrderAtOnce) {
  SimMachine machine;
  machine.add_file("C:\\PROGS.SRC", GetParam().list);
  machine.add_file("C:\\A.HC", "needle 1\r\nneedle 2\r\n");
  GetParam().set_up(machine);
  EXPECT_EQ(run_program(machine, search_cycle), 0);
  EXPECT_EQ(machine.file("C:\\MIRDAX.TXT"), GetParam().log);
  EXPECT_EQ(machine.open_handles(), 0u);
  const std::string shown = machine.console_text() + machine.screen_text();
  EXPECT_EQ(shown.find("in module"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("*Break*"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Hit any key"), std::string::npos) << shown;
  EXPECT_EQ(machine.keyboard_starved(), 0);
  EXPECT_EQ(machine.keys_waiting(), GetParam().keys_left);
}

INSTANTIATE_TEST_SUITE_P(Moments, StopRequest,
                         ::testing::Values(
                             // During a read of a disk file, inside a service: the service ends
                             // its work, and the next one ends the program, before the line's hit.
                             StopCase{"AtTheNextServiceCall", "a.hc\r\n",
                                      [](SimMachine& m) {
                                        m.type("needle\r");
                                        m.inject(Fault::stopping(Call::Read, "A.HC", SIGTERM, 1));
                                      },
                                      header},
                             StopCase{"AtTheFirstKeyWait", "a.hc\r\n",
                                      [](SimMachine& m) { m.request_stop_at_key_wait(SIGTERM); },
                                      std::nullopt},
                             StopCase{"AtTheRepeatQuestion", "a.hc\r\n",
                                      [](SimMachine& m) {
                                        m.type("needle\r");
                                        m.request_stop_at_key_wait(SIGTERM);
                                      },
                                      header + hits + footer},
                             // Redirected input that would run out after the third byte: the stop
                             // during that read ends the program before the end is seen.
                             StopCase{"AtAReadOfStandardInput", "a.hc\r\n",
                                      [](SimMachine& m) {
                                        m.redirect_input("nee");
                                        m.inject(Fault::stopping(Call::Read, "", SIGTERM, 3));
                                      },
                                      std::nullopt},
                             // The console device as an entry: the stop during the read of its
                             // second byte ends the program there; the third key stays typed.
                             StopCase{"AtAReadOfACharacterDevice", "con.hc\r\n",
                                      [](SimMachine& m) {
                                        m.redirect_input("needle\r\nn\r\n");
                                        m.type("abc");
                                        m.inject(Fault::stopping(Call::Read, "CON.HC", SIGTERM, 2));
                                      },
                                      header, 1}),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

}  // namespace
}  // namespace mirdax::search
