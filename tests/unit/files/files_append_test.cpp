// Where Append starts writing: at a byte 26 in the last 128 bytes, or at
// the end; the bytes after that byte 26 are overwritten only as far as new
// output reaches.
#include <string>

#include "unit/files/file_fixture.h"

namespace mirdax::test {
namespace {

struct AppendCase {
  const char* what;
  std::optional<std::string> before;  // nothing: the file is missing
  std::string after;                  // after write_line "x" and the close
};

std::string at(size_t length, size_t mark_at) {
  std::string bytes(length, 'a');
  bytes[mark_at] = '\x1A';
  return bytes;
}

class AppendPosition : public FileFixture, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendPosition, WritesFromThere) {
  if (GetParam().before) machine.add_file("C:\\MIRDAX.TXT", *GetParam().before);
  open("mirdax.txt", 4, OpenMode::Append);
  runtime::write_line(rt, 4, "x");
  runtime::close_file(rt, 4);
  EXPECT_EQ(machine.file("C:\\MIRDAX.TXT"), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AppendPosition,
    ::testing::Values(AppendCase{"missing", std::nullopt, "x\r\n"},
                      AppendCase{"empty", "", "x\r\n"}, AppendCase{"no mark", "abc", "abcx\r\n"},
                      AppendCase{"mark last", "abc\x1A", "abcx\r\n"},
                      AppendCase{"mark before the tail", at(1000, 10), at(1000, 10) + "x\r\n"},
                      AppendCase{"mark first in the tail", at(300, 172),
                                 std::string(172, 'a') + "x\r\n" + std::string(125, 'a')},
                      AppendCase{"mark just before the tail", at(300, 171), at(300, 171) + "x\r\n"},
                      AppendCase{"text after the mark",
                                 "ab\x1A"
                                 "0123456789",
                                 "abx\r\n23456789"},
                      AppendCase{"output past the text",
                                 "ab\x1A"
                                 "0",
                                 "abx\r\n"},
                      AppendCase{"mark past one buffer", at(700, 650),
                                 std::string(650, 'a') + "x\r\n" + std::string(47, 'a')}),
    [](const auto& param_info) {
      std::string name = param_info.param.what;
      for (char& c : name) c = c == ' ' ? '_' : c;
      return name;
    });

TEST_F(FileFixture, AFailedPositioningIsABadRecordNumber) {
  machine.add_file("C:\\MIRDAX.TXT", "abc");
  machine.inject(failing(Call::Seek, "MIRDAX.TXT", 1));
  EXPECT_EQ(error_of([&] { open("mirdax.txt", 4, OpenMode::Append); }), RunError::BadRecordNumber);
  EXPECT_TRUE(rt.channels.open.empty());
  EXPECT_EQ(machine.open_handles(), 0u);
}

// A disk that is not ready while the tail is read: the channel being opened
// is released.
TEST_F(FileFixture, ADriveNotReadyWhilePositioning) {
  machine.add_file("C:\\MIRDAX.TXT", "abc");
  machine.inject(critical(Call::Read, "MIRDAX.TXT", platform::critical_code::not_ready));
  EXPECT_EQ(error_of([&] { open("mirdax.txt", 4, OpenMode::Append); }), RunError::DiskNotReady);
  EXPECT_TRUE(rt.channels.open.empty());
}

}  // namespace
}  // namespace mirdax::test
