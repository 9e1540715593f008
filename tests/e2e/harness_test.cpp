// The harness itself: a child it starts has its standard handles and no
// other descriptor of the test's, whether standard output is a pipe or a
// file.
#include <gtest/gtest.h>

#include <string>

#include "e2e/run_mirdax.h"

namespace mirdax::e2e {
namespace {

TEST(Harness, AChildStartsWithOnlyItsStandardHandles) {
  ScratchDir dir;
  for (StdoutTo stdout_to : {StdoutTo::Pipe, StdoutTo::File}) {
    SCOPED_TRACE(stdout_to == StdoutTo::Pipe ? "output to a pipe" : "output to a file");
    // The shell lists its own descriptors; the command after the listing
    // keeps it from handing its process over to ls, whose listing would
    // show the descriptor it lists with.
    const RunResult run =
        run_command(dir.path(), {"sh", "-c", "ls /proc/$$/fd; :"}, "input", stdout_to);
    ASSERT_TRUE(run.exited && run.exit_status == 0) << run.err;
    EXPECT_EQ(run.out, "0\n1\n2\n");
  }
}

}  // namespace
}  // namespace mirdax::e2e
