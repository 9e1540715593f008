// Reading lines at the edges of the channel's buffer and of a piece: the
// lines against the rules applied byte by byte, the room a line takes in
// the string store, and a read that fails just after a line's CR.
#include <random>
#include <string>
#include <vector>

#include "runtime/files/files_internal.h"
#include "support/lines_by_the_rules.h"
#include "unit/files/file_fixture.h"

namespace mirdax::test {
namespace {

using runtime::at_end;
using runtime::read_line;
using test_support::lines_by_the_rules;

// Files of lines from 0 to 300 bytes, with the special bytes scattered in
// them, so that line ends fall at every place of the 512-byte buffer and
// lines cross the 255-byte piece.
TEST_F(FileFixture, LinesAtEveryPlaceOfTheBufferFollowTheRules) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> length(0, 300);
  std::uniform_int_distribution<int> kind(0, 99);
  for (int file = 0; file < 60; ++file) {
    std::string contents;
    while (contents.size() < 6000) {
      int count = length(random) / (kind(random) < 70 ? 6 : 1);
      for (int i = 0; i < count; ++i) {
        int k = kind(random);
        contents += k < 2 ? '\n' : k < 3 ? '\r' : k < 4 ? '\0' : static_cast<char>('a' + k % 26);
      }
      contents += kind(random) < 90 ? "\r\n" : "\r";
    }
    if (file % 3 == 0) contents.insert(contents.size() - length(random), "\x1A");
    ASSERT_EQ(lines_of(contents), lines_by_the_rules(contents)) << "file " << file;
  }
}

// A line shorter than a piece is one string of its own length; a line of a
// piece or more is first joined from its pieces, so it takes room twice.
// The line's CR lies far from the end of the buffer, or just before it, at
// its last byte or in the next buffer.
TEST_F(FileFixture, ALineTakesRoomByItsPieces) {
  struct Case {
    size_t length;
    int room;
  } cases[] = {{0, 0}, {1, 4}, {43, 46}, {254, 256}, {255, 2 * 258}, {256, 2 * 258}};
  for (const Case& c : cases) {
    for (size_t cr_at : {c.length + 2, size_t{510}, size_t{511}, size_t{512}}) {
      restart();
      // A first line, read and released, puts the line's CR at `cr_at`.
      std::string first(cr_at - 2 - c.length, 'a');
      machine.add_file("C:\\ROOM.TXT", first + "\r\n" + std::string(c.length, 'b') + "\r\nc");
      open("room.txt", 1, OpenMode::Input);
      EXPECT_EQ(read(1), first);
      int top = rt.strings.top;
      ByteString line = read_line(rt, 1);
      EXPECT_EQ(rt.strings.top - top, c.room) << c.length << " with its CR at " << cr_at;
      EXPECT_EQ(take(line), std::string(c.length, 'b'));
      EXPECT_EQ(read(1), "c");
      runtime::close_file(rt, 1);
    }
  }
}

// The CR of a short line is the buffer's last byte and the read for the LF
// after it fails: the error comes before the line is made, so the store is
// as it was, and the LF is the first byte of the next line.
TEST_F(FileFixture, AFailingReadAfterTheCrMakesNoLine) {
  std::string first(499, 'a');
  machine.add_file("C:\\A.TXT", first + "\r\n" + std::string(10, 'b') + "\r\nc\r\n");
  open("a.txt", 1, OpenMode::Input);
  EXPECT_EQ(read(1), first);
  int top = rt.strings.top;
  machine.inject(failing(Call::Read, "A.TXT", 5));
  EXPECT_EQ(error_of([&] { read_line(rt, 1); }), RunError::PathFileAccessError);
  EXPECT_EQ(rt.strings.top, top);
  EXPECT_EQ(read(1), "\nc");
  EXPECT_TRUE(at_end(rt, 1));
}

// Byte 26 right after a line's CR ends the text at once.
TEST_F(FileFixture, EndOfTextAfterTheCrEndsTheText) {
  machine.add_file("C:\\A.TXT", "ab\r\x1A\ncd\r\n");
  open("a.txt", 1, OpenMode::Input);
  EXPECT_EQ(read(1), "ab");
  EXPECT_TRUE(at_end(rt, 1));
  EXPECT_EQ(error_of([&] { read_line(rt, 1); }), RunError::InputPastEndOfFile);
}

}  // namespace
}  // namespace mirdax::test
