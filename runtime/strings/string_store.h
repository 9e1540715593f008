// The string store: one fixed area that holds the bytes of every live
// variable and result. A stored string takes its length raised to the next
// even number, plus two bytes that link it back to its slot, so that
// compaction can move it and tell its owner. Released strings only mark their
// room free; the room is gathered when the store next runs short.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/strings/byte_string.h"

namespace mirdax::runtime {

struct Runtime;

// What is left of the program's 64 KB data area for strings and file blocks.
inline constexpr int string_space = 61066;
inline constexpr int max_string_length = 32767;

struct StringSlot {
  uint16_t offset = 0;  // first byte of the string in the area (after its link)
  int16_t length = 0;   // 0: empty, occupies nothing
  bool in_use = false;
};

// A file's block at the far end of the area. A channel keeps its buffer in
// its own record, so a block is room only: gathering the blocks of closed
// files moves the open ones together at the end without moving any bytes.
struct FileBlock {
  int size = 0;         // 0: the entry is free for the next block
  bool in_use = false;  // false with a size: a closed file's room, not yet taken back
};

struct StringStore {
  std::vector<uint8_t> area;      // string_space bytes
  int top = 0;                    // first byte after the stored strings
  int limit = string_space;       // first byte of the file blocks at the far end
  std::vector<StringSlot> slots;  // slot 0 is never used
  std::vector<uint16_t> free_slots;
  std::vector<FileBlock> blocks;  // the blocks between `limit` and the end, by number
};

void init_string_store(StringStore& store);

// The bytes of any value; valid until the store next changes.
std::string_view view_of(const Runtime& rt, ByteString s);
int16_t stored_length(const Runtime& rt, ByteString s);

// A new result of `length` bytes whose bytes the caller fills in through
// `bytes` right away. Raises 14 "Out of string space" when there is no room.
ByteString new_result(Runtime& rt, int16_t length, uint8_t** bytes);
ByteString make_result(Runtime& rt, std::string_view bytes);
// Releases a result; constants and variables are left alone.
void release(Runtime& rt, ByteString s);
// The destination variable takes over the value of `source`, as assign does.
void store_into(Runtime& rt, ByteString& destination, ByteString source);

// Room for file blocks, taken from the far end of the same area.
// Returns the block's number, or -1 when there is no room even after the
// store has taken back closed files' room and compacted its strings.
int take_block(Runtime& rt, int size);
// Marks the block's room free; it returns when the store next runs short.
void give_back_block(Runtime& rt, int block);

}  // namespace mirdax::runtime
