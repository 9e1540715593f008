// Reading text files: which bytes end a line, which are dropped, where the
// text ends, and lines longer than one piece.
#include <string>
#include <vector>

#include "runtime/files/files_internal.h"
#include "unit/files/file_fixture.h"

namespace mirdax::test {
namespace {

using namespace std::string_literals;
using runtime::at_end;
using runtime::read_line;

struct ReadCase {
  std::string contents;
  std::vector<std::string> lines;
};

class ReadRules : public FileFixture, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadRules, GivesTheLines) {
  EXPECT_EQ(lines_of(GetParam().contents), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ReadRules,
    ::testing::Values(ReadCase{"", {}}, ReadCase{"\x1A", {}}, ReadCase{"abc", {"abc"}},
                      ReadCase{"abc\r\n", {"abc"}}, ReadCase{"abc\r\r\n", {"abc", ""}},
                      ReadCase{"abc\ndef\n", {"abc\ndef\n"}},
                      ReadCase{"abc\n\rdef\r\n", {"abc\n\rdef"}}, ReadCase{"ab\0c\r\n"s, {"abc"}},
                      ReadCase{"ab\x1A"
                               "cd\r\n",
                               {"ab"}},
                      ReadCase{"a\rb\r\n", {"a", "b"}}, ReadCase{"a\r\n\r\nb", {"a", "", "b"}},
                      // Only the CR right after the LF bytes belongs to the line.
                      ReadCase{"a\n\n\r\rb", {"a\n\n\r", "b"}},
                      // A lone LF after the ending CR is used up, a second one is not.
                      ReadCase{"a\r\n\nb\r\n", {"a", "\nb"}}, ReadCase{"abc\r\nde", {"abc", "de"}},
                      ReadCase{"abc\r\n\x1A"
                               "def",
                               {"abc"}},
                      ReadCase{"\r\n", {""}}));

// A CR at the last byte of one buffer and its LF at the first of the next.
TEST_F(FileFixture, LineFeedAfterTheBufferIsUsedUp) {
  std::string first(511, 'x');
  EXPECT_EQ(lines_of(first + "\r\nyz"), (std::vector<std::string>{first, "yz"}));
}

TEST_F(FileFixture, LinesLongerThanOnePieceComeBackWhole) {
  for (size_t length : {254u, 255u, 256u, 300u, 510u, 511u, 765u, 2000u}) {
    std::string line;
    for (size_t i = 0; i < length; ++i) line += static_cast<char>('a' + i % 26);
    EXPECT_EQ(lines_of(line + "\r\nnext\r\n"), (std::vector<std::string>{line, "next"})) << length;
  }
}

// Read first, test after: an empty file fails on its first read, and after
// the last line every read fails.
TEST_F(FileFixture, ReadingPastTheEndFails) {
  machine.add_file("C:\\EMPTY.TXT", "");
  machine.add_file("C:\\ONE.TXT", "one");
  open("empty.txt", 1, OpenMode::Input);
  EXPECT_EQ(error_of([&] { read_line(rt, 1); }), RunError::InputPastEndOfFile);
  open("one.txt", 2, OpenMode::Input);
  EXPECT_EQ(read(2), "one");
  EXPECT_TRUE(at_end(rt, 2));
  EXPECT_EQ(error_of([&] { read_line(rt, 2); }), RunError::InputPastEndOfFile);
  EXPECT_TRUE(at_end(rt, 2));
}

TEST_F(FileFixture, AtEndLooksAheadWithoutTakingTheByte) {
  machine.add_file("C:\\A.TXT", "x\r\ny");
  open("a.txt", 1, OpenMode::Input);
  EXPECT_FALSE(at_end(rt, 1));
  EXPECT_FALSE(at_end(rt, 1));
  EXPECT_EQ(read(1), "x");
  EXPECT_FALSE(at_end(rt, 1));
  EXPECT_EQ(read(1), "y");
  EXPECT_TRUE(at_end(rt, 1));
}

// The store cannot hold a line so far and the line joined from it at once.
TEST_F(FileFixture, AVeryLongLineRunsOutOfStringSpace) {
  machine.add_file("C:\\LONG.TXT", std::string(32000, 'x'));
  open("long.txt", 1, OpenMode::Input);
  EXPECT_EQ(error_of([&] { read_line(rt, 1); }), RunError::OutOfStringSpace);
}

// With room for both the line so far and the joined line (a store as large
// as its 16-bit offsets allow, and no file block), the longest line that can
// be gathered is 32766 bytes: the last piece is joined with one byte more
// than it holds.
TEST_F(FileFixture, TheLongestLineIsOneShortOfTheLongestString) {
  rt.strings.area.resize(65534);
  rt.strings.limit = 65534;
  auto gather = [&](size_t length) {
    runtime::LinePieces line(rt);
    std::string bytes(length, 'x');
    line.add(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return take(line.finish()).size();
  };
  EXPECT_EQ(gather(32766), 32766u);
  EXPECT_EQ(error_of([&] { gather(32767); }), RunError::IllegalFunctionCall);
}

// The last piece is joined with its end mark, so the store must hold the
// line so far and a joined line one byte longer than the line. A line of 300
// bytes: its first piece takes 2 + 256 bytes, the joined line of 301 bytes
// 2 + 302 more.
TEST_F(FileFixture, TheJoinedLineNeedsRoomForItsEndMark) {
  struct RoomCase {
    int room;
    size_t length;
    bool fits;
  };
  for (const RoomCase& c : {RoomCase{561, 300, false}, RoomCase{562, 300, true},
                            RoomCase{561, 299, true}, RoomCase{559, 299, false}}) {
    runtime::init_string_store(rt.strings);
    rt.strings.limit = c.room;
    runtime::LinePieces line(rt);
    std::string bytes(c.length, 'x');
    line.add(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ByteString whole;
    std::optional<RunError> error = error_of([&] { whole = line.finish(); });
    if (c.fits) {
      EXPECT_EQ(error, std::nullopt) << c.room << " " << c.length;
      EXPECT_EQ(take(whole), bytes);
    } else {
      EXPECT_EQ(error, RunError::OutOfStringSpace) << c.room << " " << c.length;
    }
  }
}

// The system's console: raw mode, and byte 26 is text. After the CR that
// ends a line one more byte is taken, as on every channel that is not a
// device word: an LF is used up with the CR, anything else is kept for the
// next line.
TEST_F(FileFixture, TheConsoleDeviceReadsInRawMode) {
  machine.type(
      "a\x1A"
      "b\r\nc\rd\r");
  open("con", 1, OpenMode::Input);
  EXPECT_EQ(read(1),
            "a\x1A"
            "b");
  EXPECT_EQ(machine.keys_waiting(), 4u);
  EXPECT_EQ(read(1), "c");
  EXPECT_EQ(machine.keys_waiting(), 1u);  // d waits in the channel's one-byte buffer
  EXPECT_EQ(read(1), "d");
  EXPECT_TRUE(runtime::at_end(rt, 1));
  EXPECT_EQ(machine.calls(Call::SetRawMode), 1);
}

TEST_F(FileFixture, AFailingReadKeepsTheChannelOpen) {
  machine.add_file("C:\\A.TXT", "abc\r\n");
  open("a.txt", 1, OpenMode::Input);
  machine.inject(failing(Call::Read, "A.TXT", 5));
  EXPECT_EQ(error_of([&] { at_end(rt, 1); }), RunError::PathFileAccessError);
  EXPECT_EQ(read(1), "abc");
}

TEST_F(FileFixture, ASharingViolationOnReadIsPermissionDenied) {
  machine.add_file("C:\\A.TXT", "abc\r\n");
  open("a.txt", 1, OpenMode::Input);
  machine.inject(failing(Call::Read, "", 33, 33));
  EXPECT_EQ(error_of([&] { read_line(rt, 1); }), RunError::PermissionDenied);
}

// Before DOS 3.0 the extended error cannot be asked.
TEST_F(FileFixture, BeforeDos3EveryReadFailureIsAnAccessError) {
  machine.set_version(2, 11);
  restart();
  machine.add_file("C:\\A.TXT", "abc\r\n");
  open("a.txt", 1, OpenMode::Input);
  machine.inject(failing(Call::Read, "", 33, 33));
  EXPECT_EQ(error_of([&] { read_line(rt, 1); }), RunError::PathFileAccessError);
}

}  // namespace
}  // namespace mirdax::test
