// Blocks lent by the simulated machine and consumed give what plain reads
// of 512 bytes give: the same bytes, the same end, the same failure at the
// same block, the same count of reads.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_machine.h"
#include "support/lend_trace.h"

namespace mirdax::platform::sim {
namespace {

// Reads the same file once by plain reads and once through lent blocks, and expects equal traces
// and equal read counts, with and without an injected failure. A second test pins down which
// handles lend at all, and that a partial block at the end is never lent.
std::string file_of(size_t size) {
  std::string bytes;
  // The i / 512 term shifts the pattern from block to block: byte 0 is 'a', while byte 512 has
  // (3584 + 1) % 26 = 23 and is 'x'.
  for (size_t i = 0; i < size; ++i) bytes += static_cast<char>('a' + (i * 7 + i / 512) % 26);
  return bytes;
}

struct Setting {
  size_t size;
  size_t window;
  int failing_read;  // 0: none
};

TEST(SimLendBlocks, LentBlocksReadAsPlainReads) {
  // The sizes lie around the 512-byte block. 70000 is 136 * 512 + 368, so read 137 brings the last
  // bytes and a failure at 138 strikes only after all the data.
  const Setting settings[] = {{0, 128, 0},       {511, 128, 0},   {512, 1, 0},
                              {513, 2, 0},       {70000, 128, 0}, {70000, 3, 0},
                              {100 * 512, 7, 0}, {70000, 128, 1}, {70000, 128, 2},
                              {70000, 128, 77},  {70000, 5, 130}, {70000, 128, 138}};
  for (const Setting& s : settings) {
    for (uint32_t seed = 1; seed <= 5; ++seed) {
      std::vector<std::string> traces[2];
      int reads[2];
      for (int lending = 0; lending < 2; ++lending) {
        // Each pass gets a new machine, so the read count and the fault's own count start from
        // zero for both.
        SimMachine machine;
        machine.add_file("C:\\F.HC", file_of(s.size));
        machine.set_lend_window(s.window);
        if (s.failing_read != 0) {
          machine.inject(
              Fault::failing(Call::Read, "F.HC", dos_error::access_denied, s.failing_read));
        }
        uint16_t handle = static_cast<uint16_t>(machine.open("C:\\F.HC", Access::Read).value);
        traces[lending] = lending ? test::lent_read_trace(machine, handle, seed)
                                  : test::plain_read_trace(machine, handle);
        reads[lending] = machine.calls(Call::Read);
      }
      std::string what = std::to_string(s.size) + " bytes, window " + std::to_string(s.window) +
                         ", failing read " + std::to_string(s.failing_read);
      EXPECT_EQ(traces[1], traces[0]) << what;
      EXPECT_EQ(reads[1], reads[0]) << what;
    }
  }
}

TEST(SimLendBlocks, NothingIsLentButWholeBlocksOfReadableFiles) {
  SimMachine machine;
  machine.add_file("C:\\F.HC", file_of(1000));
  uint16_t writing = static_cast<uint16_t>(machine.open("C:\\F.HC", Access::Write).value);
  uint16_t reading = static_cast<uint16_t>(machine.open("C:\\F.HC", Access::Read).value);
  uint16_t device = static_cast<uint16_t>(machine.open("C:\\NUL", Access::Read).value);
  // Nothing is lent for a handle opened only for writing, nor for a device, which has no file
  // blocks.
  EXPECT_TRUE(machine.lend_blocks(writing).empty());
  EXPECT_TRUE(machine.lend_blocks(device).empty());
  EXPECT_TRUE(machine.lend_blocks(standard_input).empty());
  EXPECT_EQ(machine.lend_blocks(reading).size(), 512u);
  machine.consume_blocks(reading, 1);
  EXPECT_TRUE(machine.lend_blocks(reading).empty());  // 488 bytes are left: no whole block
}

}  // namespace
}  // namespace mirdax::platform::sim
