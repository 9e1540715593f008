// The host file system on a real directory under /tmp: names through the
// DOS view, creation, the DOS error codes, devices and read-ahead coherence.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "platform/host/fs/host_file_system.h"
#include "support/lend_trace.h"
#include "support/short_reading_file.h"
#include "tests/unit/host_fs/host_fs_disk_fixture.h"

namespace mirdax::platform::host {
namespace {

TEST_F(HostFsDiskTest, CurrentDirectoryInShortForm) {
  ASSERT_EQ(mkdir(host("abc_long_name").c_str(), 0777), 0);
  put("abc_long_name/f.txt", "inside");
  CwdGuard guard;

  ASSERT_EQ(chdir(host("abc_long_name").c_str()), 0);
  std::string directory;
  ASSERT_TRUE(fs_.current_directory(2, directory).ok());
  EXPECT_EQ("C:\\" + directory + "\\", prefix_ + "ABC_LO~1\\");
  EXPECT_EQ(directory.substr(0, 4), "TMP\\");
  // The short form leads back to the same directory.
  uint16_t handle = open_ok("ABC_LO~1\\F.TXT", Access::Read);
  EXPECT_EQ(read_some(handle, 100), "inside");

  ASSERT_EQ(chdir("/"), 0);
  ASSERT_TRUE(fs_.current_directory(2, directory).ok());
  EXPECT_EQ(directory, "");

  for (uint8_t drive : {0, 1, 3, 25}) {
    EXPECT_EQ(fs_.current_directory(drive, directory).error, dos_error::invalid_drive);
  }
  EXPECT_EQ(fs_.current_drive(), 2);
}

TEST_F(HostFsDiskTest, OpensThroughAliasOrPlainNameInAnyLetterCase) {
  put("parser_tables.hc", "P");
  put("Readme.TXT", "R");
  put("Main.hc", "M upper");
  put("main.hc", "M lower");
  ASSERT_EQ(mkdir(host("Sub Directory").c_str(), 0777), 0);
  put("Sub Directory/x.txt", "X");

  struct Case {
    const char* name;
    const char* contents;
  };
  for (const Case& c :
       {Case{"PARSER~1.HC", "P"}, Case{"parser~1.hc", "P"}, Case{"README.TXT", "R"},
        Case{"readme.txt", "R"}, Case{"MAIN~1.HC", "M upper"}, Case{"MAIN~2.HC", "M lower"},
        Case{"MAIN.HC", "M lower"},  // by host name: the lower-case spelling
        Case{"SUBDIR~1\\X.TXT", "X"}, Case{"SUBDIR~1/X.TXT", "X"}}) {
    uint16_t handle = open_ok(c.name, Access::Read);
    EXPECT_EQ(read_some(handle, 100), c.contents) << c.name;
    EXPECT_TRUE(fs_.close(handle).ok());
  }
}

TEST_F(HostFsDiskTest, SeesEntriesMadeBehindItsBack) {
  EXPECT_EQ(fs_.open(dos("LATE.TXT"), Access::Read).error, dos_error::file_not_found);
  put("late.txt", "late");
  uint16_t handle = open_ok("LATE.TXT", Access::Read);
  EXPECT_EQ(read_some(handle, 100), "late");
}

TEST_F(HostFsDiskTest, CreateNamesNewFilesInLowerCaseAndCutsExistingOnes) {
  put("Data.Bin", "old contents");
  put("long_name_file.txt", "old contents");

  DosResult made = fs_.create(dos("NEWFILE.TXT"));
  ASSERT_TRUE(made.ok());
  EXPECT_TRUE(exists("newfile.txt"));
  EXPECT_FALSE(exists("NEWFILE.TXT"));
  uint16_t handle = static_cast<uint16_t>(made.value);
  EXPECT_EQ(fs_.write(handle, bytes_of("abc")).value, 3u);
  // A created file is open for reading too.
  EXPECT_EQ(fs_.seek(handle, 0, SeekFrom::Start).value, 0u);
  EXPECT_EQ(read_some(handle, 10), "abc");
  EXPECT_TRUE(fs_.close(handle).ok());
  EXPECT_EQ(contents("newfile.txt"), "abc");

  for (const char* name : {"DATA.BIN", "LONG_N~1.TXT"}) {
    made = fs_.create(dos(name));
    ASSERT_TRUE(made.ok()) << name;
    EXPECT_TRUE(fs_.close(static_cast<uint16_t>(made.value)).ok());
  }
  EXPECT_EQ(contents("Data.Bin"), "");
  EXPECT_EQ(contents("long_name_file.txt"), "");
  EXPECT_FALSE(exists("data.bin"));
  EXPECT_FALSE(exists("long_n~1.txt"));
}

TEST_F(HostFsDiskTest, FailuresGiveDosErrorCodes) {
  put("file.txt", "f");
  ASSERT_EQ(mkdir(host("dir").c_str(), 0777), 0);
  std::string drive_d = "D" + prefix_.substr(1);

  struct Case {
    std::string name;
    bool create;
    uint16_t error;
  };
  for (const Case& c : std::vector<Case>{
           {dos("MISSING.TXT"), false, dos_error::file_not_found},
           {dos("NODIR\\FILE.TXT"), false, dos_error::path_not_found},
           {dos("NODIR\\FILE.TXT"), true, dos_error::path_not_found},
           {dos("FILE.TXT\\X.TXT"), false, dos_error::path_not_found},
           {dos("DIR"), false, dos_error::access_denied},
           {dos("DIR"), true, dos_error::access_denied},
           {dos("DIR\\"), false, dos_error::path_not_found},
           {dos(".\\FILE.TXT"), false, dos_error::path_not_found},
           {dos("DIR\\..\\FILE.TXT"), false, dos_error::path_not_found},
           {drive_d + "FILE.TXT", false, dos_error::path_not_found},
           {"C:FILE.TXT", false, dos_error::path_not_found},
       }) {
    DosResult outcome = c.create ? fs_.create(c.name) : fs_.open(c.name, Access::Read);
    EXPECT_EQ(outcome.error, c.error) << c.name;
    EXPECT_FALSE(outcome.critical) << c.name;
    EXPECT_EQ(fs_.extended_error(), c.error) << c.name;
  }
  // Opening never creates.
  EXPECT_EQ(fs_.open(dos("MISSING.TXT"), Access::Write).error, dos_error::file_not_found);
  EXPECT_FALSE(exists("missing.txt"));
}

// Permissions do not bind the superuser: run as root, the calls are made in a
// child that has dropped to the unprivileged user "nobody" (65534).
TEST_F(HostFsDiskTest, RefusedPermissionIsAccessDenied) {
  put("locked.txt", "x");
  ASSERT_EQ(chmod(host("locked.txt").c_str(), 0), 0);
  // Each refusal that did not come sets one bit.
  auto refusals_missing = [this] {
    int missing = 0;
    if (fs_.open(dos("LOCKED.TXT"), Access::Read).error != dos_error::access_denied) missing |= 1;
    if (fs_.create(dos("LOCKED.TXT")).error != dos_error::access_denied) missing |= 2;
    if (fs_.extended_error() != dos_error::access_denied) missing |= 4;
    return missing;
  };
  if (geteuid() != 0) {
    EXPECT_EQ(refusals_missing(), 0);
    return;
  }
  ASSERT_EQ(chmod(root_.c_str(), 0755), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(64);
    _exit(refusals_missing());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 64) << "could not drop to the user nobody";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "bits of the refusals that did not come (open 1, create 2, "
                                       "extended error 4)";
  EXPECT_EQ(contents("locked.txt"), "x");
}

TEST_F(HostFsDiskTest, HandlesAreNumberedFromFiveLowestFree) {
  put("a.txt", "a");
  uint16_t first = open_ok("A.TXT", Access::Read);
  uint16_t second = open_ok("A.TXT", Access::Read);
  uint16_t third = open_ok("A.TXT", Access::Read);
  EXPECT_EQ(first, 5);
  EXPECT_EQ(second, 6);
  EXPECT_EQ(third, 7);
  EXPECT_TRUE(fs_.close(second).ok());
  EXPECT_EQ(open_ok("A.TXT", Access::Read), 6);
  EXPECT_EQ(fs_.close(second + 10).error, dos_error::invalid_handle);
  EXPECT_EQ(fs_.extended_error(), dos_error::invalid_handle);
}

TEST_F(HostFsDiskTest, AccessOfTheOpenIsKept) {
  put("a.txt", "abc");
  uint16_t reader = open_ok("A.TXT", Access::Read);
  uint16_t writer = open_ok("A.TXT", Access::Write);
  EXPECT_EQ(fs_.write(reader, bytes_of("x")).error, dos_error::access_denied);
  std::vector<uint8_t> buffer(4);
  EXPECT_EQ(fs_.read(writer, buffer).error, dos_error::access_denied);
  EXPECT_EQ(contents("a.txt"), "abc");
}

TEST_F(HostFsDiskTest, WritingNothingCutsTheFileAtThePosition) {
  put("cut.txt", "0123456789");
  uint16_t handle = open_ok("CUT.TXT", Access::ReadWrite);
  EXPECT_EQ(fs_.seek(handle, 4, SeekFrom::Start).value, 4u);
  DosResult cut = fs_.write(handle, {});
  EXPECT_TRUE(cut.ok());
  EXPECT_EQ(cut.value, 0u);
  EXPECT_EQ(contents("cut.txt"), "0123");
  EXPECT_EQ(fs_.seek(handle, 0, SeekFrom::End).value, 4u);
}

TEST_F(HostFsDiskTest, SeekFromEachOrigin) {
  put("s.txt", "0123456789");
  uint16_t handle = open_ok("S.TXT", Access::Read);
  EXPECT_EQ(fs_.seek(handle, -3, SeekFrom::End).value, 7u);
  EXPECT_EQ(read_some(handle, 2), "78");
  EXPECT_EQ(fs_.seek(handle, -5, SeekFrom::Current).value, 4u);
  EXPECT_EQ(read_some(handle, 1), "4");
  EXPECT_EQ(fs_.seek(handle, 20, SeekFrom::Start).value, 20u);
  EXPECT_EQ(read_some(handle, 4), "");
  EXPECT_EQ(fs_.seek(handle, -1, SeekFrom::Start).error, dos_error::invalid_function);
}

TEST_F(HostFsDiskTest, ReadAheadFollowsWritesThroughAnyHandle) {
  std::string expected;
  for (int i = 0; i < 200000; ++i) expected.push_back(static_cast<char>('a' + i % 23));
  put("big.txt", expected);
  uint16_t reader = open_ok("BIG.TXT", Access::Read);
  uint16_t writer = open_ok("BIG.TXT", Access::Write);

  EXPECT_EQ(read_some(reader, 512), expected.substr(0, 512));
  ASSERT_EQ(fs_.seek(writer, 1000, SeekFrom::Start).value, 1000u);
  ASSERT_EQ(fs_.write(writer, bytes_of("XYZ")).value, 3u);
  expected.replace(1000, 3, "XYZ");
  EXPECT_EQ(read_some(reader, 1024), expected.substr(512, 1024));

  // Small reads across the ends of read-ahead blocks, then one large read.
  std::string seen = expected.substr(0, 1536);
  while (seen.size() < 150000) seen += read_some(reader, 512);
  seen += read_some(reader, 100000);
  EXPECT_EQ(seen, expected);

  // The file grows through the other handle: the reader sees the new end.
  ASSERT_EQ(fs_.seek(writer, 0, SeekFrom::End).value, 200000u);
  ASSERT_EQ(fs_.write(writer, bytes_of("tail")).value, 4u);
  EXPECT_EQ(read_some(reader, 512), "tail");
}

TEST_F(HostFsDiskTest, DiskFilesAreNotDevices) {
  put("d.txt", "d");
  uint16_t handle = open_ok("D.TXT", Access::Read);
  EXPECT_EQ(fs_.device_info(handle).value, 0u);
  EXPECT_EQ(fs_.set_raw_mode(handle).error, dos_error::invalid_function);
}

TEST_F(HostFsDiskTest, NulSwallowsWritesAndReadsEmptyInAnyDirectory) {
  put("nul.txt", "a host file under a device name");
  for (const char* name : {"NUL", "NUL.TXT", "nul.dat"}) {
    DosResult opened = fs_.open(dos(name), Access::ReadWrite);
    ASSERT_TRUE(opened.ok()) << name;
    uint16_t handle = static_cast<uint16_t>(opened.value);
    EXPECT_EQ(read_some(handle, 10), "");
    EXPECT_EQ(fs_.write(handle, bytes_of("gone")).value, 4u);
    EXPECT_EQ(fs_.device_info(handle).value, device_bits::char_device | device_bits::null_device);
    EXPECT_TRUE(fs_.set_raw_mode(handle).ok());
    EXPECT_EQ(fs_.device_info(handle).value,
              device_bits::char_device | device_bits::null_device | device_bits::raw_mode);
    EXPECT_TRUE(fs_.close(handle).ok());
  }
  EXPECT_TRUE(fs_.create(dos("NUL.TXT")).ok());
  EXPECT_EQ(contents("nul.txt"), "a host file under a device name");
  // The directory on the way must still exist.
  EXPECT_EQ(fs_.open(dos("NODIR\\NUL"), Access::Read).error, dos_error::path_not_found);
}

TEST_F(HostFsDiskTest, ConIsTheConsoleDevice) {
  con_.keys = {'h', 'i'};
  uint16_t handle = open_ok("CON", Access::ReadWrite);
  EXPECT_EQ(read_some(handle, 1), "h");
  EXPECT_EQ(read_some(handle, 5), "i");  // no more keys
  EXPECT_EQ(fs_.write(handle, bytes_of("shown")).value, 5u);
  EXPECT_EQ(con_.shown, "shown");
  EXPECT_EQ(fs_.device_info(handle).value,
            device_bits::char_device | device_bits::console_input | device_bits::console_output);
}

TEST_F(HostFsDiskTest, AuxAndPrnOpenButNeverAnswer) {
  for (const char* name : {"AUX", "PRN.TXT"}) {
    uint16_t handle = open_ok(name, Access::ReadWrite);
    std::vector<uint8_t> buffer(4);
    for (DosResult outcome : {fs_.read(handle, buffer), fs_.write(handle, bytes_of("x"))}) {
      ASSERT_TRUE(outcome.critical) << name;
      EXPECT_EQ(outcome.critical->code, critical_code::not_ready);
      EXPECT_TRUE(outcome.critical->char_device);
      EXPECT_EQ(fs_.extended_error(), 21);  // "drive not ready"
    }
    EXPECT_EQ(fs_.device_info(handle).value, device_bits::char_device);
    EXPECT_TRUE(fs_.close(handle).ok());
  }
}

TEST_F(HostFsDiskTest, HostDevicesAndFifosAreCharacterDevices) {
  DosResult null_device = fs_.open("C:\\DEV\\NULL", Access::ReadWrite);
  ASSERT_TRUE(null_device.ok());
  uint16_t handle = static_cast<uint16_t>(null_device.value);
  EXPECT_EQ(fs_.device_info(handle).value, device_bits::char_device);
  EXPECT_TRUE(fs_.set_raw_mode(handle).ok());
  EXPECT_EQ(fs_.write(handle, bytes_of("abc")).value, 3u);

  // A full medium takes fewer bytes than asked: no error.
  DosResult full = fs_.open("C:/DEV/FULL", Access::Write);
  ASSERT_TRUE(full.ok());
  DosResult put = fs_.write(static_cast<uint16_t>(full.value), bytes_of("abc"));
  EXPECT_TRUE(put.ok());
  EXPECT_EQ(put.value, 0u);

  // A FIFO without a writer opens at once and reads as ended.
  ASSERT_EQ(mkfifo(host("pipe").c_str(), 0666), 0);
  handle = open_ok("PIPE", Access::Read);
  EXPECT_EQ(fs_.device_info(handle).value, device_bits::char_device);
  EXPECT_EQ(read_some(handle, 10), "");
}

}  // namespace
}  // namespace mirdax::platform::host

namespace mirdax::platform::host {
namespace {

// Blocks lent out of the read-ahead and consumed read as plain reads do,
// through a file of several read-aheads and a last part of a block.
TEST_F(HostFsDiskTest, LentBlocksReadAsPlainReads) {
  std::string bytes;
  for (size_t i = 0; i < 300000; ++i) bytes += static_cast<char>('a' + (i * 7 + i / 512) % 26);
  put("big.hc", bytes);
  uint16_t plain = open_ok("BIG.HC", Access::Read);
  std::vector<std::string> expected = test::plain_read_trace(fs_, plain);
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    uint16_t lending = open_ok("BIG.HC", Access::Read);
    EXPECT_EQ(test::lent_read_trace(fs_, lending, seed), expected) << "seed " << seed;
    EXPECT_TRUE(fs_.close(lending).ok());
  }
  EXPECT_TRUE(fs_.lend_blocks(plain).empty());  // at the end
}

// A write to one file forgets what is read ahead of that file only.
TEST_F(HostFsDiskTest, WritingAFileKeepsTheReadAheadOfOthers) {
  put("src.hc", std::string(4096, 's'));
  put("log.txt", "");
  uint16_t source = open_ok("SRC.HC", Access::Read);
  uint16_t again = open_ok("SRC.HC", Access::Read);
  uint16_t log = open_ok("LOG.TXT", Access::Write);
  EXPECT_EQ(read_some(source, 512), std::string(512, 's'));
  EXPECT_EQ(read_some(again, 512), std::string(512, 's'));
  EXPECT_EQ(fs_.lend_blocks(source).size(), 3584u);
  EXPECT_TRUE(fs_.write(log, bytes_of("x")).ok());
  EXPECT_EQ(fs_.lend_blocks(source).size(), 3584u);
  uint16_t writing = open_ok("SRC.HC", Access::ReadWrite);
  EXPECT_EQ(fs_.seek(writing, 1000, SeekFrom::Start).value, 1000u);
  EXPECT_TRUE(fs_.write(writing, bytes_of("t")).ok());
  // Both handles on the file written lend what is read afresh.
  for (uint16_t reading : {source, again}) {
    std::span<const uint8_t> lent = fs_.lend_blocks(reading);
    ASSERT_EQ(lent.size(), 3584u);
    EXPECT_EQ(lent[1000 - 512], 't');
  }
  EXPECT_TRUE(fs_.lend_blocks(log).empty());  // opened for writing
}

// A file opened after another was read and closed sees only its own bytes,
// from its start: nothing read ahead of the other one is left to it.
TEST_F(HostFsDiskTest, AFileOpenedAfterAClosedOneReadsOnlyItsOwnBytes) {
  put("first.hc", std::string(5000, 'f'));
  put("second.hc", std::string(600, 's'));
  uint16_t first = open_ok("FIRST.HC", Access::Read);
  EXPECT_EQ(read_some(first, 512), std::string(512, 'f'));
  EXPECT_TRUE(fs_.close(first).ok());
  uint16_t second = open_ok("SECOND.HC", Access::Read);
  EXPECT_EQ(second, first);  // in the place of the first
  EXPECT_EQ(read_some(second, 512), std::string(512, 's'));
  EXPECT_TRUE(fs_.lend_blocks(second).empty());  // less than a block left
  EXPECT_EQ(read_some(second, 512), std::string(88, 's'));
  EXPECT_EQ(read_some(second, 512), "");
  EXPECT_TRUE(fs_.close(second).ok());
}

// Near the end of what is read ahead, lending reads on first, so that the
// blocks lent reach on past it; they are still the blocks plain reads give.
TEST_F(HostFsDiskTest, LendingNearTheEndOfTheReadAheadReadsOn) {
  std::string bytes;
  for (size_t i = 0; i < 200000; ++i) bytes += static_cast<char>('a' + (i * 7 + i / 512) % 26);
  put("big.hc", bytes);
  uint16_t handle = open_ok("BIG.HC", Access::Read);
  EXPECT_EQ(read_some(handle, 512), bytes.substr(0, 512));
  std::span<const uint8_t> lent = fs_.lend_blocks(handle);
  ASSERT_EQ(lent.size(), 65536u - 512);
  fs_.consume_blocks(handle, lent.size() / 512 - 2);
  lent = fs_.lend_blocks(handle);
  ASSERT_EQ(lent.size(), 65536u);
  EXPECT_EQ(std::string(lent.begin(), lent.end()), bytes.substr(65536 - 1024, 65536));
  EXPECT_EQ(read_some(handle, 512), bytes.substr(65536 - 1024, 512));
}

}  // namespace
}  // namespace mirdax::platform::host

namespace mirdax::platform::host {
namespace {

std::string joined_trace(const std::vector<std::string>& trace) {
  std::string bytes;
  for (const std::string& entry : trace) bytes += entry.substr(entry.find(':') + 1);
  return bytes;
}

// A file of /proc reads short long before its end (a page or so a read)
// and is of size 0 to stat: it is read to the read that returns no byte,
// by plain reads and through lent blocks alike.
TEST_F(HostFsDiskTest, AFileThatReadsShortIsReadToItsEnd) {
  std::string why;
  const std::optional<test::ShortReadingFile> file = test::short_reading_file(why);
  if (!file) GTEST_SKIP() << why;
  const std::string& source = file->path;
  const std::string& bytes = file->bytes;
  ASSERT_EQ(symlink(source.c_str(), host("cpu.hc").c_str()), 0);

  uint16_t plain = open_ok("CPU.HC", Access::Read);
  std::vector<std::string> expected = test::plain_read_trace(fs_, plain);
  EXPECT_EQ(joined_trace(expected), bytes);
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    uint16_t lending = open_ok("CPU.HC", Access::Read);
    EXPECT_EQ(test::lent_read_trace(fs_, lending, seed), expected) << "seed " << seed;
    EXPECT_TRUE(fs_.close(lending).ok());
  }
}

// Bytes that another program appends to a file are read on, after a read
// that found no more and in the middle of lending alike.
TEST_F(HostFsDiskTest, BytesAppendedToAFileBeingReadAreReadOn) {
  auto pattern = [](size_t from, size_t count) {
    std::string bytes;
    for (size_t i = from; i < from + count; ++i) bytes += static_cast<char>('a' + i % 23);
    return bytes;
  };
  auto append = [&](const std::string& bytes) {
    std::ofstream(host("grow.hc"), std::ios::binary | std::ios::app) << bytes;
  };
  put("grow.hc", pattern(0, 1000));
  uint16_t handle = open_ok("GROW.HC", Access::Read);
  std::string read_so_far;
  auto read_to_end = [&] {
    for (std::string some; !(some = read_some(handle, 512)).empty();) read_so_far += some;
  };
  read_to_end();
  EXPECT_EQ(read_so_far, pattern(0, 1000));

  // Appended after the end was found.
  append(pattern(1000, 700));
  read_to_end();
  EXPECT_EQ(read_so_far, pattern(0, 1700));

  // Appended while blocks are lent: the blocks lent and the reads after them
  // give the bytes in order, the new ones too.
  append(pattern(1700, 1300));
  read_so_far += read_some(handle, 256);
  std::span<const uint8_t> lent = fs_.lend_blocks(handle);
  ASSERT_GE(lent.size(), 512u);
  read_so_far += std::string(lent.begin(), lent.begin() + 512);
  fs_.consume_blocks(handle, 1);
  append(pattern(3000, 5000));
  read_to_end();
  EXPECT_EQ(read_so_far, pattern(0, 8000));
}

}  // namespace
}  // namespace mirdax::platform::host
