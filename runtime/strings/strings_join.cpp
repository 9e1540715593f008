// A chain of concat calls over fixed texts and variables, done in one step
// where the chain is sure to take no fault and to leave the store as it
// would: the tool builds a line of this kind for every hit.
#include <cstring>
#include <string_view>

#include "runtime/runtime_state.h"
#include "runtime/strings/string_store_inline.h"
#include "runtime/strings/strings.h"

namespace mirdax::runtime {

namespace {

// Beyond twice the joined room: the links and the few bytes of the short
// results the chain makes on its way.
constexpr int spare = 64;

}  // namespace

bool join_without_fault(Runtime& rt, std::span<const ByteString> parts, ByteString& joined) {
  StringStore& store = rt.strings;
  int total = 0;
  for (ByteString part : parts) {
    // A result would be released by the chain, an empty part joined by a
    // copy rather than where it lies.
    if (part.kind == StringKind::Result) return false;
    int length = store::stored_length(rt, part);
    if (length <= 0) return false;
    total += length;
  }
  if (total > max_string_length) return false;
  // Each link of the chain joins where the strings end, holding its result
  // so far and one short result above it: with room for twice the joined
  // string it never runs short, so it neither compacts nor fails.
  int room = store::link_size + store::padded(total);
  if (store.top + 2 * room + spare > store.limit) return false;

  // The chain's first result is the one that grows into the joined string,
  // at the place the store's end was.
  uint8_t* to = nullptr;
  joined = store::new_result(rt, static_cast<int16_t>(total), &to);
  for (ByteString part : parts) {
    std::string_view bytes = store::view_of(rt, part);
    std::memcpy(to, bytes.data(), bytes.size());
    to += bytes.size();
  }
  // The short results made and released on the way take a slot and give it
  // back, one after the other.
  uint16_t slot = store::take_slot(store);
  store.slots[slot] = StringSlot{};
  store.free_slots.push_back(slot);
  return true;
}

}  // namespace mirdax::runtime
