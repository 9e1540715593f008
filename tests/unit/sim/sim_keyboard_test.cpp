// The simulated keyboard's type-ahead.
#include <gtest/gtest.h>

#include "platform/sim/sim_machine.h"

namespace mirdax::platform::sim {
namespace {

// Keys queued by type() or press() come back in order as pairs of character and scan code, through
// reads that take a key and peeks that leave it. The flag passed to both chooses whether the
// extended prefix 0xE0 is shown or given as 0.
TEST(SimKeyboard, TypedKeysCarryTheirScanCodes) {
  SimMachine machine;
  machine.type("a\r\b\x1b\t\x03");
  const Key expected[] = {{'a', 30}, {13, 28}, {8, 14}, {27, 1}, {9, 15}, {3, 46}};
  for (Key key : expected) EXPECT_EQ(machine.read_key(true), key);
  EXPECT_EQ(machine.keys_waiting(), 0u);
}

TEST(SimKeyboard, PeekLeavesTheKeyAndEmptyReadsGiveBreak) {
  SimMachine machine;
  EXPECT_EQ(machine.peek_key(true), std::nullopt);
  machine.press(Key{0, 72});
  EXPECT_EQ(machine.peek_key(true), (Key{0, 72}));
  EXPECT_EQ(machine.keys_waiting(), 1u);
  EXPECT_EQ(machine.read_key(true), (Key{0, 72}));
  // A read with nothing queued returns at once with a zero key and counts as starved; the empty
  // peek above did not count.
  EXPECT_EQ(machine.read_key(true), (Key{0, 0}));
  EXPECT_EQ(machine.keyboard_starved(), 1);
}

TEST(SimKeyboard, OlderFunctionsReportTheExtendedPrefixAsZero) {
  SimMachine machine;
  machine.press(Key{0xE0, 0x48});
  EXPECT_EQ(machine.peek_key(false), (Key{0, 0x48}));
  // The first peek changed only its answer: the queued key still holds 0xE0.
  EXPECT_EQ(machine.peek_key(true), (Key{0xE0, 0x48}));
  EXPECT_EQ(machine.read_key(false), (Key{0, 0x48}));
}

TEST(SimKeyboard, FlushEmptiesTheTypeAhead) {
  SimMachine machine;
  machine.type("n\r");
  machine.flush_typeahead();
  EXPECT_EQ(machine.keys_waiting(), 0u);
  EXPECT_EQ(machine.keyboard_starved(), 0);
}

}  // namespace
}  // namespace mirdax::platform::sim
