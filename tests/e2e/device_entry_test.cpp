// Entries that name the system's devices rather than files: with no terminal
// to type on, the console device reads as an empty file, and the null device
// always does, so neither can stall a search.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/expected_output.h"
#include "e2e/run_mirdax.h"

namespace mirdax::e2e {
namespace {

class DeviceEntry : public ::testing::TestWithParam<std::string> {};

TEST_P(DeviceEntry, ReadsAsEmptyAndTheSearchEnds) {
  ScratchDir dir;
  dir.write("sub/other.hc", "");
  dir.write("progs.src", GetParam() + "\r\n");
  const RunResult run_result = run_mirdax(dir.path(), "x\r\nn\r\n");
  ASSERT_TRUE(ended_cleanly(run_result));
  EXPECT_EQ(dir.read("mirdax.txt"), log_group("x", {not_found_line("x")}));
}

INSTANTIATE_TEST_SUITE_P(Names, DeviceEntry, ::testing::Values("con.hc", "NUL.hc", "sub/nul.hc"));

// A search that waits on a named pipe (held open by a writer that writes
// nothing) after a source full of hits: while it waits, the log holds every
// block written out so far, as if each had been written at its own
// write-out. The test lets the pipe end only once the log shows them, so a
// log that lags keeps the search waiting until the run's time is up.
TEST(DeviceWait, FindsEveryBlockWrittenOutInTheLog) {
  std::vector<std::string> hits;
  std::string source;
  for (int n = 1; n <= 12000; ++n) {
    source += "  printf(\"" + std::to_string(n) + "\");\r\n";
    hits.push_back(match_line("printf", "main.hc", n));
  }
  ScratchDir dir;
  dir.write("main.hc", source);
  dir.write("progs.src", "main.hc\r\nwait.hc\r\n");
  ASSERT_EQ(mkfifo(dir.at("wait.hc").c_str(), 0666), 0);
  int writer = open(dir.at("wait.hc").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string whole = log_group("printf", hits);
  // Everything but the footer reached the log's channel before the wait;
  // its whole blocks have been written out.
  const std::string before_wait = log_header("printf") + crlf_lines(hits);
  const std::string written_out = before_wait.substr(0, before_wait.size() / 512 * 512);
  ASSERT_GT(written_out.size(), 300000u);  // more than the host ever gathers

  Disturbance disturbance;
  disturbance.signal = SIGCONT;  // changes nothing: it only marks the moment
  disturbance.when = [&](int) {
    if (dir.read("mirdax.txt").value_or("") != written_out) return false;
    close(writer);
    writer = -1;
    return true;
  };
  const RunResult run = run_mirdax_disturbed(dir.path(), "printf\r\nn\r\n", disturbance);
  if (writer >= 0) close(writer);
  ASSERT_FALSE(run.timed_out) << "the log never showed the blocks written out before the wait";
  ASSERT_TRUE(ended_cleanly(run)) << run.err;
  EXPECT_EQ(dir.read("mirdax.txt"), whole);
}

}  // namespace
}  // namespace mirdax::e2e
