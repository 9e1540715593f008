/*
 * Checks how host errno values turn into DOS outcomes, calling the translation functions directly
 * without touching a disk. An outcome is either a plain DOS error code or a critical failure that
 * carries its own code and says whether a character device was involved. The first test covers
 * failed opens through a table, the second failed transfers, and the third the extended error
 * number derived from either kind of outcome.
 */
#include "platform/host/fs/host_fs_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace mirdax::platform::host {
namespace {

// One row of the table. The sign of critical decides which expectation counts: when it is zero or
// more, dos is not looked at and stays 0.
struct ErrnoCase {
  int error;
  MissingPart missing;
  uint16_t dos;  // expected error code, when not critical
  int critical;  // expected critical code, or -1
};

TEST(HostFsErrorsTest, OpenFailuresReadAsDosOutcomes) {
  const MissingPart last = MissingPart::LastComponent;
  for (const ErrnoCase& c : {
           // ENOENT and ELOOP depend on which part of the path was missing, so each appears twice.
           // ENOTDIR gives path_not_found even for the last component, since something before it
           // was no directory.
           ErrnoCase{ENOENT, last, dos_error::file_not_found, -1},
           ErrnoCase{ENOENT, MissingPart::Directory, dos_error::path_not_found, -1},
           ErrnoCase{ELOOP, last, dos_error::file_not_found, -1},
           ErrnoCase{ELOOP, MissingPart::Directory, dos_error::path_not_found, -1},
           ErrnoCase{ENOTDIR, last, dos_error::path_not_found, -1},
           ErrnoCase{EACCES, last, dos_error::access_denied, -1},
           ErrnoCase{EPERM, last, dos_error::access_denied, -1},
           ErrnoCase{EISDIR, last, dos_error::access_denied, -1},
           ErrnoCase{EMFILE, last, dos_error::too_many_open_files, -1},
           ErrnoCase{ENFILE, last, dos_error::too_many_open_files, -1},
           ErrnoCase{EROFS, last, 0, critical_code::write_protected},
           ErrnoCase{EIO, last, 0, critical_code::general_failure},
           ErrnoCase{ENOMEDIUM, last, 0, critical_code::not_ready},
       }) {
    DosResult outcome = open_failure(c.error, c.missing);
    EXPECT_FALSE(outcome.ok()) << c.error;
    if (c.critical < 0) {
      EXPECT_EQ(outcome.error, c.dos) << c.error;
      EXPECT_FALSE(outcome.critical) << c.error;
    } else {
      // The assertion guards the dereferences below: an empty optional ends the whole test here,
      // and later rows are not run.
      ASSERT_TRUE(outcome.critical) << c.error;
      EXPECT_EQ(outcome.critical->code, c.critical) << c.error;
      EXPECT_FALSE(outcome.critical->char_device) << c.error;
    }
  }
}

// The same errno is passed with both flags to show that the flag alone sets char_device. EBADF
// becomes a plain access_denied, not a critical failure.
TEST(HostFsErrorsTest, TransferFailuresNameTheUnitKind) {
  DosResult on_device = transfer_failure(EIO, true);
  ASSERT_TRUE(on_device.critical);
  EXPECT_EQ(on_device.critical->code, critical_code::general_failure);
  EXPECT_TRUE(on_device.critical->char_device);
  EXPECT_FALSE(transfer_failure(EIO, false).critical->char_device);
  EXPECT_EQ(transfer_failure(EBADF, false).error, dos_error::access_denied);
}

// A plain error is its own extended error, as 3 for path_not_found. A critical code has 19 added:
// not_ready is 2 and gives 21, general_failure is 12 and gives 31.
TEST(HostFsErrorsTest, ExtendedErrorOfCriticalFailuresCountsFromNineteen) {
  EXPECT_EQ(extended_error_of(DosResult::failure(dos_error::path_not_found)), 3);
  EXPECT_EQ(extended_error_of(DosResult::interrupted({critical_code::write_protected, false})), 19);
  EXPECT_EQ(extended_error_of(DosResult::interrupted({critical_code::not_ready, true})), 21);
  EXPECT_EQ(extended_error_of(DosResult::interrupted({critical_code::general_failure, false})), 31);
}

}  // namespace
}  // namespace mirdax::platform::host
