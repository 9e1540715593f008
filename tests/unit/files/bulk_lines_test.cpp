// The bulk sweep over lines, with 8-byte words and with 16- and 32-byte vectors,
// against a plain walk over the same bytes, one line at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "runtime/files/bulk_lines.h"

namespace mirdax::runtime::bulk_lines {
namespace {

// Lines one at a time, as the rules for passing over a line say.
Sweep walk(const uint8_t* begin, const uint8_t* end, const std::string& text, size_t longest) {
  Sweep out;
  const uint8_t* line = begin;
  for (;;) {
    const uint8_t* stop = line;
    while (stop != end && *stop != 13 && *stop != 10 && *stop != 0 && *stop != 26) ++stop;
    out.next = line;
    if (stop == end || (*stop == 13 && stop + 1 == end)) {
      out.stop = Stop::Incomplete;
      return out;
    }
    size_t length = static_cast<size_t>(stop - line);
    if (*stop != 13 || length > longest) {
      out.stop = Stop::NotPlain;
      return out;
    }
    const uint8_t* following = stop + 1 + (stop[1] == 10 ? 1 : 0);
    if (std::string(line, stop).find(text) != std::string::npos) {
      out.stop = Stop::Hit;
      out.hit_length = length;
      out.after = following;
      return out;
    }
    ++out.passed;
    out.last_line = line;
    out.last_length = length;
    line = following;
  }
}

template <class Blocks>
void expect_like_walk(const std::string& bytes, const std::string& text, size_t longest,
                      bool widest, const std::string& what) {
  const auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* end = begin + bytes.size();
  Sweep expected = walk(begin, end, text, longest);
  Sweep got = sweep<Blocks>(begin, end, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                            longest, widest);
  ASSERT_EQ(got.stop, expected.stop) << what;
  EXPECT_EQ(got.next - begin, expected.next - begin) << what;
  EXPECT_EQ(got.passed, expected.passed) << what;
  if (expected.passed > 0) {
    EXPECT_EQ(std::string(got.last_line, got.last_line + got.last_length),
              std::string(expected.last_line, expected.last_line + expected.last_length))
        << what;
  }
  if (expected.stop == Stop::Hit) {
    EXPECT_EQ(got.hit_length, expected.hit_length) << what;
    EXPECT_EQ(got.after - begin, expected.after - begin) << what;
  }
}

// The same bytes in 8-byte words, and in 16-byte and the widest vectors
// where the processor has them.
void expect_every_width_like_walk(const std::string& bytes, const std::string& text, size_t longest,
                                  const std::string& what) {
  expect_like_walk<byte_scan::WordBlocks>(bytes, text, longest, false, what + " in words");
#if defined(__SSE2__)
  expect_like_walk<byte_scan::VectorBlocks>(bytes, text, longest, false,
                                            what + " in 16-byte vectors");
  expect_like_walk<byte_scan::VectorBlocks>(bytes, text, longest, true,
                                            what + " in the widest vectors");
#endif
}

TEST(BulkLines, SweepsLikeAWalkOverLines) {
  std::mt19937 random(9);
  const char bytes_of_lines[] = "abxyz;  \r\r\r\r\n\n\n\n";
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    size_t text_size = 1 + random() % 4;
    for (size_t i = 0; i < text_size; ++i) text += "abxyz"[random() % 5];
    std::string bytes;
    size_t size = random() % 3000;
    int odd = static_cast<int>(random() % 4);
    while (bytes.size() < size) {
      size_t length = random() % 8 == 0 ? random() % 700 : random() % 40;
      for (size_t i = 0; i < length; ++i) {
        bytes += random() % 3 != 0 ? 'x' : "aby;z "[random() % 6];
      }
      if (odd > 0 && random() % 200 == 0) bytes += "\0\x1a\n"[random() % 3];
      bytes += odd > 1 ? bytes_of_lines[random() % (sizeof bytes_of_lines - 1)] : '\r';
      if (random() % 4 != 0) bytes += '\n';
    }
    size_t longest = 256 + random() % 500;
    std::string what = "round " + std::to_string(round);
    expect_every_width_like_walk(bytes, text, longest, what);
    if (HasFailure()) break;
  }
}

// Long lines of every byte value, Tab, VT and FF among them, where a
// chunk with no line end is told by a shorter test than the others: now and
// then a CR, LF, 0 or 26, or the text, lands anywhere in a chunk.
TEST(BulkLines, LongLinesOfEveryByteSweepLikeAWalk) {
  std::mt19937 random(27);
  for (int round = 0; round < 400; ++round) {
    std::string text =
        round % 2 == 0 ? "q\tz" : std::string(1, static_cast<char>(0x80 + round % 100));
    std::string bytes;
    size_t size = 2000 + random() % 12000;
    while (bytes.size() < size) {
      size_t length = 200 + random() % 6000;
      for (size_t i = 0; i < length; ++i) {
        uint8_t byte = static_cast<uint8_t>(random() % 8 == 0 ? 9 + random() % 4 : random() % 256);
        if (byte == 0 || byte == 10 || byte == 13 || byte == 26)
          byte = random() % 2000 == 0 ? byte : 'x';
        bytes += static_cast<char>(byte);
        if (random() % 20000 == 0) bytes += text;
      }
      bytes += '\r';
      if (random() % 4 != 0) bytes += '\n';
    }
    size_t longest = round % 8 == 0 ? 256 + random() % 6000 : 7000;
    std::string what = "round " + std::to_string(round);
    expect_every_width_like_walk(bytes, text, longest, what);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace mirdax::runtime::bulk_lines
