// Run-time private: scanning bytes a block at a time. A test of a block
// gives its marks, one for each byte that passes; the first marked byte is
// found by counting the trailing zero bits of the marks.
//
// Two kinds of block do the same: eight bytes in a 64-bit word, which every
// machine can do, and sixteen bytes in an SSE2 register where there is one.
// FastBlocks names the kind to use; both are tested alike.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirdax::runtime::byte_scan {

// Eight bytes in a word, loaded so that its lowest byte is the first in
// memory whatever the machine's byte order. A byte's mark is its top bit.
struct WordBlocks {
  using Marks = uint64_t;
  static constexpr size_t block_size = 8;

  static constexpr uint64_t repeated(uint8_t byte) { return 0x0101010101010101ull * byte; }

  static uint64_t load(const uint8_t* at) {
    uint64_t word;
    std::memcpy(&word, at, block_size);
    if constexpr (std::endian::native == std::endian::big) {
      uint64_t swapped = 0;
      for (size_t i = 0; i < block_size; ++i) swapped |= ((word >> (8 * i)) & 0xFF) << (56 - 8 * i);
      word = swapped;
    }
    return word;
  }

  // The top bit of every byte of `word` that is 0, and no other bit. No sum
  // carries from one byte into the next, so every byte is told exactly.
  static constexpr uint64_t zero_bytes(uint64_t word) {
    constexpr uint64_t low_bits = repeated(0x7F);
    return ~(((word & low_bits) + low_bits) | word | low_bits);
  }

  // The bytes of the block at `at` that are one of a, b, c and d.
  static Marks any_of(const uint8_t* at, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    uint64_t word = load(at);
    return zero_bytes(word ^ repeated(a)) | zero_bytes(word ^ repeated(b)) |
           zero_bytes(word ^ repeated(c)) | zero_bytes(word ^ repeated(d));
  }

  // The bytes i of the block at `at` that equal `a` where byte i of the
  // block at `other` equals `b`.
  static Marks pairs(const uint8_t* at, uint8_t a, const uint8_t* other, uint8_t b) {
    return zero_bytes((load(at) ^ repeated(a)) | (load(other) ^ repeated(b)));
  }

  static constexpr size_t first_marked(Marks marks) {
    return static_cast<size_t>(std::countr_zero(marks)) / 8;
  }
  static constexpr size_t last_marked(Marks marks) {
    return static_cast<size_t>(63 - std::countl_zero(marks)) / 8;
  }

  // The CR, LF and stray bytes (0 and 26) of the block at `at`.
  static void line_marks(const uint8_t* at, Marks& cr, Marks& lf, Marks& stray) {
    uint64_t word = load(at);
    cr = zero_bytes(word ^ repeated(13));
    lf = zero_bytes(word ^ repeated(10));
    stray = zero_bytes(word) | zero_bytes(word ^ repeated(26));
  }
  // How many bytes are marked: one multiply adds the eight top bits, where
  // a population count would need an instruction that not every machine of
  // this kind has.
  static constexpr size_t count(Marks marks) {
    return static_cast<size_t>(((marks >> 7) * 0x0101010101010101ull) >> 56);
  }
  // Each mark moved to the byte after it; the last byte's mark drops out.
  static constexpr Marks on_next_byte(Marks marks) { return marks << 8; }
  static constexpr Marks first_byte = 0x80;
  static constexpr Marks last_byte = Marks{0x80} << 56;

  // The marks without those of the first `count` bytes (count < block_size).
  static constexpr Marks without_first(Marks marks, size_t count) {
    return marks & (~Marks{0} << (8 * count));
  }
};

#if defined(__SSE2__)
// Sixteen bytes in a register; a byte's mark is its bit in the mask.
struct VectorBlocks {
  using Marks = uint32_t;
  static constexpr size_t block_size = 16;

  static __m128i load(const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  static __m128i equal(__m128i block, uint8_t byte) {
    return _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(byte)));
  }
  static Marks marks_of(__m128i bytes) { return static_cast<Marks>(_mm_movemask_epi8(bytes)); }

  static Marks any_of(const uint8_t* at, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    __m128i block = load(at);
    return marks_of(_mm_or_si128(_mm_or_si128(equal(block, a), equal(block, b)),
                                 _mm_or_si128(equal(block, c), equal(block, d))));
  }

  static Marks pairs(const uint8_t* at, uint8_t a, const uint8_t* other, uint8_t b) {
    return marks_of(_mm_and_si128(equal(load(at), a), equal(load(other), b)));
  }

  static constexpr size_t first_marked(Marks marks) {
    return static_cast<size_t>(std::countr_zero(marks));
  }
  static constexpr size_t last_marked(Marks marks) {
    return static_cast<size_t>(31 - std::countl_zero(marks));
  }

  static void line_marks(const uint8_t* at, Marks& cr, Marks& lf, Marks& stray) {
    __m128i block = load(at);
    cr = marks_of(equal(block, 13));
    lf = marks_of(equal(block, 10));
    stray = marks_of(_mm_or_si128(equal(block, 0), equal(block, 26)));
  }
  // Sixteen bits counted in their pairs, nibbles and bytes.
  static constexpr size_t count(Marks marks) {
    marks = marks - ((marks >> 1) & 0x5555);
    marks = (marks & 0x3333) + ((marks >> 2) & 0x3333);
    marks = (marks + (marks >> 4)) & 0x0F0F;
    return static_cast<size_t>((marks + (marks >> 8)) & 0x1F);
  }
  static constexpr Marks on_next_byte(Marks marks) { return (marks << 1) & 0xFFFF; }
  static constexpr Marks first_byte = 1;
  static constexpr Marks last_byte = Marks{1} << 15;

  static constexpr Marks without_first(Marks marks, size_t count) {
    return marks & (~Marks{0} << count);
  }
};
using FastBlocks = VectorBlocks;
#else
using FastBlocks = WordBlocks;
#endif

// The first byte in [at, end) that is one of the bytes A, B, C and D; `end`
// when there is none. A range of at least one block ends with a block that
// overlaps the one before it, so no byte is read outside the range.
template <class Blocks, uint8_t A, uint8_t B, uint8_t C, uint8_t D>
const uint8_t* find_any_of(const uint8_t* at, const uint8_t* end) {
  constexpr size_t block = Blocks::block_size;
  const size_t size = static_cast<size_t>(end - at);
  if (size < block) {
    if constexpr (!std::is_same_v<Blocks, WordBlocks>) {
      if (size >= WordBlocks::block_size) return find_any_of<WordBlocks, A, B, C, D>(at, end);
    }
    while (at != end && *at != A && *at != B && *at != C && *at != D) ++at;
    return at;
  }
  for (; static_cast<size_t>(end - at) >= block; at += block) {
    typename Blocks::Marks marks = Blocks::any_of(at, A, B, C, D);
    if (marks != 0) return at + Blocks::first_marked(marks);
  }
  if (at == end) return end;
  // The bytes of the last block that the blocks before it held are no stops.
  const uint8_t* last = end - block;
  typename Blocks::Marks marks = Blocks::any_of(last, A, B, C, D);
  return marks != 0 ? last + Blocks::first_marked(marks) : end;
}

// The first of the marked candidates of the block at `from` where the bytes
// between the needle's first and last byte match too, or `none`. Kept out
// of line: marks are rare, and the scan's loop keeps its registers.
template <class Blocks>
[[gnu::noinline]] size_t first_full_match(const uint8_t* hay, const uint8_t* needle, size_t size,
                                          size_t from, typename Blocks::Marks marks, size_t none) {
  for (; marks != 0; marks &= marks - 1) {
    size_t at = from + Blocks::first_marked(marks);
    if (std::memcmp(hay + at + 1, needle + 1, size - 2) == 0) return at;
  }
  return none;
}

// Where the first occurrence of the needle starts in the haystack, or
// `hay_size` when it does not occur. The needle has at least two bytes and
// is no longer than the haystack. Each candidate is found by a scan for
// the needle's first byte that also tests the byte where its last byte
// would be; only where both agree are the bytes between them compared.
template <class Blocks>
size_t find_bytes(const uint8_t* hay, size_t hay_size, const uint8_t* needle, size_t size) {
  constexpr size_t block = Blocks::block_size;
  const size_t candidates = hay_size - size + 1;
  const uint8_t first = needle[0];
  const uint8_t final = needle[size - 1];
  if (candidates < block) {
    if constexpr (!std::is_same_v<Blocks, WordBlocks>) {
      if (candidates >= WordBlocks::block_size) {
        return find_bytes<WordBlocks>(hay, hay_size, needle, size);
      }
    }
    for (size_t at = 0; at < candidates; ++at) {
      if (hay[at] == first && hay[at + size - 1] == final &&
          std::memcmp(hay + at + 1, needle + 1, size - 2) == 0) {
        return at;
      }
    }
    return hay_size;
  }
  const uint8_t* finals = hay + size - 1;  // where the last byte of each candidate would be
  size_t at = 0;
  for (; at + block <= candidates; at += block) {
    typename Blocks::Marks marks = Blocks::pairs(hay + at, first, finals + at, final);
    if (marks != 0) {
      size_t found = first_full_match<Blocks>(hay, needle, size, at, marks, hay_size);
      if (found != hay_size) return found;
    }
  }
  if (at == candidates) return hay_size;
  // The candidates of the last block that the blocks before it held failed
  // already and are not compared again.
  const size_t last = candidates - block;
  typename Blocks::Marks marks =
      Blocks::without_first(Blocks::pairs(hay + last, first, finals + last, final), at - last);
  return marks == 0 ? hay_size : first_full_match<Blocks>(hay, needle, size, last, marks, hay_size);
}

}  // namespace mirdax::runtime::byte_scan
