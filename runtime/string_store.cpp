// The string store. Strings grow up from the start of the area; file blocks
// grow down from its end. Each stored string is a two-byte link and its
// bytes, padded to an even count. A live string's link is its slot number; a
// released one's link is free_mark plus its size in words, so a walk over the
// area can step over it.
#include "runtime/string_store.h"

#include <cstring>

#include "runtime/errors.h"
#include "runtime/runtime_state.h"

namespace mirdax::runtime {

namespace {

constexpr uint16_t free_mark = 0x8000;
constexpr int link_size = 2;

int padded(int length) { return (length + 1) & ~1; }

uint16_t link_at(const StringStore& store, int at) {
  return static_cast<uint16_t>(store.area[at] | (store.area[at + 1] << 8));
}

void set_link(StringStore& store, int at, uint16_t link) {
  store.area[at] = static_cast<uint8_t>(link & 0xFF);
  store.area[at + 1] = static_cast<uint8_t>(link >> 8);
}

// Marks a slot's bytes free and the slot unused.
void free_slot(StringStore& store, uint16_t slot) {
  StringSlot& s = store.slots[slot];
  if (s.length > 0) {
    set_link(store, s.offset - link_size, static_cast<uint16_t>(free_mark | (padded(s.length) / 2)));
  }
  s = StringSlot{};
  store.free_slots.push_back(slot);
}

uint16_t take_slot(StringStore& store) {
  if (!store.free_slots.empty()) {
    uint16_t slot = store.free_slots.back();
    store.free_slots.pop_back();
    store.slots[slot].in_use = true;
    return slot;
  }
  store.slots.push_back(StringSlot{0, 0, true});
  return static_cast<uint16_t>(store.slots.size() - 1);
}

// Gathers the room of released strings by moving every live string down to
// the start of the area, and the room of given-back blocks at the far end.
void compact(StringStore& store) {
  int from = 0;
  int to = 0;
  while (from < store.top) {
    uint16_t link = link_at(store, from);
    if (link & free_mark) {
      from += link_size + (link & ~free_mark) * 2;
      continue;
    }
    StringSlot& s = store.slots[link];
    int size = link_size + padded(s.length);
    if (to != from) std::memmove(&store.area[to], &store.area[from], size);
    s.offset = static_cast<uint16_t>(to + link_size);
    to += size;
    from += size;
  }
  store.top = to;
}

// Gives the room of closed files at the inner end of the blocks back.
void gather_blocks(StringStore& store) {
  while (!store.blocks.empty() && !store.blocks.back().in_use) {
    store.limit += store.blocks.back().size;
    store.blocks.pop_back();
  }
}

// Room for `size` more bytes between the strings and the blocks, or false.
bool make_room(StringStore& store, int size) {
  if (store.top + size <= store.limit) return true;
  gather_blocks(store);
  if (store.top + size <= store.limit) return true;
  compact(store);
  return store.top + size <= store.limit;
}

}  // namespace

void init_string_store(StringStore& store) {
  store.area.assign(string_space, 0);
  store.top = 0;
  store.limit = string_space;
  store.slots.assign(1, StringSlot{});
  store.free_slots.clear();
  store.blocks.clear();
}

std::string_view view_of(const Runtime& rt, ByteString s) {
  if (s.kind == StringKind::Constant) {
    return std::string_view(s.text == nullptr ? "" : s.text, static_cast<size_t>(s.text_length));
  }
  const StringSlot& slot = rt.strings.slots[s.slot];
  if (slot.length == 0) return {};
  return std::string_view(reinterpret_cast<const char*>(&rt.strings.area[slot.offset]),
                          static_cast<size_t>(slot.length));
}

int16_t stored_length(const Runtime& rt, ByteString s) {
  if (s.kind == StringKind::Constant) return s.text_length;
  return rt.strings.slots[s.slot].length;
}

ByteString new_result(Runtime& rt, int16_t length, uint8_t** bytes) {
  if (length <= 0) {
    *bytes = nullptr;
    return ByteString{};
  }
  StringStore& store = rt.strings;
  int size = link_size + padded(length);
  if (!make_room(store, size)) raise_error(rt, RunError::OutOfStringSpace);
  uint16_t slot = take_slot(store);
  set_link(store, store.top, slot);
  store.slots[slot].offset = static_cast<uint16_t>(store.top + link_size);
  store.slots[slot].length = length;
  store.top += size;
  *bytes = &store.area[store.slots[slot].offset];
  return ByteString::in_store(StringKind::Result, slot);
}

ByteString make_result(Runtime& rt, std::string_view bytes) {
  uint8_t* to = nullptr;
  ByteString result = new_result(rt, static_cast<int16_t>(bytes.size()), &to);
  if (to != nullptr) std::memcpy(to, bytes.data(), bytes.size());
  return result;
}

void release(Runtime& rt, ByteString s) {
  if (s.kind != StringKind::Result) return;
  if (s.slot == 0 || !rt.strings.slots[s.slot].in_use) return;
  free_slot(rt.strings, s.slot);
}

void store_into(Runtime& rt, ByteString& destination, ByteString source) {
  StringStore& store = rt.strings;
  ByteString value = source;
  if (source.kind != StringKind::Result) {
    // A copy is made before anything changes, so a failure leaves the
    // destination as it was.
    value = make_result(rt, view_of(rt, source));
  }
  if (destination.kind != StringKind::Variable) {
    destination = ByteString::in_store(StringKind::Variable, take_slot(store));
  }
  StringSlot& to = store.slots[destination.slot];
  if (to.length > 0) {
    set_link(store, to.offset - link_size, static_cast<uint16_t>(free_mark | (padded(to.length) / 2)));
  }
  to.length = 0;
  to.offset = 0;
  if (value.kind == StringKind::Result) {
    // The variable takes over the result's bytes; only the link changes.
    StringSlot& from = store.slots[value.slot];
    to.offset = from.offset;
    to.length = from.length;
    if (to.length > 0) set_link(store, to.offset - link_size, destination.slot);
    from = StringSlot{};
    store.free_slots.push_back(value.slot);
  }
}

int take_block(Runtime& rt, int size) {
  StringStore& store = rt.strings;
  size = padded(size);
  if (!make_room(store, size)) return -1;
  store.limit -= size;
  store.blocks.push_back(FileBlock{store.limit, size, true});
  return store.limit;
}

void give_back_block(Runtime& rt, int offset) {
  // Only marked: the room returns when the store next runs short.
  for (FileBlock& block : rt.strings.blocks) {
    if (block.offset == offset) block.in_use = false;
  }
}

}  // namespace mirdax::runtime
