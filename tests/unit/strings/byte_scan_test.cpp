// The block scans behind find_text and the line scan, for both kinds of
// block, against the plain byte-by-byte answer: every length around the
// block sizes, every position of the byte or needle sought, and the bytes
// just outside the range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/strings/byte_scan.h"

namespace mirdax::runtime::byte_scan {
namespace {

template <class Blocks>
class ByteScanTest : public ::testing::Test {};

using BlockKinds = ::testing::Types<WordBlocks, FastBlocks>;
TYPED_TEST_SUITE(ByteScanTest, BlockKinds);

constexpr uint8_t cr = 13;
constexpr uint8_t lf = 10;

// The line scan's stops: 0, LF, CR and 26.
template <class Blocks>
const uint8_t* find_stop(const uint8_t* at, const uint8_t* end) {
  return find_any_of<Blocks, 0, lf, cr, 26>(at, end);
}

TYPED_TEST(ByteScanTest, FindsTheFirstOfFourBytesAtEveryPosition) {
  // The range lies inside a larger buffer whose bytes outside it are stops,
  // so a scan that reads past either end gives a wrong answer.
  for (size_t size = 0; size <= 40; ++size) {
    for (size_t stop = 0; stop <= size; ++stop) {  // `size`: no stop in range
      for (uint8_t stop_byte : {uint8_t{0}, lf, cr, uint8_t{26}}) {
        std::vector<uint8_t> buffer(size + 2, cr);
        for (size_t i = 1; i <= size; ++i) buffer[i] = static_cast<uint8_t>('a' + i % 26);
        if (stop < size) buffer[1 + stop] = stop_byte;
        if (stop + 3 < size) buffer[1 + stop + 3] = lf;  // a later stop changes nothing
        const uint8_t* begin = buffer.data() + 1;
        const uint8_t* found = find_stop<TypeParam>(begin, begin + size);
        ASSERT_EQ(static_cast<size_t>(found - begin), stop)
            << "size " << size << " byte " << int{stop_byte};
      }
    }
  }
}

TYPED_TEST(ByteScanTest, PassesOverBytesNextToTheStops) {
  // 9, 11, 12, 14, 25, 27 and 255 are no stops; neither are bytes that
  // differ from one only in the top bit.
  std::vector<uint8_t> bytes = {9, 11, 12, 14, 25, 27, 255, 128, 138, 141, 154, 1, 200, 32};
  for (size_t shift = 0; shift < bytes.size(); ++shift) {
    std::rotate(bytes.begin(), bytes.begin() + 1, bytes.end());
    const uint8_t* end = bytes.data() + bytes.size();
    EXPECT_EQ(find_stop<TypeParam>(bytes.data(), end), end);
  }
}

TYPED_TEST(ByteScanTest, FindsTheFirstOccurrenceLikeAPlainSearch) {
  // Few letters, so candidates that start well and fail are common.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> letter(0, 2);
  std::uniform_int_distribution<size_t> hay_size(2, 70);
  for (int round = 0; round < 20000; ++round) {
    std::string hay(hay_size(random), ' ');
    for (char& c : hay) c = static_cast<char>('a' + letter(random));
    std::uniform_int_distribution<size_t> needle_size(2, std::min<size_t>(hay.size(), 9));
    std::string needle(needle_size(random), ' ');
    for (char& c : needle) c = static_cast<char>('a' + letter(random));
    size_t expected = std::string_view(hay).find(needle);
    if (expected == std::string_view::npos) expected = hay.size();
    // The haystack is copied so that nothing after it can be read.
    std::vector<uint8_t> hay_bytes(hay.begin(), hay.end());
    size_t found =
        find_bytes<TypeParam>(hay_bytes.data(), hay_bytes.size(),
                              reinterpret_cast<const uint8_t*>(needle.data()), needle.size());
    ASSERT_EQ(found, expected) << hay << " / " << needle;
  }
}

TYPED_TEST(ByteScanTest, ComparesBytesByValue) {
  const std::vector<uint8_t> hay = {0x80, 0xFF, 0x00, 0x7F, 0xFF, 0x00, 0xFF, 0x01,
                                    0x81, 0xFF, 0x01, 0xFF, 0x00, 0xFE, 0xFF, 0x01,
                                    0xFF, 0x01, 0x00, 0x80, 0xFF, 0x01, 0x00, 0x01};
  struct Case {
    std::vector<uint8_t> needle;
    size_t at;
  } cases[] = {{{0xFF, 0x01, 0x00}, 16},
               {{0xFF, 0x00}, 1},
               {{0x80, 0xFF, 0x01}, 19},
               {{0x01, 0x00, 0x01}, 21},
               {{0x7F, 0x7F}, hay.size()}};
  for (const Case& c : cases) {
    EXPECT_EQ(find_bytes<TypeParam>(hay.data(), hay.size(), c.needle.data(), c.needle.size()),
              c.at);
  }
}

}  // namespace
}  // namespace mirdax::runtime::byte_scan
