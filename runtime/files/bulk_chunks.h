// Run-time private: the pieces of the bulk sweep over lines that look at 64
// bytes at a time: the two bytes of the text to look for first, and the
// pass over plain chunks, one algorithm at two widths: 16-byte SSE2 vectors
// and 32-byte vectors where the processor has them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/strings/byte_scan.h"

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

// How the pass over plain chunks may look at 64 bytes at a time: in 16-byte
// SSE2 vectors, or in 32-byte vectors where the processor has them.
enum class ChunkWidth : uint8_t { Vectors16, Vectors32 };

inline constexpr size_t chunk_size = 64;

// The pass over plain chunks, at any width: passes over the chunks from
// `at` that hold no stray byte, no LF that follows no CR and no candidate
// for the text (a place where its two filter bytes stand), while the line
// they are in cannot grow longer than `longest`; adds the CRs passed to
// `crs`. The line has `run` bytes before `at`; `after_cr` tells that the
// byte before `at` is a CR. Returns the first chunk not passed. Each chunk
// needs the bytes of a text that starts in it and one byte after it.
// `Looks` is one width's look at a chunk: it keeps what the pass carries
// from one chunk to the next in vectors of its width.
template <class Looks>
[[gnu::always_inline]] inline const uint8_t* pass_plain_chunks_in(const uint8_t* at,
                                                                  const uint8_t* end,
                                                                  const Filter& filter, size_t size,
                                                                  size_t longest, size_t run,
                                                                  bool after_cr, size_t& crs) {
  if (longest < chunk_size) return at;
  Looks looks(filter, after_cr);
  // `run`: bytes since the start of the last chunk with a CR, or of the line.
  // The chunks that have the bytes they need, counted once.
  size_t chunks = static_cast<size_t>(end - at) >= size
                      ? (static_cast<size_t>(end - at) - size) / chunk_size
                      : 0;
  const size_t most_run = longest - chunk_size;
  while (chunks > 0 && run <= most_run) {
    if (!looks.plain(at)) break;
    run = looks.take() ? chunk_size : run + chunk_size;
    at += chunk_size;
    --chunks;
    // Within a long line most chunks hold no CR, LF, 0 or 26 at all, which
    // a shorter test tells; the CR mark carried on stays clear. A line is
    // taken for long from its third chunk on: in source code a line often
    // fills one chunk without a CR and ends in the next.
    if (run > 2 * chunk_size) {
      while (chunks > 0 && run <= most_run && looks.quiet(at)) {
        run += chunk_size;
        at += chunk_size;
        --chunks;
      }
    }
  }
  crs += looks.crs();
  return at;
}

#if defined(__SSE2__)
// A chunk in four 16-byte SSE2 vectors.
class Looks16 {
 public:
  Looks16(const Filter& filter, bool after_cr)
      : first_at_(filter.first_at),
        second_at_(filter.second_at),
        first_bytes_(_mm_set1_epi8(static_cast<char>(filter.first))),
        second_bytes_(_mm_set1_epi8(static_cast<char>(filter.second))),
        cr_before_(after_cr ? _mm_cvtsi32_si128(0xFF) : _mm_setzero_si128()) {}

  // Whether the chunk at `at` is plain; take() then passes over it.
  bool plain(const uint8_t* at) {
    const __m128i cr_bytes = _mm_set1_epi8(carriage_return);
    const __m128i lf_bytes = _mm_set1_epi8(line_feed);
    const __m128i zero_bytes = _mm_setzero_si128();
    const __m128i end_bytes = _mm_set1_epi8(26);
    __m128i not_plain = zero_bytes;
    crs_here_ = zero_bytes;
    next_cr_before_ = cr_before_;
    for (size_t i = 0; i < chunk_size; i += 16) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
      __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i + first_at_));
      __m128i seconds = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i + second_at_));
      __m128i cr = _mm_cmpeq_epi8(bytes, cr_bytes);
      __m128i follows_cr = _mm_or_si128(_mm_slli_si128(cr, 1), next_cr_before_);
      next_cr_before_ = _mm_srli_si128(cr, 15);
      __m128i stray =
          _mm_or_si128(_mm_cmpeq_epi8(bytes, zero_bytes), _mm_cmpeq_epi8(bytes, end_bytes));
      __m128i lone_lf = _mm_andnot_si128(follows_cr, _mm_cmpeq_epi8(bytes, lf_bytes));
      __m128i candidate = _mm_and_si128(_mm_cmpeq_epi8(firsts, first_bytes_),
                                        _mm_cmpeq_epi8(seconds, second_bytes_));
      not_plain = _mm_or_si128(not_plain, _mm_or_si128(stray, _mm_or_si128(lone_lf, candidate)));
      crs_here_ = _mm_sub_epi8(crs_here_, cr);
    }
    return _mm_movemask_epi8(not_plain) == 0;
  }
  // Whether the chunk at `at` holds no CR, LF, 0 or 26 and no candidate:
  // a plain chunk without line ends.
  bool quiet(const uint8_t* at) const {
    const __m128i cr_bytes = _mm_set1_epi8(carriage_return);
    const __m128i lf_bytes = _mm_set1_epi8(line_feed);
    const __m128i zero_bytes = _mm_setzero_si128();
    const __m128i end_bytes = _mm_set1_epi8(26);
    __m128i marked = zero_bytes;
    for (size_t i = 0; i < chunk_size; i += 16) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i));
      __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i + first_at_));
      __m128i seconds = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i + second_at_));
      __m128i line_stop = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(bytes, cr_bytes), _mm_cmpeq_epi8(bytes, lf_bytes)),
          _mm_or_si128(_mm_cmpeq_epi8(bytes, zero_bytes), _mm_cmpeq_epi8(bytes, end_bytes)));
      __m128i candidate = _mm_and_si128(_mm_cmpeq_epi8(firsts, first_bytes_),
                                        _mm_cmpeq_epi8(seconds, second_bytes_));
      marked = _mm_or_si128(marked, _mm_or_si128(line_stop, candidate));
    }
    return _mm_movemask_epi8(marked) == 0;
  }
  // Passes over the chunk found plain: counts its CRs; true when it has any.
  bool take() {
    const __m128i zero_bytes = _mm_setzero_si128();
    cr_before_ = next_cr_before_;
    counted_ = _mm_add_epi64(counted_, _mm_sad_epu8(crs_here_, zero_bytes));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(crs_here_, zero_bytes)) != 0xFFFF;
  }
  // The CRs of the chunks passed over.
  size_t crs() const {
    return static_cast<size_t>(_mm_cvtsi128_si64(counted_)) +
           static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(counted_, counted_)));
  }

 private:
  size_t first_at_;
  size_t second_at_;
  __m128i first_bytes_;
  __m128i second_bytes_;
  __m128i cr_before_;  // the CR that ended the chunk before, moved to byte 0
  __m128i next_cr_before_ = _mm_setzero_si128();
  __m128i crs_here_ = _mm_setzero_si128();  // the chunk's CRs, by their place in the vectors
  __m128i counted_ = _mm_setzero_si128();   // the CRs passed, in the two 64-bit halves
};
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// A chunk in two 32-byte vectors, for the processors that have them: every
// member is compiled for them.
class Looks32 {
 public:
  [[gnu::target("avx2")]] Looks32(const Filter& filter, bool after_cr)
      : first_at_(filter.first_at),
        second_at_(filter.second_at),
        first_bytes_(_mm256_set1_epi8(static_cast<char>(filter.first))),
        second_bytes_(_mm256_set1_epi8(static_cast<char>(filter.second))),
        cr_before_(_mm256_set1_epi8(after_cr ? -1 : 0)),
        previous_(_mm256_setzero_si256()),
        crs_here_(_mm256_setzero_si256()),
        counted_(_mm256_setzero_si256()) {}

  [[gnu::target("avx2")]] bool plain(const uint8_t* at) {
    const __m256i cr_bytes = _mm256_set1_epi8(carriage_return);
    const __m256i lf_bytes = _mm256_set1_epi8(line_feed);
    const __m256i zero_bytes = _mm256_setzero_si256();
    const __m256i end_bytes = _mm256_set1_epi8(26);
    __m256i not_plain = zero_bytes;
    crs_here_ = zero_bytes;
    previous_ = cr_before_;
    for (size_t i = 0; i < chunk_size; i += 32) {
      __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i));
      __m256i firsts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i + first_at_));
      __m256i seconds = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i + second_at_));
      __m256i cr = _mm256_cmpeq_epi8(bytes, cr_bytes);
      // Each byte's left neighbour's CR mark, across the two halves.
      __m256i follows_cr =
          _mm256_alignr_epi8(cr, _mm256_permute2x128_si256(previous_, cr, 0x21), 15);
      previous_ = cr;
      __m256i stray = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, zero_bytes),
                                      _mm256_cmpeq_epi8(bytes, end_bytes));
      __m256i lone_lf = _mm256_andnot_si256(follows_cr, _mm256_cmpeq_epi8(bytes, lf_bytes));
      __m256i candidate = _mm256_and_si256(_mm256_cmpeq_epi8(firsts, first_bytes_),
                                           _mm256_cmpeq_epi8(seconds, second_bytes_));
      not_plain =
          _mm256_or_si256(not_plain, _mm256_or_si256(stray, _mm256_or_si256(lone_lf, candidate)));
      crs_here_ = _mm256_sub_epi8(crs_here_, cr);
    }
    return _mm256_movemask_epi8(not_plain) == 0;
  }
  // One byte-set lookup tells the CR, LF and 0 bytes apart from all others,
  // Tab, VT and FF among them: each low half of a byte picks the one of
  // them with that low half, or a byte with the top bit set, which no byte
  // that the lookup takes for itself (top bit clear) equals.
  [[gnu::target("avx2")]] bool quiet(const uint8_t* at) const {
    const __m256i line_stops =
        _mm256_setr_epi8(0, -127, -126, -125, -124, -123, -122, -121, -120, -119, line_feed, -117,
                         -116, carriage_return, -114, -113, 0, -127, -126, -125, -124, -123, -122,
                         -121, -120, -119, line_feed, -117, -116, carriage_return, -114, -113);
    const __m256i end_bytes = _mm256_set1_epi8(26);
    __m256i marked = _mm256_setzero_si256();
    for (size_t i = 0; i < chunk_size; i += 32) {
      __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i));
      __m256i firsts = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i + first_at_));
      __m256i seconds = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i + second_at_));
      __m256i line_stop =
          _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(line_stops, bytes), bytes),
                          _mm256_cmpeq_epi8(bytes, end_bytes));
      __m256i candidate = _mm256_and_si256(_mm256_cmpeq_epi8(firsts, first_bytes_),
                                           _mm256_cmpeq_epi8(seconds, second_bytes_));
      marked = _mm256_or_si256(marked, _mm256_or_si256(line_stop, candidate));
    }
    return _mm256_testz_si256(marked, marked) != 0;
  }
  [[gnu::target("avx2")]] bool take() {
    const __m256i zero_bytes = _mm256_setzero_si256();
    cr_before_ = previous_;
    counted_ = _mm256_add_epi64(counted_, _mm256_sad_epu8(crs_here_, zero_bytes));
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(crs_here_, zero_bytes))) !=
           0xFFFFFFFFu;
  }
  [[gnu::target("avx2")]] size_t crs() const {
    alignas(32) uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), counted_);
    return static_cast<size_t>(lanes[0] + lanes[1] + lanes[2] + lanes[3]);
  }

 private:
  size_t first_at_;
  size_t second_at_;
  __m256i first_bytes_;
  __m256i second_bytes_;
  __m256i cr_before_;  // the CRs of the 32 bytes before, of which only the last counts
  __m256i previous_;
  __m256i crs_here_;
  __m256i counted_;  // the CRs passed, in the four 64-bit quarters
};

// The pass in 32-byte vectors, compiled for the processors that have them.
[[gnu::target("avx2")]] inline const uint8_t* pass_plain_chunks_32(
    const uint8_t* at, const uint8_t* end, const Filter& filter, size_t size, size_t longest,
    size_t run, bool after_cr, size_t& crs) {
  return pass_plain_chunks_in<Looks32>(at, end, filter, size, longest, run, after_cr, crs);
}
#endif

// The widest chunks that the processor can look at.
inline ChunkWidth widest_chunks() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (__builtin_cpu_supports("avx2")) return ChunkWidth::Vectors32;
#endif
  return ChunkWidth::Vectors16;
}

// Whether sweeps in blocks of this kind pass over plain chunks first: those
// in SSE2 vectors do; those in words go block by block.
template <class Blocks>
inline constexpr bool passes_chunks = false;
#if defined(__SSE2__)
template <>
inline constexpr bool passes_chunks<byte_scan::VectorBlocks> = true;
#endif

// The pass over plain chunks at the given width. Without SSE2 it passes
// over none.
inline const uint8_t* pass_plain_chunks(ChunkWidth width, const uint8_t* at, const uint8_t* end,
                                        const Filter& filter, size_t size, size_t longest,
                                        size_t run, bool after_cr, size_t& crs) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (width == ChunkWidth::Vectors32) {
    return pass_plain_chunks_32(at, end, filter, size, longest, run, after_cr, crs);
  }
#endif
  (void)width;
#if defined(__SSE2__)
  return pass_plain_chunks_in<Looks16>(at, end, filter, size, longest, run, after_cr, crs);
#else
  (void)end, (void)filter, (void)size, (void)longest, (void)run, (void)after_cr, (void)crs;
  return at;
#endif
}

}  // namespace mirdax::runtime::bulk_lines
