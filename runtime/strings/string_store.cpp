// The string store. Strings grow up from the start of the area; file blocks
// grow down from its end. The everyday operations are inline in
// string_store_inline.h; here are their public forms and the work done only
// when the store runs short.
#include "runtime/strings/string_store.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/runtime_state.h"
#include "runtime/strings/string_store_inline.h"

namespace mirdax::runtime {

namespace store {

namespace {

// Gathers the room of released strings by moving every live string down to
// the start of the area, in the order they lie there. Few strings live at a
// time while the area holds the room of many released ones, so the live
// ones are found through their slots rather than by a walk over the area.
void compact(StringStore& store) {
  std::vector<uint16_t> live;
  for (size_t slot = 1; slot < store.slots.size(); ++slot) {
    const StringSlot& s = store.slots[slot];
    if (s.in_use && s.length > 0) live.push_back(static_cast<uint16_t>(slot));
  }
  std::sort(live.begin(), live.end(),
            [&](uint16_t a, uint16_t b) { return store.slots[a].offset < store.slots[b].offset; });
  int to = 0;
  for (uint16_t slot : live) {
    StringSlot& s = store.slots[slot];
    int from = s.offset - link_size;
    int size = link_size + padded(s.length);
    if (to != from) std::memmove(&store.area[to], &store.area[from], size);
    s.offset = static_cast<uint16_t>(to + link_size);
    to += size;
  }
  store.top = to;
}

// Takes back the room of every closed file's block.
void gather_blocks(StringStore& store) {
  for (FileBlock& block : store.blocks) {
    if (!block.in_use && block.size > 0) {
      store.limit += block.size;
      block.size = 0;
    }
  }
}

}  // namespace

void release_result(StringStore& store, uint16_t slot) {
  if (slot == 0 || !store.slots[slot].in_use) return;
  mark_free(store, store.slots[slot]);
  store.slots[slot] = StringSlot{};
  store.free_slots.push_back(slot);
}

bool make_room_when_short(StringStore& store, int size) {
  gather_blocks(store);
  if (store.top + size <= store.limit) return true;
  compact(store);
  return store.top + size <= store.limit;
}

}  // namespace store

void init_string_store(StringStore& store) {
  store.area.assign(string_space, 0);
  store.top = 0;
  store.limit = string_space;
  store.slots.assign(1, StringSlot{});
  store.free_slots.clear();
  store.blocks.clear();
}

std::string_view view_of(const Runtime& rt, ByteString s) {
  return store::view_of(rt, s);
}

int16_t stored_length(const Runtime& rt, ByteString s) {
  return store::stored_length(rt, s);
}

ByteString new_result(Runtime& rt, int16_t length, uint8_t** bytes) {
  return store::new_result(rt, length, bytes);
}

ByteString make_result(Runtime& rt, std::string_view bytes) {
  return store::make_result(rt, bytes);
}

void release(Runtime& rt, ByteString s) {
  store::release(rt, s);
}

void store_into(Runtime& rt, ByteString& destination, ByteString source) {
  store::store_into(rt, destination, source);
}

int take_block(Runtime& rt, int size) {
  StringStore& strings = rt.strings;
  size = store::padded(size);
  if (!store::make_room(strings, size)) return -1;
  strings.limit -= size;
  for (size_t number = 0; number < strings.blocks.size(); ++number) {
    FileBlock& block = strings.blocks[number];
    if (!block.in_use && block.size == 0) {
      block = FileBlock{size, true};
      return static_cast<int>(number);
    }
  }
  strings.blocks.push_back(FileBlock{size, true});
  return static_cast<int>(strings.blocks.size() - 1);
}

void give_back_block(Runtime& rt, int block) {
  if (block >= 0 && static_cast<size_t>(block) < rt.strings.blocks.size()) {
    rt.strings.blocks[block].in_use = false;
  }
}

}  // namespace mirdax::runtime
