// Injected faults: which call they strike and what they leave behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"

namespace mirdax::platform::sim {
namespace {

// Each test arms a machine with faults, makes a few calls and checks both the call that is struck
// and the state afterwards. A fault is tied to one kind of call, to a file name or to an empty
// path that matches whatever the call works on, and to a count of matching calls. The fixture
// gives each test its own machine with a file of four bytes and an empty one, so armed faults and
// call counts never carry over.
std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class SimFaults : public ::testing::Test {
 protected:
  SimFaults() {
    machine.add_file("C:\\PROGS.SRC", "list");
    machine.add_file("C:\\MIRDAX.TXT", "");
  }
  uint16_t open(const char* name) {
    return static_cast<uint16_t>(machine.open(name, Access::ReadWrite).value);
  }
  SimMachine machine;
};

TEST_F(SimFaults, NthMatchingCallFailsWithItsError) {
  // The 2 counts matching opens only. Opening MIRDAX.TXT does not count, the first open of
  // PROGS.SRC passes, the second fails and the third passes again.
  machine.inject(Fault::failing(Call::Open, "progs.src", dos_error::access_denied, 2,
                                dos_error::sharing_violation));
  EXPECT_TRUE(machine.open("C:\\MIRDAX.TXT", Access::Read).ok()) << "another file";
  EXPECT_TRUE(machine.open("C:\\PROGS.SRC", Access::Read).ok());
  EXPECT_EQ(machine.open("C:\\PROGS.SRC", Access::Read).error, dos_error::access_denied);
  EXPECT_EQ(machine.extended_error(), dos_error::sharing_violation);
  EXPECT_TRUE(machine.open("C:\\PROGS.SRC", Access::Read).ok());
  EXPECT_EQ(machine.extended_error(), dos_error::sharing_violation) << "success leaves it";
  // The struck call is counted too: one open of MIRDAX.TXT and three of PROGS.SRC.
  EXPECT_EQ(machine.calls(Call::Open), 4);
}

TEST_F(SimFaults, EveryCallWhenNthIsZeroAndExtendedErrorDefaultsToTheError) {
  machine.inject(Fault::failing(Call::Create, "", dos_error::access_denied, 0));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(machine.create("C:\\ENTS.TXT").error, dos_error::access_denied);
  }
  EXPECT_EQ(machine.extended_error(), dos_error::access_denied);
  EXPECT_EQ(machine.file("C:\\ENTS.TXT"), std::nullopt);
}

TEST_F(SimFaults, CriticalErrorInterruptsARead) {
  uint16_t handle = open("C:\\PROGS.SRC");
  // A critical error reaches the caller in `result.critical`, apart from an ordinary error code,
  // and still makes ok() false.
  machine.inject(
      Fault::interrupting(Call::Read, "", CriticalError{critical_code::not_ready, false}));
  uint8_t buffer[8];
  DosResult result = machine.read(handle, buffer);
  ASSERT_TRUE(result.critical);
  EXPECT_EQ(result.critical->code, critical_code::not_ready);
  EXPECT_FALSE(result.critical->char_device);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(machine.extended_error(), 21) << "DOS: drive not ready";
  // The file position did not move, so the next read gets all four bytes of "list".
  EXPECT_EQ(machine.read(handle, buffer).value, 4u) << "nothing was consumed";
}

TEST_F(SimFaults, ShortWriteTakesOnlyTheFirstBytes) {
  uint16_t handle = open("C:\\MIRDAX.TXT");
  machine.inject(Fault::short_write("MIRDAX.TXT", 2));
  EXPECT_EQ(machine.write(handle, bytes_of("abcd")).value, 2u);
  // The position moved on by the two bytes taken, not the four offered, so "ef" lands right behind
  // "ab".
  EXPECT_EQ(machine.write(handle, bytes_of("ef")).value, 2u);
  EXPECT_EQ(machine.file("C:\\MIRDAX.TXT"), "abef");
  // The log keeps the sizes asked for, 4 and 2, not the sizes taken.
  EXPECT_EQ(machine.writes_to("C:\\MIRDAX.TXT"), (std::vector<size_t>{4, 2}));
  EXPECT_EQ(machine.extended_error(), dos_error::none);
}

TEST_F(SimFaults, FailedCloseStillFreesTheHandle) {
  uint16_t handle = open("C:\\MIRDAX.TXT");
  machine.inject(
      Fault::interrupting(Call::Close, "", CriticalError{critical_code::write_protected}));
  EXPECT_TRUE(machine.close(handle).critical);
  EXPECT_EQ(machine.open_handles(), 0u);
  EXPECT_EQ(machine.close(handle).error, dos_error::invalid_handle);
}

TEST_F(SimFaults, EmptyPathAlsoStrikesTheStandardHandles) {
  machine.inject(Fault::failing(Call::DeviceInfo, "MIRDAX.TXT", dos_error::invalid_handle, 0));
  // With no count given, the fault strikes the first matching call only; the second write below
  // goes through.
  machine.inject(Fault::failing(Call::Write, "", dos_error::access_denied));
  EXPECT_TRUE(machine.device_info(standard_output).ok()) << "a named file never matches";
  EXPECT_EQ(machine.write(standard_output, bytes_of("x")).error, dos_error::access_denied);
  EXPECT_TRUE(machine.write(standard_output, bytes_of("x")).ok());
}

TEST_F(SimFaults, SeekAndRawModeFaults) {
  uint16_t handle = open("C:\\PROGS.SRC");
  machine.inject(Fault::failing(Call::Seek, "", dos_error::invalid_function));
  machine.inject(Fault::failing(Call::SetRawMode, "", dos_error::invalid_function));
  EXPECT_EQ(machine.seek(handle, 0, SeekFrom::End).error, dos_error::invalid_function);
  // The fault is used up, and the end of "list" is at 4.
  EXPECT_EQ(machine.seek(handle, 0, SeekFrom::End).value, 4u);
  EXPECT_EQ(machine.set_raw_mode(standard_input).error, dos_error::invalid_function);
  EXPECT_FALSE(machine.device_info(standard_input).value & device_bits::raw_mode);
}

}  // namespace
}  // namespace mirdax::platform::sim
