// Start-up: the system version is checked before anything else, and the
// system's break checking is off while the program runs and put back at its
// end.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_machine.h"
#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/runtime_state.h"
#include "runtime/startup/startup.h"

namespace mirdax::runtime {
namespace {

using platform::sim::SimMachine;

void log_then_end(Runtime& rt) {
  open_file(rt, "a.txt", 1, OpenMode::Append);
  write_line(rt, 1, "line a");
  end_program(rt);
}

void breaks_checking(Runtime& rt) {
  // Start-up has switched the system's break checking off.
  if (rt.machine.break_checking()) open_file(rt, "missing.txt", 1, OpenMode::Input);
  end_program(rt);
}

TEST(StartUp, TheVersionIsCheckedFirst) {
  struct VersionCase {
    uint8_t major;
    uint8_t minor;
    std::string text;  // on the console
    bool body_runs;
  };
  for (const VersionCase& c : {VersionCase{1, 25, "", false},
                               VersionCase{2, 0, "\r\nRequires DOS 2.10 or later\r\n", false},
                               VersionCase{2, 9, "\r\nRequires DOS 2.10 or later\r\n", false},
                               VersionCase{2, 10, "", true}, VersionCase{3, 0, "", true}}) {
    SimMachine machine;
    machine.set_version(c.major, c.minor);
    EXPECT_EQ(run_program(machine, log_then_end), 0);
    EXPECT_EQ(machine.console_text(), c.text) << int(c.major) << "." << int(c.minor);
    EXPECT_EQ(machine.file("C:\\A.TXT").has_value(), c.body_runs);
    EXPECT_EQ(machine.keyboard_starved(), 0);  // no pause waited for a key
  }
}

TEST(StartUp, BreakCheckingIsOffWhileTheProgramRunsAndPutBackAtTheEnd) {
  SimMachine machine;
  machine.redirect_output();
  EXPECT_EQ(run_program(machine, breaks_checking), 0);
  EXPECT_EQ(machine.output(), "");
  EXPECT_TRUE(machine.break_checking());
}

}  // namespace
}  // namespace mirdax::runtime
