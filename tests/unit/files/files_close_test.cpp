// Closing: nothing for a number not open, the last block written out, and a
// channel whose closing fails released before its error, so that closing
// every file comes to an end.
#include <string>

#include "unit/files/file_fixture.h"

namespace mirdax::test {
namespace {

using runtime::close_all;
using runtime::close_file;
using runtime::write_line;

TEST_F(FileFixture, ClosingANumberNotOpenDoesNothing) {
  for (int number : {0, 1, 255, 1000}) close_file(rt, number);
  EXPECT_EQ(machine.calls(Call::Close), 0);
}

TEST_F(FileFixture, AFailedCloseReleasesTheChannel) {
  machine.add_file("C:\\A.TXT", "");
  open("a.txt", 1, OpenMode::Input);
  machine.inject(failing(Call::Close, "A.TXT", 6));
  EXPECT_EQ(error_of([&] { close_file(rt, 1); }), RunError::PathFileAccessError);
  EXPECT_TRUE(rt.channels.open.empty());
  open("a.txt", 1, OpenMode::Input);  // the number is free again
}

TEST_F(FileFixture, AFailedCloseOfACharacterDeviceIsADeviceError) {
  open("nul", 1, OpenMode::Output);
  machine.inject(failing(Call::Close, "NUL", 6));
  EXPECT_EQ(error_of([&] { close_file(rt, 1); }), RunError::DeviceIoError);
  EXPECT_TRUE(rt.channels.open.empty());
}

TEST_F(FileFixture, AFailedLastWriteOutClosesAndReleases) {
  open("out.txt", 3, OpenMode::Output);
  write_line(rt, 3, "x");
  machine.inject(failing(Call::Write, "OUT.TXT", 5, 0, 2));  // the block after the cut
  EXPECT_EQ(error_of([&] { close_file(rt, 3); }), RunError::PathFileAccessError);
  EXPECT_TRUE(rt.channels.open.empty());
  EXPECT_EQ(machine.open_handles(), 0u);
  EXPECT_EQ(machine.file("C:\\OUT.TXT"), "");
}

// As the ending does: after a failure, closing every file goes on with the
// channels that are left.
TEST_F(FileFixture, CloseAllGoesOnAfterAFailure) {
  open("a.txt", 1, OpenMode::Output);
  open("b.txt", 2, OpenMode::Output);
  open("c.txt", 3, OpenMode::Output);
  for (int number : {1, 2, 3}) write_line(rt, number, "line");
  machine.inject(short_write("B.TXT", 1, 2));
  int failures = 0;
  while (!rt.channels.open.empty()) {
    if (error_of([&] { close_all(rt); }) == RunError::DiskFull) ++failures;
  }
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(machine.open_handles(), 0u);
  EXPECT_EQ(machine.file("C:\\A.TXT"), "line\r\n");
  EXPECT_EQ(machine.file("C:\\B.TXT"), "l");
  EXPECT_EQ(machine.file("C:\\C.TXT"), "line\r\n");
}

// A critical-error notification becomes the error of the first test that
// holds; a write-protected disk also has its buffers reset.
struct CriticalCase {
  uint8_t code;
  bool char_device;
  uint16_t extended;
  RunError error;
};

class CriticalErrors : public FileFixture, public ::testing::WithParamInterface<CriticalCase> {};

TEST_P(CriticalErrors, BecomeTheirRunError) {
  open("log.txt", 4, OpenMode::Append);
  write_line(rt, 4, "x");
  const CriticalCase& c = GetParam();
  machine.inject(critical(Call::Close, "LOG.TXT", c.code, c.char_device, c.extended));
  EXPECT_EQ(error_of([&] { close_file(rt, 4); }), c.error);
  EXPECT_EQ(machine.disk_resets(), c.code == platform::critical_code::write_protected ? 1 : 0);
  EXPECT_TRUE(rt.channels.open.empty());
}

namespace code = platform::critical_code;
INSTANTIATE_TEST_SUITE_P(
    Table, CriticalErrors,
    ::testing::Values(CriticalCase{code::not_ready, false, 32, RunError::PermissionDenied},
                      CriticalCase{code::general_failure, true, 33, RunError::PermissionDenied},
                      CriticalCase{code::write_protected, false, 0, RunError::PermissionDenied},
                      CriticalCase{code::unknown_unit, false, 0, RunError::DeviceUnavailable},
                      CriticalCase{code::out_of_paper, true, 0, RunError::OutOfPaper},
                      CriticalCase{code::write_fault, false, 0, RunError::DeviceFault},
                      CriticalCase{code::not_ready, true, 0, RunError::DeviceTimeout},
                      CriticalCase{code::general_failure, true, 0, RunError::DeviceIoError},
                      CriticalCase{code::not_ready, false, 0, RunError::DiskNotReady},
                      CriticalCase{code::unknown_media, false, 0, RunError::DiskMediaError},
                      CriticalCase{code::general_failure, false, 0, RunError::DeviceIoError}));

// Before DOS 3.0 the extended error is not asked for.
TEST_F(FileFixture, BeforeDos3ACriticalErrorIgnoresTheExtendedError) {
  machine.set_version(2, 11);
  restart();
  machine.inject(critical(Call::Open, "", code::not_ready, false, 32));
  EXPECT_EQ(error_of([&] { open("a.txt", 1, OpenMode::Input); }), RunError::DiskNotReady);
}

}  // namespace
}  // namespace mirdax::test
