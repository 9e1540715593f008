// Running out of memory with the screen on a terminal, in a build of the
// program whose allocations fail after a chosen count. The drawing that ends
// the run copes with it as the run time does, whatever the terminal type
// (the count where the terminal's own allocations lie depends on it): at
// every count sampled the run ends in order, the terminal as it was before,
// the failure shown, the log kept in whole lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/run_mirdax.h"

namespace mirdax::e2e {
namespace {

namespace fs = std::filesystem;

class OutOfMemoryOnTerminal : public ::testing::TestWithParam<const char*> {
 protected:
  OutOfMemoryOnTerminal() { test_support::copy_demo(dir_); }

  // Replies from a file, the screen on the terminal; standard error, where
  // the build reports how many allocations a whole run makes, there too.
  RunResult run_failing_after(std::optional<long> count) {
    Disturbance disturbance;
    disturbance.binary = MIRDAX_FAILING_ALLOCATIONS_BINARY;
    disturbance.terminal = true;
    disturbance.output_on_terminal = true;
    disturbance.environment.push_back(std::string("TERM=") + GetParam());
    disturbance.environment.push_back(count ? "MIRDAX_FAIL_ALLOCATIONS_AFTER=" +
                                                  std::to_string(*count)
                                            : "MIRDAX_REPORT_ALLOCATIONS=1");
    fs::remove(dir_.at("mirdax.txt"));
    return run_mirdax_disturbed(dir_.path(), "main\r\nn\r\n", disturbance);
  }

  ScratchDir dir_;
};

TEST_P(OutOfMemoryOnTerminal, AtEverySampledAllocationEndsInOrder) {
  const RunResult whole = run_failing_after(std::nullopt);
  ASSERT_TRUE(whole.exited && whole.exit_status == 0) << whole.terminal;
  const size_t reported = whole.terminal.find("allocations ");
  ASSERT_NE(reported, std::string::npos) << whole.terminal;
  const long total = std::stol(whole.terminal.substr(reported + 12));
  const std::optional<std::string> whole_log = dir_.read("mirdax.txt");
  ASSERT_TRUE(whole_log.has_value());

  // Every other count of the start-up, where the terminal makes its own
  // allocations, then a sample of the rest of the run.
  constexpr long start_up = 48;
  std::vector<long> counts;
  for (long count = 0; count < start_up && count < total; count += 2) counts.push_back(count);
  for (long step = 1; step <= 10; ++step)
    counts.push_back(start_up + (total - start_up) * step / 11);

  int start_up_failures = 0;
  int reports = 0;
  for (long count : counts) {
    SCOPED_TRACE("allocations before the failure: " + std::to_string(count));
    const RunResult run = run_failing_after(count);
    ASSERT_TRUE(run.exited) << "signal " << run.signal << (run.timed_out ? ", timed out" : "")
                            << "\n"
                            << run.terminal;
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(run.settings_kept);
    EXPECT_EQ(run.terminal.find("terminate called"), std::string::npos) << run.terminal;
    const std::optional<std::string> log = dir_.read("mirdax.txt");
    if (run.terminal.find("Out of memory") == std::string::npos) {
      // The allocations left fitted after all.
      EXPECT_EQ(log, whole_log);
      continue;
    }
    ++(run.terminal.find("Out of memory in module") == std::string::npos ? start_up_failures
                                                                         : reports);
    if (log && !log->empty()) {
      EXPECT_EQ(whole_log->substr(0, log->size()), *log);
      EXPECT_EQ(log->substr(log->size() - 2), "\r\n");
    }
  }
  EXPECT_GT(start_up_failures, 0);
  EXPECT_GT(reports, 0);
}

INSTANTIATE_TEST_SUITE_P(Types, OutOfMemoryOnTerminal,
                         ::testing::Values("xterm-256color", "linux"));

}  // namespace
}  // namespace mirdax::e2e
