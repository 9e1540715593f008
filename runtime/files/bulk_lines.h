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

#include "runtime/files/bulk_chunks.h"
#include "runtime/strings/byte_scan.h"

namespace mirdax::runtime::bulk_lines {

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

// The first CR, LF, 0 or 26 in [at, end), or `end`.
inline const uint8_t* find_line_stop(const uint8_t* at, const uint8_t* end) {
  return byte_scan::find_any_of<byte_scan::FastBlocks, 0, line_feed, carriage_return, 26>(at, end);
}

// The last CR in [from, to), or null. Lines can be many thousand bytes
// long, so the way back is not taken a byte at a time.
inline const uint8_t* find_last_carriage_return(const uint8_t* from, const uint8_t* to) {
  return static_cast<const uint8_t*>(
      ::memrchr(from, carriage_return, static_cast<size_t>(to - from)));
}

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
        const uint8_t* chunks_from = at;
#if defined(MIRDAX_WIDE_CHUNKS)
        at = wide ? pass_plain_chunks_wide(at, end, filter, size, longest, run, after_cr, crs)
                  : pass_plain_chunks(at, end, filter, size, longest, run, after_cr, crs);
#else
        at = pass_plain_chunks(at, end, filter, size, longest, run, after_cr, crs);
#endif
        if (crs > 0) {
          out.passed += static_cast<uint32_t>(crs);
          const uint8_t* p = find_last_carriage_return(chunks_from, at);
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
    if (const uint8_t* p = find_last_carriage_return(begin, last_cr)) {
      start = p + 1 + (p[1] == line_feed ? 1 : 0);
    }
    out.last_line = start;
    out.last_length = static_cast<size_t>(last_cr - start);
  }
  return out;
}

}  // namespace mirdax::runtime::bulk_lines
