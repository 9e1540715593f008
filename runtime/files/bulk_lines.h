// Run-time private: passing over many lines of a text in one sweep. Where
// the lines are a plain split at CR (no byte 0, no byte 26, every LF right
// after a CR, no line longer than a bound), reading them one by one would
// give exactly these lines, so the sweep can count them in bulk and look
// for a text in all of them at once. It stops at the first line that holds
// the text, at the first line it cannot vouch for, and at the first line
// that does not end, with the byte after its CR, inside the bytes it has.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "runtime/strings/byte_scan.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mirdax::runtime::bulk_lines {

inline constexpr uint8_t carriage_return = 13;
inline constexpr uint8_t line_feed = 10;

enum class Stop : uint8_t {
  Hit,         // the line at `next` holds the text
  Doubt,       // the line at `next` is not plainly split, or too long
  Incomplete,  // the line at `next` does not end inside the bytes
};

struct Sweep {
  Stop stop = Stop::Incomplete;
  const uint8_t* next = nullptr;       // start of the line the sweep stopped at
  uint32_t passed = 0;                 // lines passed over, none with the text
  const uint8_t* last_line = nullptr;  // the last of them, when there is one
  size_t last_length = 0;
  size_t hit_length = 0;           // Hit: the length of the line at `next`
  const uint8_t* after = nullptr;  // Hit: where the line after it starts
};

// True when the text occurs in [line, line + length).
inline bool holds_text(const uint8_t* line, size_t length, const uint8_t* text, size_t size) {
  if (length < size) return false;
  if (size == 1) return std::memchr(line, text[0], length) != nullptr;
  return byte_scan::find_bytes<byte_scan::FastBlocks>(line, length, text, size) != length;
}

// The two bytes of a text that a sweep looks for first: the two rarest in
// source text, by a rough order of how common bytes are there, so that few
// places match them where the text is not.
struct Filter {
  size_t first_at = 0;
  size_t second_at = 0;
  uint8_t first = 0;
  uint8_t second = 0;
};

// How common each byte is in source text, 0 for the rarest.
inline constexpr std::array<uint8_t, 256> byte_commonness = [] {
  // From the most common byte on; bytes not listed are rarer than these.
  constexpr char by_use[] =
      " etrinaoslcud_pfm();=h,gb.y*xk0\"1vw2{}[]-><+&!|/3456789:zqjETAOINSRLCDU#'%";
  constexpr int listed = sizeof by_use - 1;
  std::array<uint8_t, 256> table{};
  for (int i = 0; i < listed; ++i) {
    table[static_cast<uint8_t>(by_use[i])] = static_cast<uint8_t>(listed - i);
  }
  return table;
}();

inline int commonness(uint8_t byte) {
  return byte_commonness[byte];
}

inline Filter filter_for(const uint8_t* text, size_t size) {
  Filter filter;
  size_t rarest = 0;
  for (size_t i = 1; i < size; ++i) {
    if (commonness(text[i]) < commonness(text[rarest])) rarest = i;
  }
  size_t next = rarest == 0 ? size - 1 : 0;
  for (size_t i = 0; i < size; ++i) {
    if (i != rarest && commonness(text[i]) < commonness(text[next])) next = i;
  }
  filter.first_at = std::min(rarest, next);
  filter.second_at = std::max(rarest, next);
  filter.first = text[filter.first_at];
  filter.second = text[filter.second_at];
  return filter;
}

// The first CR, LF, 0 or 26 in [at, end), or `end`.
inline const uint8_t* find_line_stop(const uint8_t* at, const uint8_t* end) {
  return byte_scan::find_any_of<byte_scan::FastBlocks, 0, line_feed, carriage_return, 26>(at, end);
}

#if defined(__SSE2__)
// Passes over the 64-byte chunks from `at` that hold no stray byte, no LF
// that follows no CR and no candidate for the text (a place where its two
// filter bytes stand), while the line they are in cannot grow longer than
// `longest`; adds the CRs passed to `crs`. The line has `run` bytes before
// `at`; `after_cr` tells that the byte before `at` is a CR. Returns the
// first chunk not passed. Each chunk needs the bytes of a text that starts
// in it and one byte after it.
inline const uint8_t* pass_plain_chunks(const uint8_t* at, const uint8_t* end, const Filter& filter,
                                        size_t size, size_t longest, size_t run, bool after_cr,
                                        size_t& crs) {
  constexpr size_t chunk = 64;
  const __m128i cr_bytes = _mm_set1_epi8(carriage_return);
  const __m128i lf_bytes = _mm_set1_epi8(line_feed);
  const __m128i zero_bytes = _mm_setzero_si128();
  const __m128i end_bytes = _mm_set1_epi8(26);
  const __m128i first_bytes = _mm_set1_epi8(static_cast<char>(filter.first));
  const __m128i second_bytes = _mm_set1_epi8(static_cast<char>(filter.second));
  // The CR that ended the chunk before, moved to byte 0.
  __m128i carry = after_cr ? _mm_cvtsi32_si128(0xFF) : zero_bytes;
  __m128i counted = zero_bytes;
  // `run`: bytes since the start of the last chunk with a CR, or of the line.
  while (static_cast<size_t>(end - at) >= chunk + size && run + chunk <= longest) {
    __m128i odd = zero_bytes;
    __m128i crs_here = zero_bytes;
    __m128i next_carry = carry;
    for (size_t i = 0; i < chunk; i += 16) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
      __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i + filter.first_at));
      __m128i seconds =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i + filter.second_at));
      __m128i cr = _mm_cmpeq_epi8(bytes, cr_bytes);
      __m128i follows_cr = _mm_or_si128(_mm_slli_si128(cr, 1), next_carry);
      next_carry = _mm_srli_si128(cr, 15);
      __m128i stray =
          _mm_or_si128(_mm_cmpeq_epi8(bytes, zero_bytes), _mm_cmpeq_epi8(bytes, end_bytes));
      __m128i lone_lf = _mm_andnot_si128(follows_cr, _mm_cmpeq_epi8(bytes, lf_bytes));
      __m128i candidate =
          _mm_and_si128(_mm_cmpeq_epi8(firsts, first_bytes), _mm_cmpeq_epi8(seconds, second_bytes));
      odd = _mm_or_si128(odd, _mm_or_si128(stray, _mm_or_si128(lone_lf, candidate)));
      crs_here = _mm_sub_epi8(crs_here, cr);
    }
    if (_mm_movemask_epi8(odd) != 0) break;
    carry = next_carry;
    counted = _mm_add_epi64(counted, _mm_sad_epu8(crs_here, zero_bytes));
    bool has_cr = _mm_movemask_epi8(_mm_cmpeq_epi8(crs_here, zero_bytes)) != 0xFFFF;
    run = has_cr ? chunk : run + chunk;
    at += chunk;
  }
  crs += static_cast<size_t>(_mm_cvtsi128_si64(counted)) +
         static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(counted, counted)));
  return at;
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MIRDAX_WIDE_CHUNKS 1
// The same with 32-byte vectors, for the machines that have them (the
// caller asks the processor first).
[[gnu::target("avx2")]] inline const uint8_t* pass_plain_chunks_wide(
    const uint8_t* at, const uint8_t* end, const Filter& filter, size_t size, size_t longest,
    size_t run, bool after_cr, size_t& crs) {
  constexpr size_t chunk = 64;
  const __m256i cr_bytes = _mm256_set1_epi8(carriage_return);
  const __m256i lf_bytes = _mm256_set1_epi8(line_feed);
  const __m256i zero_bytes = _mm256_setzero_si256();
  const __m256i end_bytes = _mm256_set1_epi8(26);
  const __m256i first_bytes = _mm256_set1_epi8(static_cast<char>(filter.first));
  const __m256i second_bytes = _mm256_set1_epi8(static_cast<char>(filter.second));
  // The CRs of the 32 bytes before, of which only the last byte counts.
  __m256i before = after_cr ? _mm256_set1_epi8(-1) : zero_bytes;
  __m256i counted = zero_bytes;
  while (static_cast<size_t>(end - at) >= chunk + size && run + chunk <= longest) {
    __m256i odd = zero_bytes;
    __m256i crs_here = zero_bytes;
    __m256i previous = before;
    for (size_t i = 0; i < chunk; i += 32) {
      __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i));
      __m256i firsts =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i + filter.first_at));
      __m256i seconds =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i + filter.second_at));
      __m256i cr = _mm256_cmpeq_epi8(bytes, cr_bytes);
      // Each byte's left neighbour's CR mark, across the two halves.
      __m256i follows_cr =
          _mm256_alignr_epi8(cr, _mm256_permute2x128_si256(previous, cr, 0x21), 15);
      previous = cr;
      __m256i stray = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, zero_bytes),
                                      _mm256_cmpeq_epi8(bytes, end_bytes));
      __m256i lone_lf = _mm256_andnot_si256(follows_cr, _mm256_cmpeq_epi8(bytes, lf_bytes));
      __m256i candidate = _mm256_and_si256(_mm256_cmpeq_epi8(firsts, first_bytes),
                                           _mm256_cmpeq_epi8(seconds, second_bytes));
      odd = _mm256_or_si256(odd, _mm256_or_si256(stray, _mm256_or_si256(lone_lf, candidate)));
      crs_here = _mm256_sub_epi8(crs_here, cr);
    }
    if (_mm256_movemask_epi8(odd) != 0) break;
    before = previous;
    counted = _mm256_add_epi64(counted, _mm256_sad_epu8(crs_here, zero_bytes));
    bool has_cr = static_cast<uint32_t>(
                      _mm256_movemask_epi8(_mm256_cmpeq_epi8(crs_here, zero_bytes))) != 0xFFFFFFFFu;
    run = has_cr ? chunk : run + chunk;
    at += chunk;
  }
  alignas(32) uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), counted);
  crs += static_cast<size_t>(lanes[0] + lanes[1] + lanes[2] + lanes[3]);
  return at;
}
#endif

// Sweeps the lines from `begin`, which starts a line, up to `end`, for a
// text of 1 to 254 bytes that holds no CR, LF, 0 or 26. No line longer
// than `longest` bytes is passed over; `longest` is at least 256.
// With `widest`, vectors of 32 bytes are used where the processor has them.
template <class Blocks>
Sweep sweep(const uint8_t* begin, const uint8_t* end, const uint8_t* text, size_t size,
            size_t longest, bool widest = true) {
  using Marks = typename Blocks::Marks;
  constexpr size_t block = Blocks::block_size;
  Sweep out;
  const uint8_t* line = begin;       // start of the current line
  const uint8_t* last_cr = nullptr;  // the CR of the last line passed over
  const uint8_t* at = begin;
  const Filter filter = filter_for(text, size);
  (void)widest;
#if defined(MIRDAX_WIDE_CHUNKS)
  const bool wide =
      widest && std::is_same_v<Blocks, byte_scan::VectorBlocks> && __builtin_cpu_supports("avx2");
#endif
  for (;;) {
    // Whole blocks, each with at least one byte after it and room for the
    // last byte of a text that starts in it. A block with a stray byte, an
    // LF that follows no CR, a true occurrence of the text or too long a
    // line leaves the rest to the exact walk below.
    const uint8_t* target = end;
    Marks carry = 0;  // the mark of a CR that ended the block before
    bool blocks_done = false;
    while (!blocks_done) {
      const uint8_t* chunk_end = end;
#if defined(__SSE2__)
      if constexpr (std::is_same_v<Blocks, byte_scan::VectorBlocks>) {
        // Plain stretches a chunk at a time, then the chunk that stopped
        // them block by block. The CR of the last line passed is found
        // again afterwards, a short way back.
        size_t crs = 0;
        bool after_cr = at > begin && at[-1] == carriage_return;
        size_t run = at > line ? static_cast<size_t>(at - line) : 0;
#if defined(MIRDAX_WIDE_CHUNKS)
        at = wide ? pass_plain_chunks_wide(at, end, filter, size, longest, run, after_cr, crs)
                  : pass_plain_chunks(at, end, filter, size, longest, run, after_cr, crs);
#else
        at = pass_plain_chunks(at, end, filter, size, longest, run, after_cr, crs);
#endif
        if (crs > 0) {
          out.passed += static_cast<uint32_t>(crs);
          const uint8_t* p = at;
          while (*--p != carriage_return) {
          }
          last_cr = p;
          line = p + 1;
          if (*line == line_feed) ++line;
        }
        carry = at > begin && at[-1] == carriage_return ? Blocks::first_byte : 0;
        chunk_end = at + 64;
      }
#endif
      blocks_done = true;
      while (static_cast<size_t>(end - at) >= block + size) {
        if (at >= chunk_end) {
          blocks_done = false;
          break;
        }
        Marks cr, lf, stray;
        Blocks::line_marks(at, cr, lf, stray);
        Marks doubtful = stray | (lf & ~(Blocks::on_next_byte(cr) | carry));
        if (doubtful != 0) {
          target = at + block;
          break;
        }
        Marks candidates =
            Blocks::pairs(at + filter.first_at, filter.first, at + filter.second_at, filter.second);
        bool found = false;
        for (; candidates != 0; candidates &= candidates - 1) {
          const uint8_t* start = at + Blocks::first_marked(candidates);
          if (std::memcmp(start, text, size) == 0) {
            target = start;
            found = true;
            break;
          }
        }
        if (found) break;
        if (cr != 0) {
          if (static_cast<size_t>(at + Blocks::first_marked(cr) - line) > longest) {
            target = at + block;
            break;
          }
          out.passed += static_cast<uint32_t>(Blocks::count(cr));
          last_cr = at + Blocks::last_marked(cr);
          line = last_cr + 1;
          if (*line == line_feed) ++line;
          carry = (cr & Blocks::last_byte) != 0 ? Blocks::first_byte : 0;
        } else {
          if (static_cast<size_t>(at + block - line) > longest) {
            target = at + block;
            break;
          }
          carry = 0;
        }
        at += block;
      }
    }
    // The exact walk, one line at a time, until past `target`.
    for (;;) {
      const uint8_t* stop = find_line_stop(line, end);
      out.next = line;
      if (stop == end || (*stop == carriage_return && stop + 1 == end)) {
        out.stop = Stop::Incomplete;
        break;
      }
      size_t length = static_cast<size_t>(stop - line);
      if (*stop != carriage_return || length > longest) {
        out.stop = Stop::Doubt;
        break;
      }
      const uint8_t* following = stop + 1 + (stop[1] == line_feed ? 1 : 0);
      if (holds_text(line, length, text, size)) {
        out.stop = Stop::Hit;
        out.hit_length = length;
        out.after = following;
        break;
      }
      ++out.passed;
      last_cr = stop;
      line = following;
      if (line > target) break;
    }
    if (line == out.next) break;  // the walk stopped
    at = line;
  }
  if (out.passed > 0) {
    // The last line passed over starts after the CR (and its LF) before its
    // own, or at `begin`.
    const uint8_t* start = begin;
    for (const uint8_t* p = last_cr; p > begin;) {
      --p;
      if (*p == carriage_return) {
        start = p + 1 + (p[1] == line_feed ? 1 : 0);
        break;
      }
    }
    out.last_line = start;
    out.last_length = static_cast<size_t>(last_cr - start);
  }
  return out;
}

}  // namespace mirdax::runtime::bulk_lines
