// Passing over lines in bulk gives, byte for byte, what reading every line
// one by one gives: the same screen or standard output, log, error and its
// address, line numbers and last line left, and the same reads.
#include <gtest/gtest.h>

#include <string>

#include "support/bulk_reading_cases.h"

namespace mirdax::test {
namespace {

void expect_same(const ScanCase& c, const std::string& what) {
  ScanOutcome bulk = run_scan(c, true);
  ScanOutcome one_by_one = run_scan(c, false);
  EXPECT_EQ(bulk.output, one_by_one.output) << what;
  EXPECT_EQ(bulk.log, one_by_one.log) << what;
  EXPECT_EQ(bulk.error, one_by_one.error) << what;
  EXPECT_EQ(bulk.file_ends, one_by_one.file_ends) << what;
  EXPECT_EQ(bulk.reads, one_by_one.reads) << what;
}

std::string lines_of(size_t length, int count, const std::string& end = "\r\n") {
  std::string bytes;
  for (int i = 0; i < count; ++i)
    bytes += std::string(length, 'a' + static_cast<char>(i % 20)) + end;
  return bytes;
}

TEST(BulkReading, RandomProjectsReadAlike) {
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    ByteSource in(seed);
    ScanCase c = make_case(in, 150000);
    expect_same(c, "seed " + std::to_string(seed));
    if (HasFailure()) break;
  }
}

struct Directed {
  const char* what;
  std::string text;
  std::string file;
  size_t window;
};

TEST(BulkReading, EdgesOfLinesBlocksAndWindowsReadAlike) {
  const std::string many = lines_of(37, 3000);
  std::string with_hits = many;
  for (size_t at = 100; at < with_hits.size(); at += 4099) with_hits[at] = ';';
  const Directed cases[] = {
      {"plain lines, rare hits", ";", with_hits, 128},
      {"plain lines, one-block windows", ";", with_hits, 1},
      {"every line a hit", "a", lines_of(1, 5000), 3},
      {"lines of 254, 255, 256 bytes", "zz",
       lines_of(254, 40) + lines_of(255, 40) + lines_of(256, 40) + "zz\r\n", 2},
      {"lines of 511 to 513 bytes", "q",
       lines_of(511, 20) + lines_of(512, 20) + lines_of(513, 20) + "q", 5},
      {"lines of 40,000 bytes", "b", lines_of(100, 600) + lines_of(40000, 2), 128},
      {"a cut inside CR LF", "x", lines_of(20, 25) + "x\r", 1},
      {"CR at a block's end, LF after it", "k", std::string(510, 'a') + "\r\n" + lines_of(9, 300),
       1},
      {"LF CR pairs", "a", lines_of(30, 100, "\n\r") + lines_of(30, 100), 2},
      {"LF alone", "b", lines_of(30, 100, "\n") + lines_of(30, 100), 2},
      {"CR alone", "b", lines_of(30, 300, "\r"), 2},
      {"CR CR LF", "c", lines_of(30, 300, "\r\r\n"), 2},
      {"byte 0 in a line", "bc",
       lines_of(30, 200) + std::string("ab\0cd\r\n", 7) + lines_of(30, 200), 2},
      {"byte 26 ends the text", "e", lines_of(30, 200) + "ab\x1a" + lines_of(30, 200), 2},
      {"text with CR", "a\r", lines_of(30, 300), 2},
      {"text with LF", "\n", lines_of(30, 300, "\n\r"), 2},
      {"text with byte 0", std::string("a\0", 2), lines_of(30, 300), 2},
      {"text with byte 26", "\x1a", lines_of(30, 300), 2},
      {"empty text", "", lines_of(30, 300) + "\r\n\r\n", 2},
      {"text of 254 bytes", std::string(254, 'a'), lines_of(300, 300), 2},
      {"text of 255 bytes", std::string(255, 'a'), lines_of(300, 300), 2},
      {"only CR LF", "a", std::string(20000, '\r') + "\n", 3},
      {"empty file", "a", "", 2},
      {"only byte 26", "a", "\x1a", 2},
  };
  for (const Directed& d : cases) {
    ScanCase c;
    c.text = d.text;
    // Plain lines first, so that the edge is met in bulk.
    c.files = {d.file, lines_of(30, 50) + d.file};
    c.lend_window = d.window;
    expect_same(c, d.what);
  }
}

// Error 14 starts near 29,500 bytes; the lines before the long one, and the
// room a variable takes, move the edge.
TEST(BulkReading, LineLengthsThroughTheStringSpaceLimitReadAlike) {
  int failed = 0;
  int passed = 0;
  for (size_t filler : {size_t{0}, size_t{7000}}) {
    for (size_t length = 21000; length <= 30600; length += 97) {
      ScanCase c;
      c.text = ";";
      c.filler = filler;
      c.files = {lines_of(50, 400) + std::string(length, 'l') + "\r\n" + lines_of(3000, 3) + ";"};
      c.lend_window = 1 + length % 128;
      expect_same(c, "line of " + std::to_string(length) + " after " + std::to_string(filler));
      (run_scan(c, true).error.empty() ? passed : failed)++;
    }
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(passed, 0);
}

TEST(BulkReading, ReadFailuresStrikeAtTheSameBlock) {
  for (size_t nth : {1, 2, 5, 60, 129, 200}) {
    ScanCase c;
    c.text = ";";
    c.files = {lines_of(60, 2000)};
    c.read_fault = nth;
    expect_same(c, "read " + std::to_string(nth) + " fails");
  }
}

// Reads that stop short before the end of a file, at every stride of its
// bytes as files of /proc stop at each page, leave a buffer partly filled in
// the middle of the file: the pass hands such lines to reading and goes on.
TEST(BulkReading, ReadsThatStopShortReadAlike) {
  std::string with_hits = lines_of(37, 3000);
  for (size_t at = 100; at < with_hits.size(); at += 4099) with_hits[at] = ';';
  for (size_t stride : {100, 700, 1024, 4096, 5000}) {
    ScanCase c;
    c.text = ";";
    c.files = {with_hits, lines_of(600, 40) + ";"};
    c.read_stride = stride;
    expect_same(c, "reads stop at every " + std::to_string(stride) + " bytes");
    EXPECT_NE(run_scan(c, true).log.find("F1.HC(41)"), std::string::npos);
  }
}

}  // namespace
}  // namespace mirdax::test
