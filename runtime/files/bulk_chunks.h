// Run-time private: the pieces of the bulk sweep over lines that look at 64
// bytes at a time: the two bytes of the text to look for first, and the
// passes over plain chunks, in 16-byte SSE2 vectors and in 32-byte vectors
// where the processor has them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace mirdax::runtime::bulk_lines {

inline constexpr uint8_t carriage_return = 13;
inline constexpr uint8_t line_feed = 10;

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

}  // namespace mirdax::runtime::bulk_lines
