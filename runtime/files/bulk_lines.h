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

#include "runtime/files/bulk_chunks.h"
#include "runtime/strings/byte_scan.h"

namespace mirdax::runtime::bulk_lines {

enum class Stop : uint8_t {
  Hit,         // the line at `next` holds the text
  NotPlain,    // the line at `next` is not plainly split, or too long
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

// The text a sweep looks for, with what is worked out from it once for all
// the sweeps over one file's lines: its filter bytes and the width of the
// pass over plain chunks, where the blocks have one.
struct Sought {
  const uint8_t* text;
  size_t size;
  Filter filter;
  ChunkWidth width;
};

// What a sweep looks for, and the bounds it keeps to.
struct SweepTask : Sought {
  const uint8_t* begin;  // where the bytes start, at the start of a line
  const uint8_t* end;
  size_t longest;  // no line longer than this is passed over
};

// Where a sweep stands: the lines before `line` are passed over, the last
// of them ending at the CR `last_cr`; the bytes before `at` are settled.
struct SweepPlace {
  const uint8_t* line;
  const uint8_t* last_cr = nullptr;
  const uint8_t* at;
};

// Counts `crs` lines passed over, the last ending at the CR `last_cr`; the
// next line starts after it and its LF. The byte after the CR is there.
inline void pass_lines_up_to(SweepPlace& place, Sweep& out, const uint8_t* last_cr, size_t crs) {
  out.passed += static_cast<uint32_t>(crs);
  place.last_cr = last_cr;
  place.line = last_cr + 1 + (last_cr[1] == line_feed ? 1 : 0);
}

// Passes over the plain chunks from `place.at` and the lines that end in
// them. Their last CR is found again afterwards, a short way back.
inline void pass_plain_stretch(const SweepTask& task, SweepPlace& place, Sweep& out) {
  size_t crs = 0;
  bool after_cr = place.at > task.begin && place.at[-1] == carriage_return;
  size_t run = place.at > place.line ? static_cast<size_t>(place.at - place.line) : 0;
  const uint8_t* from = place.at;
  place.at = pass_plain_chunks(task.width, place.at, task.end, task.filter, task.size, task.longest,
                               run, after_cr, crs);
  if (crs > 0) pass_lines_up_to(place, out, find_last_carriage_return(from, place.at), crs);
}

// How a pass block by block ended.
struct BlocksEnd {
  bool all_passed;         // every block it was given is passed over
  const uint8_t* walk_to;  // else: the exact walk settles the lines up to here
  // Where the text occurs, when that stopped the pass: it starts nowhere
  // between the walk's first line and here, so the line that holds this
  // place is the first that holds the text.
  const uint8_t* occurrence = nullptr;
};

// Passes over the blocks from `place.at`, each with at least one byte after
// it and room for the last byte of a text that starts in it, up to `limit`
// (or as near the end as there are such blocks). A block with a stray byte,
// an LF that follows no CR, a true occurrence of the text or too long a
// line stops it, and leaves that block's lines to the exact walk.
// `cr_before` is the mark of a CR that ended the block before.
template <class Blocks>
BlocksEnd pass_blocks(const SweepTask& task, SweepPlace& place, Sweep& out, const uint8_t* limit,
                      typename Blocks::Marks cr_before) {
  using Marks = typename Blocks::Marks;
  constexpr size_t block = Blocks::block_size;
  const uint8_t*& at = place.at;
  while (static_cast<size_t>(task.end - at) >= block + task.size) {
    if (at >= limit) return {true, nullptr};
    Marks cr, lf, stray;
    Blocks::line_marks(at, cr, lf, stray);
    Marks not_plain = stray | (lf & ~(Blocks::on_next_byte(cr) | cr_before));
    if (not_plain != 0) return {false, at + block};
    const Filter& filter = task.filter;
    Marks candidates =
        Blocks::pairs(at + filter.first_at, filter.first, at + filter.second_at, filter.second);
    for (; candidates != 0; candidates &= candidates - 1) {
      const uint8_t* start = at + Blocks::first_marked(candidates);
      // A text of one or two bytes is all filter bytes: a candidate is it.
      if (task.size <= 2 || std::memcmp(start, task.text, task.size) == 0) {
        return {false, start, start};
      }
    }
    const uint8_t* line_end = cr != 0 ? at + Blocks::first_marked(cr) : at + block;
    if (static_cast<size_t>(line_end - place.line) > task.longest) return {false, at + block};
    if (cr != 0) {
      pass_lines_up_to(place, out, at + Blocks::last_marked(cr), Blocks::count(cr));
    }
    cr_before = (cr & Blocks::last_byte) != 0 ? Blocks::first_byte : 0;
    at += block;
  }
  return {false, task.end};
}

// The passes that look at many bytes at once: where the blocks have a pass
// over plain chunks, the blocks of one chunk, then plain chunks, then the
// blocks of the chunk that stopped them, and so on. (The first blocks go
// before any chunk, so that a text near the start, as in a file where every
// line holds it, costs no chunk pass.) Returns how the blocks stopped: where
// the exact walk must take over, up to where it settles the lines before
// the chunks may take over again.
template <class Blocks>
BlocksEnd pass_in_bulk(const SweepTask& task, SweepPlace& place, Sweep& out) {
  bool first = true;
  for (;;) {
    const uint8_t* limit = task.end;
    typename Blocks::Marks cr_before = 0;
    if constexpr (passes_chunks<Blocks>) {
      if (!first) pass_plain_stretch(task, place, out);
      first = false;
      if (place.at > task.begin && place.at[-1] == carriage_return) cr_before = Blocks::first_byte;
      if (static_cast<size_t>(task.end - place.at) > chunk_size) limit = place.at + chunk_size;
    }
    BlocksEnd blocks = pass_blocks<Blocks>(task, place, out, limit, cr_before);
    if (!blocks.all_passed) return blocks;
  }
}

// The exact walk, one line at a time from `place.line`, until it stops the
// sweep (true) or has passed the place where the blocks stopped (false).
// The passes before it left the bytes from the line's start to `place.at`
// without a line stop and without a place where the text starts, so the
// first line is looked at from there on: a line of many thousand bytes
// that runs past the end is not scanned again from its start.
inline bool walk_stops(const SweepTask& task, SweepPlace& place, Sweep& out,
                       const BlocksEnd& blocks) {
  const uint8_t* looked_at = std::max(place.line, place.at);
  for (;;) {
    const uint8_t* line = place.line;
    const uint8_t* stop = find_line_stop(looked_at, task.end);
    out.next = line;
    if (stop == task.end || (*stop == carriage_return && stop + 1 == task.end)) {
      out.stop = Stop::Incomplete;
      return true;
    }
    size_t length = static_cast<size_t>(stop - line);
    if (*stop != carriage_return || length > task.longest) {
      out.stop = Stop::NotPlain;
      return true;
    }
    const uint8_t* following = stop + 1 + (stop[1] == line_feed ? 1 : 0);
    bool holds =
        blocks.occurrence != nullptr
            ? stop > blocks.occurrence
            : holds_text(looked_at, static_cast<size_t>(stop - looked_at), task.text, task.size);
    if (holds) {
      out.stop = Stop::Hit;
      out.hit_length = length;
      out.after = following;
      return true;
    }
    ++out.passed;
    place.last_cr = stop;
    place.line = following;
    looked_at = following;
    if (following > blocks.walk_to) return false;
  }
}

// The last line passed over starts after the CR (and its LF) before its
// own, or at `begin`.
inline void find_last_line_passed(Sweep& out, const uint8_t* begin, const uint8_t* last_cr) {
  const uint8_t* start = begin;
  if (const uint8_t* p = find_last_carriage_return(begin, last_cr)) {
    start = p + 1 + (p[1] == line_feed ? 1 : 0);
  }
  out.last_line = start;
  out.last_length = static_cast<size_t>(last_cr - start);
}

// What is sought for `text`: the chunks in 32-byte vectors with `widest`,
// where the processor has them.
template <class Blocks>
Sought sought_for(const uint8_t* text, size_t size, bool widest = true) {
  ChunkWidth width = ChunkWidth::Vectors16;
  if constexpr (passes_chunks<Blocks>) {
    if (widest) width = widest_chunks();
  }
  return Sought{text, size, filter_for(text, size), width};
}

// Sweeps the lines from `begin`, which starts a line, up to `end`, for a
// text of 1 to 254 bytes that holds no CR, LF, 0 or 26. No line longer
// than `longest` bytes is passed over; `longest` is at least 256.
template <class Blocks>
Sweep sweep(const uint8_t* begin, const uint8_t* end, const Sought& sought, size_t longest) {
  const SweepTask task{sought, begin, end, longest};
  SweepPlace place{begin, nullptr, begin};
  Sweep out;
  for (;;) {
    BlocksEnd blocks = pass_in_bulk<Blocks>(task, place, out);
    if (walk_stops(task, place, out, blocks)) break;
    place.at = place.line;
  }
  if (out.passed > 0) find_last_line_passed(out, begin, place.last_cr);
  return out;
}

// The same for a text on its own.
template <class Blocks>
Sweep sweep(const uint8_t* begin, const uint8_t* end, const uint8_t* text, size_t size,
            size_t longest, bool widest = true) {
  return sweep<Blocks>(begin, end, sought_for<Blocks>(text, size, widest), longest);
}

}  // namespace mirdax::runtime::bulk_lines
