// Entries that name the system's devices rather than files: with no terminal
// to type on, the console device reads as an empty file, and the null device
// always does, so neither can stall a search.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace mirdax::e2e
