// Running out of memory at any allocation of a whole run, on the simulated
// machine: during start-up the start-up failure "Out of memory", afterwards
// the report of error 7 through the one failure path, every file closed
// first and the log kept in whole lines. Never an abort.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

#include "platform/sim/sim_machine.h"
#include "runtime/startup/startup.h"
#include "search/search_cycle.h"
#include "support/allocation_hook.h"

namespace mirdax::search {
namespace {

using platform::sim::SimMachine;

struct Outcome {
  int status = -1;
  std::string out;
  std::optional<std::string> log;
  size_t open_handles = 0;
  long failed = 0;
};

// One search with hits in two files and the answer n, replies and screen
// redirected; the allocations fail after `count` of them when given.
Outcome run_search(std::optional<long> count) {
  Outcome outcome;
  SimMachine machine;
  machine.add_file("C:\\PROGS.SRC", "a.hc\r\nb.hc\r\n");
  machine.add_file("C:\\A.HC", "needle 1\r\nnone\r\nneedle 3\r\n");
  machine.add_file("C:\\B.HC", "needle 1\r\n");
  machine.redirect_input("needle\r\nn\r\n");
  machine.redirect_output();
  if (count) test_support::fail_allocations_after(*count);
  outcome.status = runtime::run_program(machine, search_cycle);
  outcome.failed = test_support::failed_allocations();
  test_support::stop_failing_allocations();
  outcome.out = machine.output();
  outcome.log = machine.file("C:\\MIRDAX.TXT");
  outcome.open_handles = machine.open_handles();
  return outcome;
}

TEST(OutOfMemory, AtEveryAllocationOfARunEndsInOrder) {
  const long before = test_support::allocations_made();
  const Outcome whole = run_search(std::nullopt);
  const long total = test_support::allocations_made() - before;
  ASSERT_EQ(whole.failed, 0);
  ASSERT_TRUE(whole.log.has_value());
  const std::regex report(
      "\r\nOut of memory in module MIRDAX   at address [0-9A-F]{4}:[0-9A-F]{4}\r\n$");
  int start_up_failures = 0;
  int reports = 0;
  for (long count = 0; count < total; ++count) {
    SCOPED_TRACE("allocations before the failure: " + std::to_string(count));
    const Outcome run = run_search(count);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.open_handles, 0u);
    if (run.failed == 0) continue;  // the allocations left fitted after all
    if (run.out == "\r\nOut of memory\r\n") {
      ++start_up_failures;
      EXPECT_FALSE(run.log.has_value());
      continue;
    }
    ++reports;
    EXPECT_TRUE(std::regex_search(run.out, report)) << run.out;
    EXPECT_EQ(whole.out.substr(0, run.out.find("\r\nOut of memory")),
              run.out.substr(0, run.out.find("\r\nOut of memory")));
    if (run.log) {
      EXPECT_EQ(whole.log->substr(0, run.log->size()), *run.log);
      if (!run.log->empty()) {
        EXPECT_EQ(run.log->substr(run.log->size() - 2), "\r\n");
      }
    }
  }
  EXPECT_GT(start_up_failures, 0);
  EXPECT_GT(reports, 0);
}

}  // namespace
}  // namespace mirdax::search
