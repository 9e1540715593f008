// Run-time private: the string store's everyday operations as inline
// functions. Reading a file costs a few of them for every line, and a hit
// a few more, so the services on that path call these directly, and the
// two that every stored line goes through are always inlined;
// string_store.cpp gives the same operations their public, out-of-line
// form.
//
// Each stored string is a two-byte link and its bytes, padded to an even
// count. A live string's link is its slot number; a released one's link is
// free_mark plus its size in words, so the area reads as a chain of stored
// strings, live and released. Compaction finds the live ones through their
// slots and does not walk the chain.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "runtime/errors/errors.h"
#include "runtime/runtime_state.h"
#include "runtime/strings/string_store.h"

namespace mirdax::runtime::store {

inline constexpr uint16_t free_mark = 0x8000;
inline constexpr int link_size = 2;

inline int padded(int length) {
  return (length + 1) & ~1;
}

inline uint16_t link_at(const StringStore& store, int at) {
  const uint8_t* bytes = store.area.data() + at;
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline void set_link(StringStore& store, int at, uint16_t link) {
  uint8_t* bytes = store.area.data() + at;
  bytes[0] = static_cast<uint8_t>(link & 0xFF);
  bytes[1] = static_cast<uint8_t>(link >> 8);
}

// Marks the bytes of a stored string free; the walk over the area then
// steps over them.
inline void mark_free(StringStore& store, const StringSlot& slot) {
  if (slot.length > 0) {
    set_link(store, slot.offset - link_size,
             static_cast<uint16_t>(free_mark | (padded(slot.length) / 2)));
  }
}

inline uint16_t take_slot(StringStore& store) {
  if (!store.free_slots.empty()) {
    uint16_t slot = store.free_slots.back();
    store.free_slots.pop_back();
    store.slots[slot].in_use = true;
    return slot;
  }
  store.slots.push_back(StringSlot{0, 0, true});
  return static_cast<uint16_t>(store.slots.size() - 1);
}

// The store has run short: gathers the room of closed files and, when that
// is not enough, compacts the strings (string_store.cpp). False when even
// then there is no room for `size` more bytes.
bool make_room_when_short(StringStore& store, int size);

// Room for `size` more bytes between the strings and the blocks, or false.
inline bool make_room(StringStore& store, int size) {
  return store.top + size <= store.limit || make_room_when_short(store, size);
}

inline std::string_view view_of(const Runtime& rt, ByteString s) {
  if (s.kind == StringKind::Constant) {
    return std::string_view(s.text == nullptr ? "" : s.text, static_cast<size_t>(s.text_length));
  }
  const StringSlot& slot = rt.strings.slots[s.slot];
  if (slot.length == 0) return {};
  return std::string_view(reinterpret_cast<const char*>(&rt.strings.area[slot.offset]),
                          static_cast<size_t>(slot.length));
}

inline int16_t stored_length(const Runtime& rt, ByteString s) {
  if (s.kind == StringKind::Constant) return s.text_length;
  return rt.strings.slots[s.slot].length;
}

[[gnu::always_inline]] inline ByteString new_result(Runtime& rt, int16_t length, uint8_t** bytes) {
  if (length <= 0) {
    *bytes = nullptr;
    return ByteString{};
  }
  StringStore& store = rt.strings;
  int size = link_size + padded(length);
  if (!make_room(store, size)) raise_error(rt, RunError::OutOfStringSpace);
  uint16_t slot = take_slot(store);
  set_link(store, store.top, slot);
  StringSlot& taken = store.slots[slot];
  taken.offset = static_cast<uint16_t>(store.top + link_size);
  taken.length = length;
  store.top += size;
  *bytes = &store.area[taken.offset];
  return ByteString::in_store(StringKind::Result, slot);
}

inline ByteString make_result(Runtime& rt, std::string_view bytes) {
  uint8_t* to = nullptr;
  ByteString result = store::new_result(rt, static_cast<int16_t>(bytes.size()), &to);
  if (to != nullptr) std::memcpy(to, bytes.data(), bytes.size());
  return result;
}

// Whether the bytes of a result end where the stored strings end, so that
// it can grow or be cut where it lies.
inline bool result_at_top(const StringStore& store, ByteString s) {
  if (s.kind != StringKind::Result) return false;
  const StringSlot& slot = store.slots[s.slot];
  return slot.length > 0 && slot.offset + padded(slot.length) == store.top;
}

// At least the room that a string of that many bytes could take after the
// store is compacted: what lies beyond the live strings.
inline int room_beyond_live(const StringStore& store) {
  int live = 0;
  for (const StringSlot& slot : store.slots) {
    if (slot.in_use && slot.length > 0) live += link_size + padded(slot.length);
  }
  return store.limit - live;
}

// Frees the slot of a result and marks its bytes free (string_store.cpp).
void release_result(StringStore& store, uint16_t slot);

inline void release(Runtime& rt, ByteString s) {
  if (s.kind == StringKind::Result) release_result(rt.strings, s.slot);
}

[[gnu::always_inline]] inline void store_into(Runtime& rt, ByteString& destination,
                                              ByteString source) {
  StringStore& store = rt.strings;
  ByteString value = source;
  if (source.kind != StringKind::Result) {
    // A copy is made before anything changes, so a failure leaves the
    // destination as it was. Taking its room may compact the store and move
    // a variable source, so the source's bytes are looked up only afterwards.
    uint8_t* to = nullptr;
    value = store::new_result(rt, store::stored_length(rt, source), &to);
    if (to != nullptr) {
      std::string_view bytes = store::view_of(rt, source);
      std::memcpy(to, bytes.data(), bytes.size());
    }
  }
  if (destination.kind != StringKind::Variable) {
    destination = ByteString::in_store(StringKind::Variable, take_slot(store));
  }
  StringSlot& to = store.slots[destination.slot];
  mark_free(store, to);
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

}  // namespace mirdax::runtime::store
