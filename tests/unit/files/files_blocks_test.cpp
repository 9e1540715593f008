// Channel blocks share the data area with the string store: closing a file
// gives its room back when the store next runs short, wherever the block
// stands among the blocks of files still open.
#include "runtime/strings/strings.h"
#include "unit/files/file_fixture.h"

namespace mirdax::test {
namespace {

TEST_F(FileFixture, ClosedFilesRoomComesBackBehindFilesStillOpen) {
  machine.add_file("C:\\LOG.TXT", "");
  machine.add_file("C:\\SRC.HC", "a line\r\n");
  ByteString line;
  // A log held open while many source files are opened and closed after it,
  // as one long session of searches does, with lines read between.
  open("log.txt", 4, OpenMode::Append);
  for (int i = 0; i < 2000; ++i) {
    open("src.hc", 2, OpenMode::Input);
    if (i % 2 == 0) open("log.txt", 1, OpenMode::Input);
    ASSERT_EQ(error_of([&] { runtime::assign(rt, line, runtime::read_line(rt, 2)); }), std::nullopt)
        << "after " << i << " files";
    runtime::close_file(rt, 1);
    runtime::close_file(rt, 2);
  }
  runtime::close_all(rt);
  EXPECT_EQ(take(line), "a line");
}

TEST_F(FileFixture, NoRoomForAChannelIsOutOfMemory) {
  machine.add_file("C:\\SRC.HC", "");
  // Live strings of 500 bytes fill the store until less room is left than
  // a channel's block of more than 512 bytes needs.
  std::vector<ByteString> held(130);
  for (ByteString& h : held) {
    if (error_of([&] { runtime::assign(rt, h, result(std::string(500, 'x'))); })) break;
  }
  EXPECT_EQ(error_of([&] { open("src.hc", 2, OpenMode::Input); }), RunError::OutOfMemory);
  EXPECT_EQ(machine.open_handles(), 0u);
}

}  // namespace
}  // namespace mirdax::test
