// pass_lines_without: lines without the text are passed over in bulk, and
// what stays line by line stays so.
#include <string>
#include <vector>

#include "file_fixture.h"
#include "runtime/strings/strings.h"

namespace mirdax::test {
namespace {

class BulkReadTest : public FileFixture {
 protected:
  // Passes over lines of file 2 for `text`; the line number it reaches.
  bool pass(const std::string& text, int32_t& line_number) {
    ByteString wanted(text.data(), static_cast<int16_t>(text.size()));
    return runtime::pass_lines_without(rt, 2, wanted, line_number, line);
  }
  std::string line_text() { return std::string(runtime::view_of(rt, line)); }

  ByteString line;
};

std::string plain_lines(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += "  total = scale(total, " + std::to_string(i) + ");\r\n";
  return bytes;
}

TEST_F(BulkReadTest, PassesOverManyLinesAndLeavesFewToReading) {
  machine.add_file("C:\\SRC.HC", plain_lines(3000) + "  x = @;\r\n" + plain_lines(2) + "end");
  open("src.hc", 2, OpenMode::Input);
  // The source scan's loop, counting the lines read one by one.
  int32_t line_number = 1;
  std::vector<int32_t> hits;
  int read_one_by_one = 0;
  for (;;) {
    bool hit = pass("@", line_number);
    if (!hit) {
      if (runtime::at_end(rt, 2)) break;
      runtime::assign(rt, line, runtime::read_line(rt, 2));
      ++read_one_by_one;
      hit = line_text().find('@') != std::string::npos;
    }
    if (hit) hits.push_back(line_number);
    ++line_number;
  }
  EXPECT_EQ(hits, std::vector<int32_t>{3001});
  EXPECT_EQ(line_number, 3005);
  EXPECT_EQ(line_text(), "end");
  EXPECT_LE(read_one_by_one, 4);  // the first line, one at the read-ahead's edge, the last
}

TEST_F(BulkReadTest, LeavesWhatItCannotVouchForToReading) {
  machine.add_file("C:\\SRC.HC", plain_lines(40) + "a\nb\r\n" + plain_lines(100));
  open("src.hc", 2, OpenMode::Input);
  int32_t line_number = 1;
  EXPECT_FALSE(pass("zebra", line_number));
  EXPECT_EQ(line_number, 41);
  EXPECT_EQ(line_text(), "  total = scale(total, 39);");
  for (const std::string& text :
       {std::string(), std::string("a\nb"), std::string(255, 'a'), std::string("\0", 1)}) {
    EXPECT_FALSE(pass(text, line_number));
    EXPECT_EQ(line_number, 41);
  }
  EXPECT_EQ(read(2), "a\nb");
  runtime::close_file(rt, 2);
  open("con", 2, OpenMode::Input);  // the console: a character device
  EXPECT_FALSE(pass("zebra", line_number));
  EXPECT_EQ(line_number, 41);
}

}  // namespace
}  // namespace mirdax::test
