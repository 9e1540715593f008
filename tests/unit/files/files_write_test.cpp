// Writing text files: CR LF after every line, the 512-byte buffer, the cut
// of an Output file, character devices, and writes that fail or fall short.
#include <string>
#include <vector>

#include "unit/files/file_fixture.h"

namespace mirdax::test {
namespace {

using runtime::close_file;
using runtime::write_line;

TEST_F(FileFixture, EveryLineEndsInCrLf) {
  open("out.txt", 3, OpenMode::Output);
  write_line(rt, 3, "x");
  write_line(rt, 3, "");
  write_line(rt, 3,
             "a\x1A"
             "b");  // byte 26 goes to a disk file as it is
  close_file(rt, 3);
  EXPECT_EQ(machine.file("C:\\OUT.TXT"),
            "x\r\n\r\na\x1A"
            "b\r\n");
}

// The cut at the first write-out, then whole buffers during the calls and
// the rest at the close.
TEST_F(FileFixture, OutputReachesTheSystemInBlocksOf512) {
  open("out.txt", 3, OpenMode::Output);
  write_line(rt, 3, result(std::string(600, 'a')));
  EXPECT_EQ(machine.writes_to("C:\\OUT.TXT"), (std::vector<size_t>{0, 512}));
  write_line(rt, 3, result(std::string(421, 'b')));  // fills the buffer to 511 + CR, LF waits
  EXPECT_EQ(machine.writes_to("C:\\OUT.TXT"), (std::vector<size_t>{0, 512, 512}));
  close_file(rt, 3);
  EXPECT_EQ(machine.writes_to("C:\\OUT.TXT"), (std::vector<size_t>{0, 512, 512, 1}));
  EXPECT_EQ(machine.file("C:\\OUT.TXT"),
            std::string(600, 'a') + "\r\n" + std::string(421, 'b') + "\r\n");
}

TEST_F(FileFixture, AnOutputFileKeepsItsOldBytesUntilItsFirstWriteOut) {
  machine.add_file("C:\\OUT.TXT", "old contents");
  open("out.txt", 3, OpenMode::Output);
  write_line(rt, 3, "new");
  EXPECT_EQ(machine.file("C:\\OUT.TXT"), "old contents");
  close_file(rt, 3);
  EXPECT_EQ(machine.file("C:\\OUT.TXT"), "new\r\n");
}

TEST_F(FileFixture, AnOutputFileNeverWrittenIsEmptiedAtClose) {
  machine.add_file("C:\\ENTS.TXT", std::string(1000, 'e'));
  open("ents.txt", 3, OpenMode::Output);
  close_file(rt, 3);
  EXPECT_EQ(machine.file("C:\\ENTS.TXT"), "");
}

// The console: raw mode, one byte of buffer written out as the next byte
// comes and at the end of the line, byte 26 dropped.
TEST_F(FileFixture, ACharacterDeviceIsWrittenByteByByte) {
  open("con", 3, OpenMode::Append);
  EXPECT_EQ(rt.channels.open.front().mode, OpenMode::Output);
  write_line(rt, 3,
             "a\x1A"
             "b");
  EXPECT_EQ(machine.writes_to("CON"), (std::vector<size_t>{1, 1, 1, 1}));
  EXPECT_EQ(machine.row_text(0).substr(0, 2), "ab");
  close_file(rt, 3);
  EXPECT_EQ(machine.writes_to("CON").size(), 4u);
}

TEST_F(FileFixture, ADiskThatFillsUpEndsTheChannel) {
  open("log.txt", 4, OpenMode::Append);
  machine.inject(short_write("LOG.TXT", 100));
  write_line(rt, 4, result(std::string(510, 'a')));  // the buffer is full, not written out
  EXPECT_EQ(error_of([&] { write_line(rt, 4, "more"); }), RunError::DiskFull);
  EXPECT_TRUE(rt.channels.open.empty());
  EXPECT_EQ(machine.open_handles(), 0u);
}

TEST_F(FileFixture, AFailingWriteOutDuringWriteLineKeepsTheChannel) {
  open("log.txt", 4, OpenMode::Append);
  machine.inject(failing(Call::Write, "LOG.TXT", 5));
  write_line(rt, 4, result(std::string(510, 'a')));
  EXPECT_EQ(error_of([&] { write_line(rt, 4, "more"); }), RunError::PathFileAccessError);
  ASSERT_EQ(rt.channels.open.size(), 1u);
  // The failed block is gone; what comes after it is written.
  write_line(rt, 4, "after");
  close_file(rt, 4);
  EXPECT_EQ(machine.file("C:\\LOG.TXT"), "after\r\n");
}

TEST_F(FileFixture, ADeviceThatTakesTooFewBytesIsADeviceError) {
  open("nul", 3, OpenMode::Output);
  machine.inject(short_write("NUL", 0));
  EXPECT_EQ(error_of([&] { write_line(rt, 3, "x"); }), RunError::DeviceIoError);
  EXPECT_TRUE(rt.channels.open.empty());
}

// The console output may take one byte fewer than asked.
TEST_F(FileFixture, TheConsoleMayTakeOneByteLess) {
  open("con", 3, OpenMode::Output);
  machine.inject(short_write("CON", 0));
  write_line(rt, 3, "x");
  EXPECT_EQ(rt.channels.open.size(), 1u);
}

TEST_F(FileFixture, AWriteProtectedDiskIsPermissionDenied) {
  open("log.txt", 4, OpenMode::Append);
  write_line(rt, 4, "x");
  machine.inject(critical(Call::Write, "LOG.TXT", platform::critical_code::write_protected));
  EXPECT_EQ(error_of([&] { close_file(rt, 4); }), RunError::PermissionDenied);
  EXPECT_EQ(machine.disk_resets(), 1);
  EXPECT_TRUE(rt.channels.open.empty());
  EXPECT_EQ(machine.open_handles(), 0u);
}

}  // namespace
}  // namespace mirdax::test
