// Passing over lines in bulk takes no memory: with no allocation left to
// succeed, a source scan through the bulk pass finds what reading line by
// line finds, lines that run from one buffer into the next, and lines that
// run on far into the blocks after it, among them, and lines across the
// ends of what the machine lends at a time.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "runtime/strings/strings.h"
#include "support/allocation_hook.h"
#include "unit/files/file_fixture.h"

namespace mirdax::test {
namespace {

class BulkPassMemoryTest : public FileFixture {
 protected:
  // The source scan's loop over file 2 for `text`, from line `line_number`
  // on: the line numbers of the hits go to `hits`, which has room for them.
  void scan(std::string_view text, int32_t line_number, std::vector<int32_t>& hits) {
    ByteString wanted(text.data(), static_cast<int16_t>(text.size()));
    for (;;) {
      bool hit = runtime::pass_lines_without(rt, 2, wanted, line_number, line);
      if (!hit) {
        if (runtime::at_end(rt, 2)) break;
        runtime::assign(rt, line, runtime::read_line(rt, 2));
        hit = runtime::view_of(rt, line).find(text) != std::string_view::npos;
      }
      if (hit) hits.push_back(line_number);
      ++line_number;
    }
  }

  ByteString line;
};

TEST_F(BulkPassMemoryTest, FindsWhatReadingLineByLineFindsWithNoMemoryLeft) {
  // Lines of 37 bytes, so that many run across a buffer's edge, and a long
  // line that starts in one buffer and runs on for blocks.
  std::string bytes;
  std::vector<int32_t> expected;
  int32_t number = 0;
  auto add = [&](const std::string& text) {
    bytes += text + "\r\n";
    ++number;
    if (text.find("@x") != std::string::npos) expected.push_back(number);
  };
  for (int i = 0; i < 2000; ++i)
    add("  total = scale(total, " + std::to_string(100000 + i) + ") ;");
  add(std::string(3000, 'q') + "@x");
  for (int i = 0; i < 700; ++i)
    add(i % 97 == 13 ? "  @x = here;" : "  nothing to see here, at all;");
  machine.add_file("C:\\SRC.HC", bytes);

  runtime::open_file(rt, "src.hc", 2, OpenMode::Input);
  // The first line read as the scan reads any line: what a line takes of
  // memory is taken, so what follows needs no more, line by line.
  runtime::assign(rt, line, runtime::read_line(rt, 2));
  std::vector<int32_t> hits;
  hits.reserve(expected.size());
  test_support::fail_allocations_after(0);
  scan("@x", 2, hits);
  const long failed = test_support::failed_allocations();
  test_support::stop_failing_allocations();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(hits, expected);
}

TEST_F(BulkPassMemoryTest, LinesAcrossTheEndsOfWhatIsLentNeedNoMemory) {
  // Lines of 700 bytes, lent two blocks at a time: every window ends in the
  // middle of a line, which the next one puts together.
  std::string bytes;
  for (int i = 0; i < 40; ++i) bytes += std::string(700, static_cast<char>('a' + i % 26)) + "\r\n";
  bytes += "the @ line\r\n" + std::string(2000, 'z') + "\r\n";
  machine.add_file("C:\\SRC.HC", bytes);
  machine.set_lend_window(2);
  runtime::open_file(rt, "src.hc", 2, OpenMode::Input);
  // The line's variable and a slot for the results stored into it, as the
  // scan has them after its first line: the store's own bookkeeping.
  runtime::assign(rt, line, runtime::concat(rt, "a", "b"));
  int32_t line_number = 1;

  test_support::fail_allocations_after(0);
  bool hit = runtime::pass_lines_without(rt, 2, "@", line_number, line);
  const long failed = test_support::failed_allocations();
  test_support::stop_failing_allocations();

  EXPECT_EQ(failed, 0);
  EXPECT_TRUE(hit);
  EXPECT_EQ(line_number, 41);
  EXPECT_EQ(take(line), "the @ line");
}

}  // namespace
}  // namespace mirdax::test
